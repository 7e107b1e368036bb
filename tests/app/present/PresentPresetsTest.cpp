/*
 * Tests PresentPresets, which finds which stored or built-in preset a look matches and applies,
 * saves, updates, renames and removes presets. It follows changes made by other instances through
 * PresentPresetsNotice and refresh(). Each test seeds the settings file with the fixture's
 * storePresets and reads it back with storedPresets. Throughout, the address (urlText) takes no
 * part in matching and is never stored. An index taken from a list that has since changed must act
 * on the same preset or on nothing.
 */
#include "ZorvApp/present/PresentPresets.h"

#include "support/app/PresentSettingsFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Presets = test::PresentSettingsFixture;

TEST_F(Presets, OpeningFindsTheUsersCopyBeforeTheCatalogAndIgnoresTheAddress)
{
    Presentation builtInLook = catalogEntry(3).preset.presentation;
    // With no user presets stored, a catalog look matches its built-in entry.
    EXPECT_EQ(PresentPresets(builtInLook).active(), PresetRef::builtIn(3));

    storePresets({ { "Other", look(5) }, { "My copy", builtInLook } });
    builtInLook.urlText = "example.org";
    // A user copy of the same look wins over the catalog, even with an address added.
    EXPECT_EQ(PresentPresets(builtInLook).active(), PresetRef::yours(1));
    EXPECT_EQ(PresentPresets(look(7)).active(), std::nullopt);
}

TEST_F(Presets, ApplyingKeepsTheAddressAndIgnoresRefsOutOfRange)
{
    storePresets({ { "Mine", look(20) } });
    PresentPresets presets(look(99, "my.site"));

    // Applying takes the preset's values but keeps the address from the look passed in.
    const std::optional<Presentation> applied = presets.apply(PresetRef::yours(0), look(99, "my.site"));
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, look(20, "my.site"));
    EXPECT_EQ(presets.active(), PresetRef::yours(0));
    EXPECT_FALSE(presets.isEdited(*applied));
    EXPECT_TRUE(presets.isEdited(look(21)));

    // yours(1) lies past the single stored preset, and -1 and the catalog's size are both out of
    // range; each apply returns nothing and leaves yours(0) active.
    EXPECT_FALSE(presets.apply(PresetRef::yours(1), look(1)));
    EXPECT_FALSE(presets.apply(PresetRef::builtIn(-1), look(1)));
    EXPECT_FALSE(presets.apply(PresetRef::builtIn(static_cast<int>(PresentationPreset::catalog().size())), look(1)));
    EXPECT_EQ(presets.active(), PresetRef::yours(0));
}

TEST_F(Presets, SavingUpdatingAndRenamingStoreTheLookWithoutItsAddress)
{
    PresentPresets presets(look(1));
    ASSERT_TRUE(presets.saveNew("Case study dark", look(30, "shop.example")));
    EXPECT_EQ(presets.active(), PresetRef::yours(0));
    ASSERT_EQ(storedPresets().size(), 1u);
    EXPECT_EQ(storedPresets()[0], (PresentationPreset { "Case study dark", look(30) }));
    EXPECT_NE(settingsFile().find("Case study dark"), std::string::npos);
    EXPECT_EQ(settingsFile().find("shop.example"), std::string::npos);

    // A second save under the same name adds a new entry at index 1 and makes it active.
    ASSERT_TRUE(presets.saveNew("Case study dark", look(31)));
    EXPECT_EQ(presets.active(), PresetRef::yours(1)) << "duplicate names are allowed";

    // Updating makes the updated index active and stores the look without its address.
    ASSERT_TRUE(presets.update(0, look(40, "again.example")));
    EXPECT_EQ(presets.active(), PresetRef::yours(0));
    EXPECT_EQ(storedPresets()[0].presentation, look(40));

    // Renaming changes neither the active preset nor the stored look.
    ASSERT_TRUE(presets.rename(1, "Renamed"));
    EXPECT_EQ(presets.active(), PresetRef::yours(0));
    EXPECT_EQ(storedPresets()[1].name, "Renamed");
    EXPECT_EQ(storedPresets()[1].presentation, look(31));

    EXPECT_FALSE(presets.update(7, look(1)));
    // After every change the instance's library equals what the settings hold.
    EXPECT_EQ(presets.library(), PresentSettings::presentationPresets());
}

TEST_F(Presets, DeletingMovesTheActivePresetWithItsIndex)
{
    struct Row {
        const char* name;
        PresetRef activeBefore;
        int deleted;
        std::optional<PresetRef> activeAfter;
    };
    // Removing an index below the active one moves the active index down by one; built-ins are
    // never moved.
    const Row rows[] = {
        { "deleting_the_active_one_leaves_none", PresetRef::yours(1), 1, std::nullopt },
        { "deleting_one_before_shifts_it", PresetRef::yours(2), 0, PresetRef::yours(1) },
        { "deleting_one_after_keeps_it", PresetRef::yours(0), 2, PresetRef::yours(0) },
        { "a_built_in_stays_active", PresetRef::builtIn(4), 1, PresetRef::builtIn(4) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file is seeded again for each row because every remove changes it.
        storePresets({ { "A", look(1) }, { "B", look(2) }, { "C", look(3) } });
        PresentPresets presets(look(50));
        ASSERT_TRUE(presets.apply(row.activeBefore, look(50)));
        ASSERT_TRUE(presets.remove(row.deleted));
        EXPECT_EQ(presets.active(), row.activeAfter);
        EXPECT_EQ(storedPresets().size(), 2u);
    }
}

TEST_F(Presets, TwoSidebarsShareOneLibrary)
{
    storePresets({ { "A", look(1) }, { "B", look(2) }, { "C", look(3) } });
    PresentPresets first(look(50));
    PresentPresets second(look(3));
    ASSERT_EQ(second.active(), PresetRef::yours(2));
    // Each save raises exactly one changed signal on the shared notice.
    QSignalSpy notices(&PresentPresetsNotice::shared(), &PresentPresetsNotice::changed);

    // A save in one reaches the other, which keeps its own active preset.
    ASSERT_TRUE(first.saveNew("D", look(4)));
    EXPECT_EQ(notices.count(), 1);
    // refresh returns true when the library has changed since it last looked, and false when
    // nothing is new.
    EXPECT_TRUE(second.refresh());
    EXPECT_EQ(second.library().presets.size(), 4u);
    EXPECT_EQ(second.active(), PresetRef::yours(2));
    EXPECT_FALSE(second.refresh());

    // A deletion before its active preset moves it along.
    ASSERT_TRUE(first.remove(0));
    EXPECT_TRUE(second.refresh());
    // Removing index 0 moves "C" from 2 to 1, and the second instance follows it.
    EXPECT_EQ(second.active(), PresetRef::yours(1));
    EXPECT_EQ(second.lookUp(*second.active())->name, "C");
}

TEST_F(Presets, AStaleIndexActsOnTheSamePresetOrNotAtAll)
{
    storePresets({ { "A", look(1) }, { "B", look(2) }, { "C", look(3) } });
    PresentPresets stale(look(50));
    PresentPresets other(look(50));
    ASSERT_TRUE(other.remove(0));

    // Index 2 was "C" when this sidebar last showed the list; "C" now stands at 1.
    ASSERT_TRUE(stale.rename(2, "C renamed"));
    ASSERT_EQ(storedPresets().size(), 2u);
    EXPECT_EQ(storedPresets()[0].name, "B");
    EXPECT_EQ(storedPresets()[1].name, "C renamed");

    // "A" is gone already: deleting it again deletes nothing else.
    PresentPresets staler(look(50));
    ASSERT_TRUE(other.saveNew("D", look(4)));
    ASSERT_TRUE(other.remove(0));
    EXPECT_FALSE(staler.remove(0)) << "B was deleted elsewhere";
    EXPECT_EQ(storedPresets().size(), 2u);
}

TEST_F(Presets, ALookThatCantBeStoredLeavesTheLibraryAlone)
{
    storePresets({ { "Kept", look(1) } });
    PresentPresets presets(look(1));
    Presentation broken = look(2);
    // A NaN shadow cannot be stored, so both save and update fail and the library stays as seeded.
    broken.shadow = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(presets.saveNew("Broken", broken));
    EXPECT_FALSE(presets.update(0, broken));
    ASSERT_EQ(storedPresets().size(), 1u);
    EXPECT_EQ(storedPresets()[0], (PresentationPreset { "Kept", look(1) }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
