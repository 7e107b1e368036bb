/*
 * Checks how stored presentation and recording looks are read back from the settings file and
 * written to it. Each test points Settings at a new file in its own temporary folder and registers
 * the defaults again. It then writes raw JSON under a key and checks what PresentSettings or
 * RecordingSettings returns. The cases are fallback from missing or damaged keys to older keys and
 * then to the first catalog look, migration of an older single default into a one-preset library,
 * and setting a list that cannot be read aside before saving over it.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/present/PresentSettings.h"
#include "ZorvApp/recording/RecordingSettings.h"

#include "core/json/JsonWriter.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/PresentationPreset.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class StoredLooks : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own config file inside folder_, so nothing one test stores is read by
        // another; clearing before registering starts the defaults from nothing.
        Settings::useFile(QString::fromStdString((folder_ / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }
    // Registers the defaults again after the test, so they are in place for whatever runs next in
    // the process.
    void TearDown() override { Settings::registerDefaults(); }

    // Looks that tests tell apart by padding alone; every one has the same solid backdrop.
    static Presentation look(double padding)
    {
        Presentation p;
        p.padding = padding;
        p.backdrop = Presentation::Backdrop::solid({ 0.1, 0.2, 0.3, 1 });
        return p;
    }
    // The JSON text of a look, in the form it is stored under a settings key.
    static std::string text(const Presentation& p) { return json::write(p.toJson()); }
    // Stored form of a preset library: an object with a "presets" array holding each preset's
    // JSON, plus "defaultIndex" only when one is given; library({}, std::nullopt) gives an empty
    // array and no index.
    static std::string library(const std::vector<PresentationPreset>& presets, std::optional<int> defaultIndex)
    {
        json::OrderedJson out = json::OrderedJson::object();
        auto& list = out["presets"] = json::OrderedJson::array();
        for (const auto& preset : presets)
            list.push_back(preset.toJson());
        if (defaultIndex)
            out["defaultIndex"] = *defaultIndex;
        return json::write(out);
    }

    // Holds the config file, which tests also read directly to check what was written.
    test::TempDir folder_;
};

// The final fallback of lastPresentation; front() needs the catalog to hold at least one preset.
const Presentation& firstCatalogLook()
{
    return PresentationPreset::catalog().front().preset.presentation;
}

// Nothing is stored at first, so the catalog look is returned; text that does not parse gives the
// same result rather than an error.
TEST_F(StoredLooks, LastPresentationFallsBackThroughTheOlderKeys)
{
    EXPECT_EQ(PresentSettings::lastPresentation(), firstCatalogLook());

    Settings::setJsonText(SettingsKey::lastPresentation, "{not json");
    EXPECT_EQ(PresentSettings::lastPresentation(), firstCatalogLook());

    // With its own key gone, only the older defaultPresentation key is left to read.
    Settings::remove(SettingsKey::lastPresentation);
    Settings::setJsonText(SettingsKey::defaultPresentation, text(look(33)));
    EXPECT_EQ(PresentSettings::lastPresentation(), look(33));

    // A library that decodes decides instead: its former default, else the first catalog look.
    Settings::setJsonText(SettingsKey::presentationPresets, library({ { "Mine", look(71) } }, 0));
    // Preset 0 is the library's default, so look(71) wins over look(33) under the older key.
    EXPECT_EQ(PresentSettings::lastPresentation(), look(71));
    // An empty library with no default index gives the catalog look, even though
    // defaultPresentation still holds look(33).
    Settings::setJsonText(SettingsKey::presentationPresets, library({}, std::nullopt));
    EXPECT_EQ(PresentSettings::lastPresentation(), firstCatalogLook());

    // Once its own key is set again, that key wins over the library.
    PresentSettings::setLastPresentation(look(12));
    EXPECT_EQ(PresentSettings::lastPresentation(), look(12));
}

// Only the older default is stored, so reading the presets builds a one-preset library named "My
// default" from it.
TEST_F(StoredLooks, PresetsMigrateTheOlderDefaultAndSavingLeavesItAlone)
{
    Settings::setJsonText(SettingsKey::defaultPresentation, text(look(44)));
    const PresentationPresetLibrary migrated = PresentSettings::presentationPresets();
    ASSERT_EQ(migrated.presets.size(), 1u);
    EXPECT_EQ(migrated.presets[0].name, "My default");
    EXPECT_EQ(migrated.presets[0].presentation, look(44));

    PresentationPresetLibrary edited = migrated;
    edited.rename(0, "Renamed");
    // Saving the renamed library leaves the older key holding exactly the text of look(44).
    PresentSettings::setPresentationPresets(edited);
    EXPECT_EQ(PresentSettings::presentationPresets(), edited);
    EXPECT_EQ(Settings::jsonText(SettingsKey::defaultPresentation), text(look(44)));
}

TEST_F(StoredLooks, SavingOverAnUnreadablePresetListKeepsTheOldData)
{
    // A preset with a name but no presentation; the whole list reads as empty instead of failing.
    const std::string damaged = R"({"presets":[{"name":"Half"}]})";
    Settings::setJsonText(SettingsKey::presentationPresets, damaged);
    EXPECT_TRUE(PresentSettings::presentationPresets().presets.empty());

    PresentationPresetLibrary fresh;
    fresh.add({ "New", look(5) });
    PresentSettings::setPresentationPresets(fresh);
    EXPECT_EQ(PresentSettings::presentationPresets(), fresh);

    // The old text survives in the file under a key starting "presentationPresets.unreadable-",
    // still holding "Half".
    const QString config = QString::fromStdString(test::readFile(folder_ / "Zorvik.conf"));
    EXPECT_TRUE(config.contains("presentationPresets.unreadable-")) << config.toStdString();
    EXPECT_TRUE(config.contains("Half")) << config.toStdString();

    // A readable list is replaced without a copy.
    PresentSettings::setPresentationPresets(PresentationPresetLibrary {});
    // Still one copy: this second save replaces a list that reads, so no new copy is made.
    EXPECT_EQ(QString::fromStdString(test::readFile(folder_ / "Zorvik.conf")).count(".unreadable-"), 1);
}

// The older recordingStyle, with zoomDepth 2.7, becomes the first preset, "My default"; only
// non-empty is asserted, not a count of one.
TEST_F(StoredLooks, RecordingPresetsMigrateTheOlderStyleAndKeepDamagedListsAside)
{
    RecordingStyle older = RecordingStyle::plain();
    older.zoomDepth = 2.7;
    Settings::setJsonText(SettingsKey::recordingStyle, json::write(older.toJson()));
    const RecordingPresetLibrary migrated = RecordingSettings::recordingPresets();
    ASSERT_FALSE(migrated.presets.empty());
    EXPECT_EQ(migrated.presets.front().name, "My default");
    EXPECT_EQ(migrated.presets.front().style, older);

    // Valid JSON, but "presets" is not an array, so saving over it first stores a copy under
    // "recordingPresets.unreadable-".
    Settings::setJsonText(SettingsKey::recordingPresets, R"({"presets":7})");
    RecordingSettings::setRecordingPresets(migrated);
    EXPECT_EQ(RecordingSettings::recordingPresets().presets.front().name, "My default");
    const std::string config = test::readFile(folder_ / "Zorvik.conf");
    EXPECT_NE(config.find("recordingPresets.unreadable-"), std::string::npos) << config;
    EXPECT_NE(config.find("recordingStyle="), std::string::npos) << "the older key is never removed";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
