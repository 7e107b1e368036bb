/*
 * Tests drive a PresentInspector through Sidebar, an InspectorDriver that holds it at 320 by 900.
 * Each test reads the full looks the inspector reported from `changes`, and the temporary looks
 * from `previews`, where std::nullopt ends a preview. Each test builds its looks with the
 * fixture's `look` helper and acts on real widgets: gallery cards, sliders, picker tiles, frame
 * tiles, shape segments, the address field and the delete alert. It then checks those reports, the
 * section summaries, and the presets the fixture reads back from the settings file. Widgets are
 * found by object name and by visible text, so both must stay as written here.
 */
#include "ZorvApp/present/PresentInspector.h"

#include "ZorvApp/kit/CollapsibleSection.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/PresetGalleryView.h"
#include "ZorvApp/present/PreviewTile.h"

#include "core/background/BackgroundLibrary.h"
#include "support/app/InspectorDriver.h"
#include "support/app/PresentSettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The Present inspector as the image editor holds it.
struct Sidebar : test::InspectorDriver<PresentInspector, Presentation> {
    // Every test starts the inspector from a whole look, so reports can be compared against that
    // look with single fields changed.
    explicit Sidebar(const Presentation& look)
        : InspectorDriver(std::make_unique<PresentInspector>(look), QSize(320, 900))
    {
    }

    // Returns the first tile named "frameTile" whose caption matches exactly, or null when none
    // does.
    PreviewTile* frameTile(const QString& caption) const
    {
        for (PreviewTile* tile : inspector->findChildren<PreviewTile*>("frameTile"))
            if (tile->caption() == caption)
                return tile;
        return nullptr;
    }
    // Matches on the text the button shows, such as "1:1" or "Fit", among all buttons under
    // "shapeControl"; returns null when none matches.
    QAbstractButton* segment(const QString& title) const
    {
        for (QAbstractButton* button : inspector->findChild<QWidget*>("shapeControl")->findChildren<QAbstractButton*>())
            if (button->text() == title)
                return button;
        return nullptr;
    }
    // Tests take this field's parent widget as the address row whose visibility follows the frame.
    QLineEdit* address() const { return inspector->findChild<QLineEdit*>("addressField"); }
};

using Inspector = test::PresentSettingsFixture;

TEST_F(Inspector, ApplyingACatalogLookReportsItWithTheAddressKept)
{
    Sidebar sidebar(look(64, "shop.example"));
    sidebar.showAll();
    // The index is a size_t for catalogEntry and is cast to int for PresetRef, so both name the
    // same catalog entry.
    const std::size_t pick = 7;
    QAbstractButton* card = sidebar.gallery()->cardView(PresetRef::builtIn(static_cast<int>(pick)));
    ASSERT_NE(card, nullptr);
    // Only the press is sent before the checks, so applying must happen on press, not on release.
    QTest::mousePress(card, Qt::LeftButton);

    // The catalog look carries no address of its own, so the expected report is that look with the
    // sidebar's "shop.example" laid over it.
    Presentation expected = catalogEntry(pick).preset.presentation;
    expected.urlText = "shop.example";
    ASSERT_EQ(sidebar.changes.size(), 1u);
    EXPECT_EQ(sidebar.changes.back(), expected);
    ASSERT_FALSE(sidebar.previews.empty());
    // Applying must also end any hover preview, so the last preview entry is the empty optional.
    EXPECT_EQ(sidebar.previews.back(), std::nullopt) << "applying ends any look shown for the moment";
    // After applying, the presets summary is the applied preset's name.
    EXPECT_EQ(sidebar.section("presets")->summary(), QString::fromStdString(catalogEntry(pick).preset.name));
    EXPECT_EQ(sidebar.gallery()->active(), PresetRef::builtIn(static_cast<int>(pick)));
    // The button goes up again: a press left down would hold it down for every later test of
    // this process, and no tooltip shows while a button is down.
    QTest::mouseRelease(card, Qt::LeftButton);
}

TEST_F(Inspector, EachControlReportsTheWholeNewLook)
{
    const Presentation start = look(64, "shop.example");
    Sidebar sidebar(start);

    sidebar.slider("paddingSlider")->setValue(120);
    ASSERT_EQ(sidebar.changes.size(), 1u);
    // Expected starts as the whole start look and gains each change in turn, so every comparison
    // also checks that no other field moved.
    Presentation expected = start;
    expected.padding = 120;
    EXPECT_EQ(sidebar.changes.back(), expected);

    // A background chosen in the picker keeps the padding just set.
    const BackdropPicker::Tile* gradientTile = nullptr;
    // The loop keeps the last tile whose backdrop is gradient(2); none found fails the assertion
    // below.
    for (const BackdropPicker::Tile& tile : sidebar.picker()->tiles())
        if (tile.backdrop == Presentation::Backdrop::gradient(2))
            gradientTile = &tile;
    ASSERT_NE(gradientTile, nullptr);
    QTest::mousePress(gradientTile->tile, Qt::LeftButton);
    ASSERT_EQ(sidebar.changes.size(), 2u);
    expected.backdrop = Presentation::Backdrop::gradient(2);
    EXPECT_EQ(sidebar.changes.back(), expected);
    // The summary uses the backdrop's name as looked up in a default BackgroundLibrary.
    EXPECT_EQ(sidebar.section("background")->summary(),
        QString::fromStdString(Presentation::Backdrop::gradient(2).name(BackgroundLibrary {})));

    // The slider works in percent while the look holds a fraction: 13 becomes 0.13.
    sidebar.slider("shadowSlider")->setValue(13);
    EXPECT_EQ(sidebar.changes.back().shadow, 0.13);
    sidebar.slider("cornersSlider")->setValue(0);
    EXPECT_EQ(sidebar.changes.back().cornerRadius, 0);
    // The adjust summary lists padding, corners and shadow in that order, with shadow as a
    // percent: 120, 0, 13%.
    EXPECT_EQ(sidebar.section("adjust")->summary(), QString::fromUtf8("120 \u00B7 0 \u00B7 13%"));

    sidebar.frameTile("Window")->click();
    EXPECT_EQ(sidebar.changes.back().frame, Presentation::Frame::window);
    // A listed shape sets an aspect with that name; "Fit" then clears the optional aspect.
    sidebar.segment("1:1")->click();
    ASSERT_TRUE(sidebar.changes.back().aspect);
    EXPECT_EQ(sidebar.changes.back().aspect->name, "1:1");
    sidebar.segment("Fit")->click();
    EXPECT_FALSE(sidebar.changes.back().aspect);
    EXPECT_EQ(sidebar.changes.back().padding, 120) << "every report carries the whole look";
    // Seven reports, one per control change: padding, backdrop, shadow, corners, frame, 1:1 and
    // Fit.
    EXPECT_EQ(sidebar.changes.size(), 7u);
}

TEST_F(Inspector, HoveringACardPreviewsItAndStoresNothing)
{
    storePresets({ { "Mine", look(30) } });
    Sidebar sidebar(look(64, "my.site"));
    sidebar.showAll();
    // The file is copied now so the end of the test can show that hovering wrote nothing.
    const std::string before = settingsFile();

    QAbstractButton* card = sidebar.gallery()->cardView(PresetRef::yours(0));
    ASSERT_NE(card, nullptr);
    // The enter event is sent straight to the card, since the test moves no real mouse; the point
    // lies inside the card.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    ASSERT_EQ(sidebar.previews.size(), 1u);
    // The preview is the stored preset's look(30) with the sidebar's own address kept.
    EXPECT_EQ(sidebar.previews[0], look(30, "my.site"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    ASSERT_EQ(sidebar.previews.size(), 2u);
    EXPECT_EQ(sidebar.previews[1], std::nullopt);

    // Hovering reports no change and writes nothing to the settings file.
    EXPECT_TRUE(sidebar.changes.empty());
    EXPECT_EQ(settingsFile(), before);
}

TEST_F(Inspector, SavingTheLookMakesAPresetInTheGalleryAndTheSettingsFile)
{
    Sidebar sidebar(look(48, "shop.example"));
    ASSERT_FALSE(sidebar.gallery()->saveButton()->isHidden());
    sidebar.gallery()->saveButton()->click();
    sidebar.answerNameSheet("Case study dark");

    // The first user preset saved becomes yours(0) and is made active at once.
    EXPECT_EQ(sidebar.gallery()->active(), PresetRef::yours(0));
    ASSERT_FALSE(sidebar.gallery()->cards().empty());
    EXPECT_EQ(sidebar.gallery()->cards().front().name, "Case study dark");
    EXPECT_NE(settingsFile().find("Case study dark"), std::string::npos);
    EXPECT_EQ(settingsFile().find("shop.example"), std::string::npos) << "stored looks carry no address";
    // The stored preset holds look(48) with no address, though the sidebar's look had one.
    EXPECT_EQ(storedPresets(), (std::vector<PresentationPreset> { { "Case study dark", look(48) } }));
    EXPECT_TRUE(sidebar.changes.empty()) << "saving leaves the look as it is";
    EXPECT_EQ(sidebar.section("presets")->summary(), "Case study dark");
}

TEST_F(Inspector, ASaveInOneInspectorShowsInTheOther)
{
    Sidebar first(look(48));
    Sidebar second(look(10));
    first.gallery()->saveButton()->click();
    first.answerNameSheet("Shared");

    ASSERT_FALSE(second.gallery()->cards().empty());
    EXPECT_EQ(second.gallery()->cards().front().name, "Shared");
    // The second inspector sees the new card, but its look(10) differs from the saved look(48), so
    // nothing is active there.
    EXPECT_EQ(second.gallery()->active(), std::nullopt);

    // And the other way round, after that: the second's save lands after the first's.
    second.gallery()->saveButton()->click();
    second.answerNameSheet("Second");
    // Saves append, so the stored order follows the order in which the saves happened.
    ASSERT_EQ(storedPresets().size(), 2u);
    EXPECT_EQ(storedPresets()[0].name, "Shared");
    EXPECT_EQ(storedPresets()[1].name, "Second");
    EXPECT_EQ(first.gallery()->cards()[1].name, "Second");
}

TEST_F(Inspector, DeletingAPresetAsksFirst)
{
    storePresets({ { "Keep", look(1) }, { "Drop", look(2) } });
    Sidebar sidebar(look(2));
    // The starting look(2) equals the stored "Drop", so opening marks yours(1) active.
    ASSERT_EQ(sidebar.gallery()->active(), PresetRef::yours(1));
    QMenu* menu = sidebar.gallery()->cardMenu(PresetRef::yours(1));
    ASSERT_NE(menu, nullptr);
    // The last action of the card's menu is taken to be delete, so this depends on the menu's
    // order.
    menu->actions().back()->trigger();
    // Events are processed so the confirmation alert can appear before the file is checked.
    QApplication::processEvents();
    EXPECT_EQ(storedPresets().size(), 2u) << "nothing is deleted before the answer";

    auto* alert = sidebar.inspector->findChild<QMessageBox*>("presetDeleteAlert");
    ASSERT_NE(alert, nullptr);
    // The confirming button is chosen by its destructive role, not by its text.
    for (QAbstractButton* button : alert->buttons())
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    QApplication::processEvents();
    EXPECT_EQ(storedPresets(), (std::vector<PresentationPreset> { { "Keep", look(1) } }));
    EXPECT_EQ(sidebar.gallery()->active(), std::nullopt);
    // With the active preset gone the summary reads "None", and deleting reports no change to the
    // look.
    EXPECT_EQ(sidebar.section("presets")->summary(), "None");
    EXPECT_TRUE(sidebar.changes.empty());
}

TEST_F(Inspector, EditingMarksTheActivePresetUntilTheValuesMatchAgain)
{
    // The preset is stored with an empty address while the sidebar holds a typed one; it still
    // counts as active and unedited.
    storePresets({ { "Mine", look(40, "") } });
    Sidebar sidebar(look(40, "typed.example"));
    ASSERT_EQ(sidebar.gallery()->active(), PresetRef::yours(0));
    EXPECT_FALSE(sidebar.gallery()->isEdited()) << "the address never counts";

    sidebar.slider("paddingSlider")->setValue(41);
    EXPECT_TRUE(sidebar.gallery()->isEdited());
    EXPECT_EQ(sidebar.section("presets")->summary(), QString::fromUtf8("Mine \u00B7 Edited"));
    EXPECT_EQ(sidebar.gallery()->updateButton()->text(), "Update");

    // Returning to 40 clears the edited mark, so edited is judged by comparing values, not set
    // once on the first change.
    sidebar.slider("paddingSlider")->setValue(40);
    EXPECT_FALSE(sidebar.gallery()->isEdited());
    EXPECT_EQ(sidebar.section("presets")->summary(), "Mine");

    // Update stores the edited look into the preset, without the address.
    sidebar.slider("paddingSlider")->setValue(77);
    // The count is kept to show that Update stores the look without reporting any change.
    const std::size_t reports = sidebar.changes.size();
    sidebar.gallery()->updateButton()->click();
    EXPECT_EQ(storedPresets()[0].presentation, look(77));
    EXPECT_FALSE(sidebar.gallery()->isEdited());
    EXPECT_EQ(sidebar.changes.size(), reports);
}

TEST_F(Inspector, TheAddressRowShowsOnlyWithBrowserFrames)
{
    Sidebar sidebar(look(64));
    // Tests treat "Light" as a browser frame, which shows the address row.
    sidebar.frameTile("Light")->click();
    EXPECT_FALSE(sidebar.address()->parentWidget()->isHidden());
    sidebar.address()->setFocus();
    QTest::keyClicks(sidebar.address(), "ab");
    // At least three reports: one for the frame and one per typed character.
    ASSERT_GE(sidebar.changes.size(), 3u);
    EXPECT_EQ(sidebar.changes.back().urlText, "ab");
    EXPECT_EQ(sidebar.address()->text(), "ab");

    sidebar.frameTile("Window")->click();
    EXPECT_TRUE(sidebar.address()->parentWidget()->isHidden());
    // Switching to Window hides the row but keeps urlText in every later report.
    EXPECT_EQ(sidebar.changes.back().urlText, "ab") << "the address stays in the look";
    EXPECT_EQ(sidebar.section("frame")->summary(), "Linux window");
}

TEST_F(Inspector, ALookWithAnUnlistedShapeSelectsFitAndNamesItsShape)
{
    Presentation odd = look(64);
    // A 3 by 1 "Banner" shape matches no segment, so Fit is checked while the summary still names
    // the shape.
    odd.aspect = Presentation::Aspect { "Banner", 3, 1, std::nullopt, std::nullopt };
    Sidebar sidebar(odd);
    EXPECT_TRUE(sidebar.segment("Fit")->isChecked());
    EXPECT_EQ(sidebar.section("shape")->summary(), "Banner");
    // The segment shows only the size; its tooltip puts a name before that size.
    EXPECT_EQ(sidebar
                  .segment("1600\u00D7"
                           "1200")
                  ->toolTip(),
        QString::fromUtf8("Dribbble 1600\u00D71200"));
}

TEST_F(Inspector, SummariesDescribeEachSection)
{
    struct Row {
        const char* name;
        Presentation look;
        const char* section;
        QString summary;
    };
    Presentation textured = look(64);
    textured.backdrop = Presentation::Backdrop::gradient(0);
    // With a texture set, the background summary adds the texture's name after the backdrop's
    // name, here gradient(0) with grain.
    textured.texture = { BackgroundTexture::Kind::grain, 0.4 };
    Presentation clear = textured;
    // A transparent backdrop drops the texture from the summary.
    clear.backdrop = Presentation::Backdrop::transparent();
    // 63.6 and 10.9 both show as whole numbers cut down, 63 and 10, while shadow 0.125 shows as
    // 13%.
    Presentation odd = look(63.6);
    odd.cornerRadius = 10.9;
    odd.shadow = 0.125;
    // Infinite padding shows as a dash, and the other values still show; the expected row gives
    // look()'s corners and shadow as 10 and 50%.
    Presentation damaged = look(std::numeric_limits<double>::infinity());
    const Row rows[] = {
        { "texture_named_after_the_backdrop", textured, "background", QString::fromUtf8("Dusk \u00B7 Grain") },
        { "transparent_shows_no_texture", clear, "background", "Transparent" },
        { "whole_numbers_and_percent", odd, "adjust", QString::fromUtf8("63 \u00B7 10 \u00B7 13%") },
        { "damaged_numbers_keep_the_sidebar_working", damaged, "adjust",
            QString::fromUtf8("\u2014 \u00B7 10 \u00B7 50%") },
        { "no_preset", look(64), "presets", "None" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh sidebar, so rows cannot affect each other.
        Sidebar sidebar(row.look);
        EXPECT_EQ(sidebar.section(row.section)->summary(), row.summary);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
