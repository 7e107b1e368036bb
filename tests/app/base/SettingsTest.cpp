/*
 * Tests for the Settings store and the per-area readers built on it: capture, history, recording,
 * editor and present settings. Each test gets a fresh file with the defaults registered, and
 * writeIni stands in for another writer before Settings::refresh. The tests cover registered
 * against unregistered defaults, defaults never reaching the file, and the clamping and validation
 * each typed reader applies. They also cover round trips through a second reader, fresh reads and
 * writes that merge another process's keys. The rest handles style presets kept as JSON text,
 * shortcut defaults and storage with their change notice, and paths that aren't regular files.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/history/HistorySettings.h"
#include "ZorvApp/present/PresentSettings.h"
#include "ZorvApp/recording/RecordingSettings.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// Each test gets its own settings file, with the defaults registered as at start-up.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        // useFile comes first, then the defaults are cleared and registered again, so every test
        // starts from exactly the start-up set.
        path_ = folder_ / "Zorv/Zorvik.conf";
        Settings::useFile(QString::fromStdString(path_.string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }
    // Registers again because some tests clear the defaults, and later tests must not start
    // without them.
    void TearDown() override { Settings::registerDefaults(); }

    // What a user or another process writes into the file. QSettings notices a change by
    // size and modification time, so each rewrite gets a later time, as it would in life.
    void writeIni(const std::string& body)
    {
        // The [General] header makes every body line a key of the general section, the form
        // Settings reads as a plain key.
        test::writeFile(path_, "[General]\n" + body);
        // ++rewrites_ pushes each rewrite 1, 2, 3... seconds ahead. Two same-size rewrites in one
        // test then still look changed, and refresh picks them up.
        fs::last_write_time(path_, fs::file_time_type::clock::now() + std::chrono::seconds(++rewrites_));
        Settings::refresh();
    }
    std::string fileText() const { return test::readFile(path_); }

    test::TempDir folder_;
    fs::path path_;
    int rewrites_ = 0;
};

TEST_F(SettingsStore, RegisteredDefaultsOfEveryKey)
{
    struct Case {
        const char* key;
        QVariant expected;
    };
    // The QVariant type of expected picks the typed reader. Text such as "png" falls to the
    // default branch and goes through stringValue.
    const Case cases[] = {
        { SettingsKey::copyToClipboard, true },
        { SettingsKey::autoSave, false },
        { SettingsKey::playSound, true },
        { SettingsKey::showQuickAccess, true },
        { SettingsKey::colorIndex, 0 },
        { SettingsKey::escCopies, true },
        { SettingsKey::scrollMaxHeight, 20000 },
        { SettingsKey::scrollSpeed, 3 },
        { SettingsKey::exportFormat, "png" },
        { SettingsKey::exportQuality, 0.9 },
        { SettingsKey::historyLimit, 5 },
        { SettingsKey::recordingHistoryLimit, 10 },
        { SettingsKey::colorFormat, "hex" },
        { SettingsKey::recordingFormat, "mp4" },
        { SettingsKey::recordingFPS, 30 },
        { SettingsKey::recordingShowsCursor, true },
        { SettingsKey::recordingShowsClicks, true },
        { SettingsKey::recordingCountdown, 3 },
        { SettingsKey::recordingHidesNotifications, true },
        { SettingsKey::recordingWebcamSize, 1 },
        { SettingsKey::windowBackground, "transparent" },
        { SettingsKey::windowSolidHex, 15066602 },
        { SettingsKey::filenameTemplate, "Screenshot {yyyy-MM-dd} at {HH.mm.ss}" },
        { SettingsKey::saveFolder, QDir::homePath() + "/Pictures/Screenshots" },
        // Not registered: false, 0 or absent.
        { SettingsKey::escSaves, false },
        { SettingsKey::convertToSRGB, false },
        { SettingsKey::downscaleTo1x, false },
        { SettingsKey::alsoSave1x, false },
        { SettingsKey::hideDesktopIcons, false },
        { SettingsKey::editorAlwaysOnTop, false },
        { SettingsKey::largerWindow, false },
        { SettingsKey::editorSidebarHidden, false },
        { SettingsKey::recordingAt1x, false },
        { SettingsKey::recordingSystemAudio, false },
        { SettingsKey::recordingMicrophone, false },
        { SettingsKey::recordingWebcam, false },
        { SettingsKey::recordingShowsKeystrokes, false },
        { SettingsKey::agentsManageBackgrounds, false },
    };
    // Keys that were never registered read as false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        switch (c.expected.typeId()) {
        case QMetaType::Bool:
            EXPECT_EQ(Settings::boolValue(c.key), c.expected.toBool());
            break;
        case QMetaType::Int:
            EXPECT_EQ(Settings::intValue(c.key), c.expected.toInt());
            break;
        case QMetaType::Double:
            EXPECT_DOUBLE_EQ(Settings::doubleValue(c.key), c.expected.toDouble());
            break;
        default:
            // stringValue gives an optional, which compares equal only when it holds this text.
            EXPECT_EQ(Settings::stringValue(c.key), c.expected.toString());
        }
    }
    // The saveFolder default is built from the home path, so it is absolute.
    EXPECT_TRUE(QDir::isAbsolutePath(CaptureSettings::saveFolder()));
    for (const char* key : { SettingsKey::lastPresentation, SettingsKey::presentationPresets,
             SettingsKey::recordingPresets, SettingsKey::stylePresets }) {
        SCOPED_TRACE(key);
        // The JSON-text keys have no default at all, so they read as nullopt, not as an empty
        // text.
        EXPECT_EQ(Settings::jsonText(key), std::nullopt);
    }
    EXPECT_TRUE(PresentSettings::recentBackgroundColors().empty());
}

TEST_F(SettingsStore, DefaultsAreNeverWrittenToTheFile)
{
    // Reading values and a shortcut and then refreshing creates no file.
    Settings::boolValue(SettingsKey::copyToClipboard);
    Settings::shortcut(HotkeyAction::area);
    Settings::refresh();
    EXPECT_FALSE(fs::exists(path_));

    // The first real write creates the file with only that key. No registered default and no
    // "shortcut." key is written with it.
    Settings::setBool(SettingsKey::autoSave, true);
    const std::string text = fileText();
    EXPECT_NE(text.find("autoSave=true"), std::string::npos) << text;
    EXPECT_EQ(text.find("copyToClipboard"), std::string::npos) << text;
    EXPECT_EQ(text.find("shortcut."), std::string::npos) << text;
}

TEST_F(SettingsStore, ReadersApplyTheirRulesToWhatTheFileHolds)
{
    struct Case {
        const char* name;
        std::string ini;
        std::function<std::string()> read;
        std::string expected;
    };
    // number and text wrap each reader so that int, 64-bit, double and string readers all answer
    // in one std::string column.
    const auto number = [](auto reader) { return [reader] { return std::to_string(reader()); }; };
    const auto text = [](auto reader) { return [reader] { return std::string(reader()); }; };
    const auto scrollMax = number(&CaptureSettings::scrollMaxHeight);
    const auto speed = number(&CaptureSettings::scrollSpeed);
    // Quality uses std::to_string on both sides, so both are formatted with the same six decimals.
    const auto quality = [] { return std::to_string(CaptureSettings::exportQuality()); };
    const auto history = number(&HistorySettings::historyLimit);
    const auto recordings = number(&HistorySettings::recordingHistoryLimit);
    const auto webcam = number(&RecordingSettings::recordingWebcamSize);
    const auto fps = number(&RecordingSettings::recordingFPS);
    const auto countdown = number(&RecordingSettings::recordingCountdown);
    // The argument 7 is a palette size. Indexes 0 to 6 are kept and anything else reads 0.
    const auto colorIndex = [] { return std::to_string(EditorSettings::colorIndex(7)); };
    const auto exportFormat = text(&CaptureSettings::exportFormatRaw);
    const auto recordingFormat = text(&RecordingSettings::recordingFormatRaw);
    const auto windowBackground = text(&CaptureSettings::windowBackgroundRaw);
    const auto colorFormat = [] { return std::string(rawValue(CaptureSettings::colorFormat())); };
    const auto flag
        = [](const char* key) { return [key] { return std::string(Settings::boolValue(key) ? "true" : "false"); }; };
    // Read from the rows: scrollMaxHeight clamps to 1000..32768, even beyond int. scrollSpeed
    // clamps to 1..5, truncates 4.7 to 4 and reads non-numbers as 3. Quality clamps to 0.1..1.0
    // with nan as 0.9, and the history limits clamp to 1..1000 and 1..100. Webcam size clamps to
    // 0..2. fps keeps 60 but reads 59 and 120 as 30, and countdown keeps 0 and 5 but reads 4 as 3.
    // Format texts are case sensitive, with unknown ones falling back to the defaults.
    const Case cases[] = {
        { "scroll_max_below_floor", "scrollMaxHeight=999", scrollMax, "1000" },
        { "scroll_max_at_floor", "scrollMaxHeight=1000", scrollMax, "1000" },
        { "scroll_max_above_floor", "scrollMaxHeight=1001", scrollMax, "1001" },
        { "scroll_max_negative", "scrollMaxHeight=-5", scrollMax, "1000" },
        { "scroll_max_at_ceiling", "scrollMaxHeight=32768", scrollMax, "32768" },
        { "scroll_max_above_ceiling", "scrollMaxHeight=32769", scrollMax, "32768" },
        { "scroll_max_beyond_int", "scrollMaxHeight=99999999999", scrollMax, "32768" },
        { "scroll_speed_zero", "scrollSpeed=0", speed, "1" },
        { "scroll_speed_high", "scrollSpeed=9", speed, "5" },
        { "scroll_speed_inside", "scrollSpeed=4", speed, "4" },
        { "scroll_speed_fraction_cut", "scrollSpeed=4.7", speed, "4" },
        { "scroll_speed_not_a_number_reads_default", "scrollSpeed=fast", speed, "3" },
        { "quality_low", "exportQuality=0.05", quality, std::to_string(0.1) },
        { "quality_high", "exportQuality=1.5", quality, std::to_string(1.0) },
        { "quality_inside", "exportQuality=0.5", quality, std::to_string(0.5) },
        { "quality_nan_reads_default", "exportQuality=nan", quality, std::to_string(0.9) },
        { "history_zero", "historyLimit=0", history, "1" },
        { "history_huge", "historyLimit=5000", history, "1000" },
        { "recordings_zero", "recordingHistoryLimit=0", recordings, "1" },
        { "recordings_high", "recordingHistoryLimit=101", recordings, "100" },
        { "webcam_negative", "recordingWebcamSize=-1", webcam, "0" },
        { "webcam_high", "recordingWebcamSize=3", webcam, "2" },
        { "fps_sixty", "recordingFPS=60", fps, "60" },
        { "fps_fifty_nine", "recordingFPS=59", fps, "30" },
        { "fps_hundred_twenty", "recordingFPS=120", fps, "30" },
        { "countdown_four", "recordingCountdown=4", countdown, "3" },
        { "countdown_zero", "recordingCountdown=0", countdown, "0" },
        { "countdown_five", "recordingCountdown=5", countdown, "5" },
        { "color_index_past_palette", "colorIndex=7", colorIndex, "0" },
        { "color_index_negative", "colorIndex=-1", colorIndex, "0" },
        { "color_index_last", "colorIndex=6", colorIndex, "6" },
        { "export_upper_case", "exportFormat=JPEG", exportFormat, "png" },
        { "export_heic", "exportFormat=heic", exportFormat, "heic" },
        { "export_jpeg", "exportFormat=jpeg", exportFormat, "jpeg" },
        { "recording_upper_case", "recordingFormat=GIF", recordingFormat, "mp4" },
        { "recording_mov", "recordingFormat=mov", recordingFormat, "mp4" },
        { "recording_gif", "recordingFormat=gif", recordingFormat, "gif" },
        { "window_trim_shadow", "windowBackground=trimShadow", windowBackground, "trimShadow" },
        { "window_solid", "windowBackground=solid", windowBackground, "solid" },
        { "window_capitalised", "windowBackground=Solid", windowBackground, "transparent" },
        { "color_format_swift", "colorFormat=swiftUI", colorFormat, "swiftUI" },
        { "color_format_capitals", "colorFormat=HSL", colorFormat, "hex" },
        { "bool_false_over_true_default", "copyToClipboard=false", flag(SettingsKey::copyToClipboard), "false" },
        { "bool_true_unregistered", "escSaves=true", flag(SettingsKey::escSaves), "true" },
        { "bool_number", "autoSave=1", flag(SettingsKey::autoSave), "true" },
        { "bool_garbage_reads_default", "playSound=perhaps", flag(SettingsKey::playSound), "true" },
    };
    // writeIni rewrites the whole file, so the previous case's key is gone before each read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini + "\n");
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(SettingsStore, ValuesRoundTripThroughTheFile)
{
    Settings::setBool(SettingsKey::copyToClipboard, false);
    // 123456789012 doesn't fit a 32-bit int. The raw intValue keeps it whole, and only the
    // per-area reader clamps.
    Settings::setInt(SettingsKey::scrollMaxHeight, 123456789012LL);
    Settings::setDouble(SettingsKey::exportQuality, 0.35);
    // A comma, quotes, a semicolon, an '@', a non-ASCII letter and '=' must all survive INI
    // quoting.
    const QString awkward = "Shot, \"quoted\" ; semi @at \u00E9 = eq";
    Settings::setString(SettingsKey::filenameTemplate, awkward);
    // The JSON holds commas and escaped quotes, which unquoted INI text would split or mangle.
    const std::string json = R"({"a":[1,2,{"b":"c, d"}],"e":"\"q\""})";
    Settings::setJsonText(SettingsKey::stylePresets, json);
    Settings::setStringList(SettingsKey::recentBackgroundColors, { "#FF0000" });

    // A second reader of the same file, as another process would be.
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_FALSE(Settings::boolValue(SettingsKey::copyToClipboard));
    EXPECT_EQ(Settings::intValue(SettingsKey::scrollMaxHeight), 123456789012LL);
    EXPECT_DOUBLE_EQ(CaptureSettings::exportQuality(), 0.35);
    EXPECT_EQ(CaptureSettings::filenameTemplate(), awkward);
    EXPECT_EQ(Settings::jsonText(SettingsKey::stylePresets), json);
    EXPECT_EQ(Settings::stringListValue(SettingsKey::recentBackgroundColors), QStringList { "#FF0000" });
    EXPECT_NE(fileText().find("copyToClipboard=false"), std::string::npos) << fileText();
}

TEST_F(SettingsStore, FreshReadsSeeAChangeAnotherProcessJustWrote)
{
    // The file is rewritten without refresh or a later modification time, yet freshBool sees each
    // change.
    EXPECT_FALSE(Settings::freshBool(SettingsKey::agentsManageBackgrounds));
    test::writeFile(path_, "[General]\nagentsManageBackgrounds=true\n");
    EXPECT_TRUE(Settings::freshBool(SettingsKey::agentsManageBackgrounds));
    test::writeFile(path_, "[General]\nagentsManageBackgrounds=false\n");
    EXPECT_FALSE(Settings::freshBool(SettingsKey::agentsManageBackgrounds));
}

TEST_F(SettingsStore, WritesKeepWhatAnotherProcessStoredMeanwhile)
{
    Settings::setBool(SettingsKey::autoSave, true);
    // Another process appends a key between two of our writes. The second write must merge with it
    // and not put back our older view of the file.
    test::writeFile(path_, fileText() + "agentsManageBackgrounds=true\n");
    Settings::setBool(SettingsKey::playSound, false);
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_TRUE(Settings::boolValue(SettingsKey::agentsManageBackgrounds));
    EXPECT_TRUE(Settings::boolValue(SettingsKey::autoSave));
    EXPECT_FALSE(Settings::boolValue(SettingsKey::playSound));
}

TEST_F(SettingsStore, RecordingCountdownWritesOnlyAllowedValues)
{
    struct Case {
        const char* name;
        int written;
        std::int64_t stored;
    };
    // Written values outside what the reader allows are stored as 3, so the stored and read values
    // agree: 10 and -3 both become 3.
    const Case cases[]
        = { { "ten", 10, 3 }, { "zero", 0, 0 }, { "five", 5, 5 }, { "negative", -3, 3 }, { "three", 3, 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSettings::setRecordingCountdown(c.written);
        EXPECT_EQ(Settings::intValue(SettingsKey::recordingCountdown), c.stored);
        EXPECT_EQ(RecordingSettings::recordingCountdown(), c.stored);
    }
}

TEST_F(SettingsStore, ColorFormatIsStoredAsItsRawText)
{
    CaptureSettings::setColorFormat(ColorFormat::swiftUI);
    EXPECT_EQ(Settings::stringValue(SettingsKey::colorFormat), "swiftUI");
    EXPECT_EQ(CaptureSettings::colorFormat(), ColorFormat::swiftUI);
}

TEST_F(SettingsStore, WindowSolidColourFromItsInteger)
{
    // The default matches the hex value 0xE5E5EA.
    EXPECT_EQ(CaptureSettings::windowSolidColor(), RGBA::fromHex(0xE5E5EA));
    // 16711680 is 0xFF0000, so red becomes 1, green and blue 0, and alpha 1.
    writeIni("windowSolidHex=16711680\n");
    EXPECT_EQ(CaptureSettings::windowSolidColor(), (RGBA { 1, 0, 0, 1 }));
}

TEST_F(SettingsStore, RecentBackgroundColoursSkipTextsThatAreNoColour)
{
    // "banana" is skipped, and the three-digit "0f0" is accepted as green.
    Settings::setStringList(SettingsKey::recentBackgroundColors, { "#FF0000", "banana", "0f0" });
    EXPECT_EQ(PresentSettings::recentBackgroundColors(), (std::vector<RGBA> { { 1, 0, 0, 1 }, { 0, 1, 0, 1 } }));

    // Stored texts carry no alpha, so {0, 0, 1, 0.5} becomes "#0000FF".
    PresentSettings::setRecentBackgroundColors({ { 0, 0, 1, 0.5 }, { 1, 1, 1, 1 } });
    EXPECT_EQ(Settings::stringListValue(SettingsKey::recentBackgroundColors), (QStringList { "#0000FF", "#FFFFFF" }));

    // Written by hand as one comma-separated line.
    writeIni("recentBackgroundColors=\"#00FF00\", nope, \"#0000FF\"\n");
    EXPECT_EQ(PresentSettings::recentBackgroundColors(), (std::vector<RGBA> { { 0, 1, 0, 1 }, { 0, 0, 1, 1 } }));
}

TEST_F(SettingsStore, StylePresetsAsJsonText)
{
    const std::vector<StylePreset> presets
        = { { "Review, red", { 1, 0, 0, 1 }, 4 }, { "Thin", { 0, 0.5, 1, 1 }, 1.5 } };
    EditorSettings::setStylePresets(presets);
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(EditorSettings::stylePresets(), presets);
    // The stored text is exactly what StylePreset::encode gives for the list.
    EXPECT_EQ(Settings::jsonText(SettingsKey::stylePresets), StylePreset::encode(presets));

    // A list that can't be written removes the key instead of keeping stale styles.
    EditorSettings::setStylePresets({ { "Broken", { 1, 0, 0, 1 }, std::numeric_limits<double>::quiet_NaN() } });
    EXPECT_FALSE(Settings::contains(SettingsKey::stylePresets));
    EXPECT_TRUE(EditorSettings::stylePresets().empty());

    struct Case {
        const char* name;
        std::string ini;
        std::size_t count;
    };
    // Hand-quoted JSON gives one preset. Text that isn't JSON, or an object where a list is
    // expected, gives none.
    const Case cases[] = {
        { "written_by_hand",
            R"(stylePresets="[{\"name\":\"A\",\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1},\"lineWidth\":3}]")", 1 },
        { "not_json", "stylePresets=styles", 0 },
        { "wrong_shape", R"(stylePresets="{\"name\":\"A\"}")", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini + "\n");
        EXPECT_EQ(EditorSettings::stylePresets().size(), c.count);
    }
}

TEST_F(SettingsStore, SavingOverUnreadableStylePresetsKeepsThemAside)
{
    struct Case {
        const char* name;
        std::string ini;
        bool keptAside;
    };
    // Only stored text that fails to read as presets is kept aside. An empty list and a missing
    // key are simply replaced.
    const Case cases[] = {
        { "not_json", "stylePresets=styles", true },
        { "newer_shape", R"(stylePresets="[{"name":"A","colour":"red"}]")", true },
        { "empty_list", "stylePresets=[]", false },
        { "nothing_stored", "", false },
    };
    const std::vector<StylePreset> saved = { { "New", { 0, 0, 1, 1 }, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini + "\n");
        // The old text is captured before the overwrite so it can be compared with the copy kept
        // aside.
        const std::optional<std::string> before = Settings::jsonText(SettingsKey::stylePresets);
        test::LogLines log;
        EditorSettings::setStylePresets(saved);
        EXPECT_EQ(EditorSettings::stylePresets(), saved);
        // The aside copy is a key in the same settings file whose name starts with
        // "stylePresets.unreadable-".
        EXPECT_EQ(fileText().find("stylePresets.unreadable-") != std::string::npos, c.keptAside);
        ASSERT_EQ(log.lines.size(), c.keptAside ? 1 : 0);
        if (c.keptAside) {
            const QString line = log.lines.front();
            const qsizetype from = line.indexOf(QStringLiteral("stylePresets.unreadable-"));
            // The aside key name is cut from the log line, from its prefix up to the last double
            // quote. The log must therefore end the key name with that quote.
            const QString key = line.mid(from, line.lastIndexOf(QLatin1Char('"')) - from);
            EXPECT_EQ(Settings::stringValue(key).value_or(QString()).toStdString(), *before);
        }
    }
}

TEST_F(SettingsStore, ShortcutDefaults)
{
    struct Case {
        HotkeyAction action;
        std::optional<Shortcut> expected;
    };
    // Actions without a default read as nullopt.
    const Case cases[] = {
        { HotkeyAction::fullscreen, Shortcut { 18, 0x300, "1" } },
        { HotkeyAction::area, Shortcut { 19, 0x300, "2" } },
        { HotkeyAction::repeatArea, std::nullopt },
        { HotkeyAction::activeWindow, std::nullopt },
        { HotkeyAction::anyWindow, std::nullopt },
        { HotkeyAction::scrollingCapture, std::nullopt },
        { HotkeyAction::recognizeText, Shortcut { 31, 0x1900, "O" } },
        { HotkeyAction::reopenLast, Shortcut { 14, 0x300, "E" } },
        { HotkeyAction::pickColor, std::nullopt },
        { HotkeyAction::history, std::nullopt },
        { HotkeyAction::recordScreen, Shortcut { 18, 0xB00, "1" } },
        { HotkeyAction::recordArea, Shortcut { 19, 0xB00, "2" } },
        { HotkeyAction::recordWindow, std::nullopt },
        { HotkeyAction::pauseRecording, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.action)));
        EXPECT_EQ(Settings::shortcut(c.action), c.expected);
        // An explicit empty default, not a missing key.
        EXPECT_TRUE(Settings::registeredDefault(QString::fromStdString(shortcutSettingsKey(c.action))).isValid());
    }
    EXPECT_EQ(Settings::shortcut(HotkeyAction::recognizeText)->displayString(), "Ctrl+Alt+Super+O");
}

TEST_F(SettingsStore, StoringAShortcutPostsTheChangeNotice)
{
    // The spy counts shortcutsChanged on the shared notifier, and each setShortcut must emit it
    // exactly once.
    QSignalSpy spy(&SettingsNotifier::shared(), &SettingsNotifier::shortcutsChanged);

    Settings::setShortcut(Shortcut { 40, 0x900, "K" }, HotkeyAction::history);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Settings::shortcut(HotkeyAction::history), (Shortcut { 40, 0x900, "K" }));
    // The shortcut is stored as JSON text, with the modifiers in decimal: 0x900 is 2304.
    EXPECT_EQ(Settings::stringValue("shortcut.history"), R"({"keyCode":40,"modifiers":2304,"label":"K"})");

    // Clearing stores the empty text, so the registered default doesn't come back.
    Settings::setShortcut(std::nullopt, HotkeyAction::area);
    EXPECT_EQ(spy.count(), 2);
    // The key now holds an empty text and is present, so the fresh reader below still finds no
    // shortcut instead of the default.
    EXPECT_EQ(Settings::stringValue("shortcut.area"), "");
    EXPECT_TRUE(Settings::contains("shortcut.area"));
    Settings::useFile(QString::fromStdString(path_.string()));
    EXPECT_EQ(Settings::shortcut(HotkeyAction::area), std::nullopt);
}

TEST_F(SettingsStore, ShortcutsWrittenByHand)
{
    struct Case {
        const char* name;
        std::string ini;
        std::optional<Shortcut> expected;
    };
    // Quoted JSON is read, and an empty value clears the default. Text that isn't JSON gives
    // nothing. Unquoted commas make the INI reader split the value, so it is no longer one JSON
    // text and gives nothing too.
    const Case cases[] = {
        { "quoted_json", R"(shortcut.area="{\"keyCode\":21,\"modifiers\":4352,\"label\":\"4\"}")",
            Shortcut { 21, 0x1100, "4" } },
        { "empty_clears_default", "shortcut.area=", std::nullopt },
        { "not_json", "shortcut.area=ctrl+4", std::nullopt },
        { "unquoted_json_with_commas", R"(shortcut.area={"keyCode":21,"modifiers":4352,"label":"4"})", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini + "\n");
        EXPECT_EQ(Settings::shortcut(HotkeyAction::area), c.expected);
    }
}

TEST_F(SettingsStore, WithoutRegistrationEverythingReadsEmptyAndRulesStillHold)
{
    // With no defaults the raw readers give false, 0 or nullopt. The per-area readers still clamp:
    // historyLimit 0 reads 1, scrollMaxHeight 1000, quality 0.1 and format "png", while countdown
    // 0 is an allowed value and stays.
    Settings::clearRegisteredDefaults();
    EXPECT_FALSE(Settings::boolValue(SettingsKey::copyToClipboard));
    EXPECT_EQ(Settings::intValue(SettingsKey::historyLimit), 0);
    EXPECT_EQ(HistorySettings::historyLimit(), 1);
    EXPECT_EQ(CaptureSettings::scrollMaxHeight(), 1000);
    EXPECT_DOUBLE_EQ(CaptureSettings::exportQuality(), 0.1);
    EXPECT_EQ(CaptureSettings::exportFormatRaw(), "png");
    EXPECT_EQ(RecordingSettings::recordingCountdown(), 0);
    EXPECT_EQ(Settings::stringValue(SettingsKey::saveFolder), std::nullopt);
    EXPECT_EQ(Settings::shortcut(HotkeyAction::area), std::nullopt);
}

// A settings file that is there but no file to read is told as such from the first read on,
// with its own path: the values live in memory meanwhile, and a FIFO is never waited on.
TEST_F(SettingsStore, ASettingsFileThatIsNoRegularFileIsAProblemFromTheStart)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* problem;
    };
    // A folder and a FIFO are both present at the settings path but are no file to read.
    const Row rows[] = {
        { "folder", [](const fs::path& path) { fs::create_directories(path / "inside"); }, "not a regular file" },
        { "fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's folder or FIFO first.
        fs::remove_all(path_);
        fs::create_directories(path_.parent_path());
        // An ASSERT inside the lambda returns only from the lambda, so this wrapper stops the row
        // when the FIFO couldn't be made.
        ASSERT_NO_FATAL_FAILURE(row.make(path_));
        // As a fresh process finds it: nothing read yet.
        Settings::useFile(QString::fromStdString(path_.string()));
        EXPECT_EQ(Settings::filePath(), QString::fromStdString(path_.string()));
        // The problem is known before any value was read, and freshBool answers false at once
        // instead of blocking on the FIFO.
        const std::optional<QString> problem = Settings::fileProblem();
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->contains(row.problem)) << problem->toStdString();
        EXPECT_FALSE(Settings::freshBool(SettingsKey::agentsManageBackgrounds));
    }
    // Leaves the path empty and chosen again, so no later step meets the last row's FIFO.
    fs::remove_all(path_);
    Settings::useFile(QString::fromStdString(path_.string()));
}

TEST_F(SettingsStore, FileLivesUnderTheConfigFolder)
{
    // An empty path chooses the default location, XDG_CONFIG_HOME plus "/Zorv/Zorvik.conf".
    Settings::useFile(QString());
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Zorv/Zorvik.conf";
    EXPECT_EQ(Settings::filePath(), expected);
    // The write creates the file at that path, and removing the key makes it absent again.
    Settings::setBool(SettingsKey::largerWindow, true);
    EXPECT_TRUE(fs::exists(expected.toStdString()));
    Settings::remove(SettingsKey::largerWindow);
    EXPECT_FALSE(Settings::contains(SettingsKey::largerWindow));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
