/*
 * Tests the general preferences pane against the fixture's own settings file. They cover the
 * defaults it shows, and history-limit pickers that show a fallback for stored values outside
 * their choices without rewriting them. They also cover the ask-then-prune path when a smaller
 * limit would delete entries, and the launch-at-startup checkbox writing and removing an autostart
 * desktop entry. The tests set the fixture's hooks to lambdas that count entries, count prunes and
 * record or answer the delete question. Launch-at-startup tests create real files at
 * LaunchAtStartup::entryPath(), which is why TearDown removes that entry's folder.
 */
#include "ZorvApp/preferences/GeneralPane.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/preferences/LaunchAtStartup.h"

#include "PrefsFixture.h"
#include "support/TestEnvironment.h"
#include "support/app/ShownDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// Fixture for the pane tests: adds cleanup of the autostart folder and a lookup of checkbox rows
// by settings key.
class GeneralPaneTest : public test::PrefsFixture {
protected:
    // Runs after each test so an entry, or a file blocking the folder, cannot carry into the next
    // test.
    void TearDown() override
    {
        // The error_code overload keeps remove_all from throwing when the folder was never made.
        std::error_code ignored;
        // Removes the entry's whole parent folder, not just the entry, because one test puts a
        // plain file where that folder belongs.
        fs::remove_all(fs::path(LaunchAtStartup::entryPath().toStdString()).parent_path(), ignored);
        // The base teardown runs last, after the autostart cleanup.
        PrefsFixture::TearDown();
    }
    // Checkbox rows are found by an object name equal to their settings key; findChild gives
    // nullptr when no child has that name.
    QCheckBox* box(GeneralPane& pane, const char* key) { return pane.findChild<QCheckBox*>(QString::fromLatin1(key)); }
};

// Checks the pane against the registered defaults, then checks that one click writes a value.
TEST_F(GeneralPaneTest, ShowsTheRegisteredDefaults)
{
    GeneralPane pane;
    EXPECT_FALSE(pane.launchAtStartup()->isChecked());
    EXPECT_TRUE(box(pane, SettingsKey::copyToClipboard)->isChecked());
    EXPECT_TRUE(box(pane, SettingsKey::showQuickAccess)->isChecked());
    EXPECT_TRUE(box(pane, SettingsKey::playSound)->isChecked());
    EXPECT_FALSE(box(pane, SettingsKey::autoSave)->isChecked());
    EXPECT_EQ(pane.historyPicker()->currentText(), "Last 5");
    EXPECT_EQ(pane.recordingsPicker()->currentText(), "Last 10");
    // The screenshot history picker offers exactly four limits.
    EXPECT_EQ(pane.historyPicker()->count(), 4);

    // Clicking the checked playSound box turns it off and stores the change straight away, with no
    // separate apply step.
    box(pane, SettingsKey::playSound)->click();
    EXPECT_FALSE(Settings::boolValue(SettingsKey::playSound));
    // The pane is expected to store an explicit false, not just read the registered default.
    EXPECT_TRUE(Settings::contains(SettingsKey::playSound));
}

// Each row stores a raw limit, builds a fresh pane, and checks what the picker shows and that the
// stored number is left alone.
TEST_F(GeneralPaneTest, StoredLimitsOutsideTheChoicesShowTheFallbackAndStayStored)
{
    struct Row {
        const char* name;
        const char* key;
        int stored;
        const char* shown;
    };
    // Screenshots fall back to "Last 500" and recordings to "Last 10". The value 10 is not a
    // screenshot choice, so it also shows the fallback; 100 and 50 are real choices.
    const Row rows[] = {
        { "screenshots_zero", SettingsKey::historyLimit, 0, "Last 500" },
        { "screenshots_negative", SettingsKey::historyLimit, -4, "Last 500" },
        { "screenshots_above_range", SettingsKey::historyLimit, 2000, "Last 500" },
        { "screenshots_not_a_choice", SettingsKey::historyLimit, 10, "Last 500" },
        { "screenshots_choice", SettingsKey::historyLimit, 100, "Last 100" },
        { "recordings_not_a_choice", SettingsKey::recordingHistoryLimit, 7, "Last 10" },
        { "recordings_above_range", SettingsKey::recordingHistoryLimit, 500, "Last 10" },
        { "recordings_choice", SettingsKey::recordingHistoryLimit, 50, "Last 50" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setInt(row.key, row.stored);
        GeneralPane pane;
        // Rows name their setting by key, and the matching picker is read from that key.
        QComboBox* picker = row.key == SettingsKey::historyLimit ? pane.historyPicker() : pane.recordingsPicker();
        EXPECT_EQ(picker->currentText(), row.shown);
        // Showing the fallback must not write it back; the odd value stays stored.
        EXPECT_EQ(Settings::intValue(row.key), row.stored);
    }
}

// Starts at limit 25 with 20 screenshots, so "Last 5" would delete 20 - 5 = 15 and must ask first.
TEST_F(GeneralPaneTest, ASmallerLimitThatDeletesAsksFirstAndPrunesOnlyWhenAllowed)
{
    int historyEntries = 20;
    int prunes = 0;
    QStringList questions;
    bool answer = false;
    hooks.historyCount = [&] { return historyEntries; };
    hooks.pruneHistory = [&] {
        ++prunes;
        // Reads the limit from Settings when the hook runs. The later expectation historyEntries
        // == 5 therefore also checks that the pane stores the new limit before it calls
        // pruneHistory.
        historyEntries = std::min<int>(historyEntries, static_cast<int>(Settings::intValue(SettingsKey::historyLimit)));
    };
    hooks.confirmDelete = [&](QWidget*, const QString& title, const QString& text) {
        questions << title + " | " + text;
        return answer;
    };
    Settings::setInt(SettingsKey::historyLimit, 25);
    GeneralPane pane(hooks);

    choose(pane.historyPicker(), "Last 5");
    // The first answer is false: the question was asked once, nothing was stored or pruned, and
    // the picker went back to the stored "Last 25".
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(),
        "Delete older screenshots? | Keeping the last 5 deletes 15 older screenshots. This "
        "can't be undone.");
    EXPECT_EQ(Settings::intValue(SettingsKey::historyLimit), 25);
    EXPECT_EQ(prunes, 0);
    EXPECT_EQ(pane.historyPicker()->currentText(), "Last 25");

    // With a yes, the same pick stores 5 and prunes once, and the hook trims the 20 entries down
    // to 5.
    answer = true;
    choose(pane.historyPicker(), "Last 5");
    EXPECT_EQ(Settings::intValue(SettingsKey::historyLimit), 5);
    EXPECT_EQ(prunes, 1);
    EXPECT_EQ(historyEntries, 5);

    // Nothing to delete: no question, and the pruning still runs at once.
    questions.clear();
    // Five entries fit under 100, so no question is asked, yet pruneHistory is still called.
    choose(pane.historyPicker(), "Last 100");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Settings::intValue(SettingsKey::historyLimit), 100);
    EXPECT_EQ(prunes, 2);
}

// Leaves confirmDelete unset so the pane's own question dialog appears. test::shownDialog captures
// it, and expectFitsItsTitle checks that its width shows the whole title.
TEST_F(GeneralPaneTest, TheDeleteQuestionShowsItsWholeTitle)
{
    int prunes = 0;
    hooks.historyCount = [] { return 20; };
    hooks.pruneHistory = [&prunes] { ++prunes; };
    Settings::setInt(SettingsKey::historyLimit, 25);
    GeneralPane pane(hooks);
    const test::ShownDialog question = test::shownDialog([&pane] { choose(pane.historyPicker(), "Last 5"); });
    EXPECT_EQ(question.title, "Delete older screenshots?");
    test::expectFitsItsTitle(question);
    // No prune means the shown dialog ended as a refusal.
    EXPECT_EQ(prunes, 0) << "cancelled";
}

// The stored recording limit of 7 is not a choice, so "Last 10" is shown. Picking "Last 5" with 7
// projects deletes 7 - 5 = 2, and the question text says so.
TEST_F(GeneralPaneTest, RecordingLimitPrunesTheProjects)
{
    int projects = 7;
    int prunes = 0;
    QString asked;
    hooks.recordingCount = [&] { return projects; };
    hooks.pruneRecordings = [&] { ++prunes; };
    hooks.confirmDelete = [&](QWidget*, const QString&, const QString& text) {
        asked = text;
        return true;
    };
    Settings::setInt(SettingsKey::recordingHistoryLimit, 7);
    GeneralPane pane(hooks);
    EXPECT_EQ(pane.recordingsPicker()->currentText(), "Last 10");
    choose(pane.recordingsPicker(), "Last 5");
    EXPECT_EQ(Settings::intValue(SettingsKey::recordingHistoryLimit), 5);
    EXPECT_EQ(prunes, 1);
    EXPECT_EQ(asked, "Keeping the last 5 deletes 2 older recordings and their videos. This can't be undone.");
}

// First click writes the entry and second click removes it. In between, the entry must point at
// this test binary and pass desktop-file-validate when that tool is installed.
TEST_F(GeneralPaneTest, LaunchAtStartupWritesAValidAutostartEntryAndRemovesIt)
{
    GeneralPane pane;
    pane.launchAtStartup()->click();
    const QString path = LaunchAtStartup::entryPath();
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(pane.launchAtStartup()->isChecked());
    EXPECT_TRUE(LaunchAtStartup::isEnabled());
    const std::string text = test::readFile(path.toStdString());
    // The newlines on both sides make the search match only a whole Exec line, with the path in
    // double quotes.
    const std::string exec = "\nExec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\"\n";
    EXPECT_NE(text.find(exec), std::string::npos) << text;
    // Validation is skipped when the tool is not on PATH, so the test also passes on machines
    // without it.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate", { path });
        // waitForFinished returns false on timeout, which stops the test instead of reading an
        // exit code that does not exist.
        ASSERT_TRUE(validate.waitForFinished(test::kPatience));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }

    pane.launchAtStartup()->click();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(pane.launchAtStartup()->isChecked());
}

// The write failure is set up by making the autostart folder path an ordinary file.
TEST_F(GeneralPaneTest, AFailedLaunchAtStartupChangeSaysWhyAndSnapsBack)
{
    // A file where the autostart folder belongs: the entry can't be written.
    const fs::path folder = fs::path(LaunchAtStartup::entryPath().toStdString()).parent_path();
    // Only the grandparent is created, so writeFile can then put a regular file at the folder path
    // itself.
    fs::create_directories(folder.parent_path());
    test::writeFile(folder, "not a folder");
    GeneralPane pane;
    // The click fails: the checkbox goes back to unchecked and an error toast starts with a fixed
    // prefix followed by the reason.
    pane.launchAtStartup()->click();
    EXPECT_FALSE(pane.launchAtStartup()->isChecked());
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_TRUE(Toast::panel()->message().startsWith("Couldn't change launch at startup: "))
        << Toast::panel()->message().toStdString();
}

// A desktop that switches the entry off in place (rather than removing it) reads as off, as
// does an entry that isn't a regular file.
TEST_F(GeneralPaneTest, AnEntrySwitchedOffByTheDesktopReadsOff)
{
    // set returns an empty optional on success and an error otherwise.
    ASSERT_EQ(LaunchAtStartup::set(true), std::nullopt);
    const std::string entry = test::readFile(LaunchAtStartup::entryPath().toStdString());
    // Two ways a desktop switches an entry off in place. Each is swapped in for the enabled line
    // of a freshly written entry.
    for (const std::string& line : { std::string("Hidden=true\n"), std::string("X-GNOME-Autostart-enabled=false\n") }) {
        SCOPED_TRACE(line);
        std::string changed = entry;
        // 31 is the length of "X-GNOME-Autostart-enabled=true\n", newline included, so the whole
        // line is replaced.
        changed.replace(changed.find("X-GNOME-Autostart-enabled=true\n"), 31, line);
        test::writeFile(LaunchAtStartup::entryPath().toStdString(), changed);
        EXPECT_FALSE(LaunchAtStartup::isEnabled());
        // A new pane reads the entry when it is built, so its checkbox follows isEnabled.
        GeneralPane pane;
        EXPECT_FALSE(pane.launchAtStartup()->isChecked());
    }
    // A directory at the entry path is not a regular file and must also read as off.
    fs::remove(LaunchAtStartup::entryPath().toStdString());
    fs::create_directory(LaunchAtStartup::entryPath().toStdString());
    EXPECT_FALSE(LaunchAtStartup::isEnabled());
}

// Paths that need quoting still give an entry the desktop accepts, and one that can't be
// written into an entry is refused rather than written broken.
TEST_F(GeneralPaneTest, AutostartEntryQuotesAwkwardExecutablePaths)
{
    // Paths with a space, double quote, dollar, backtick, backslash and percent sign, each of
    // which needs escaping in an Exec line.
    for (const QString& executable :
        { QStringLiteral("/opt/My Apps/zor\"v$i`k\\x/zorvik"), QStringLiteral("/opt/100%/zorvik") }) {
        SCOPED_TRACE(executable.toStdString());
        // The second argument to set gives the executable to write, in place of this binary.
        ASSERT_EQ(LaunchAtStartup::set(true, executable), std::nullopt);
        if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
            QProcess validate;
            validate.start("desktop-file-validate", { LaunchAtStartup::entryPath() });
            ASSERT_TRUE(validate.waitForFinished(test::kPatience));
            EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        }
    }
    ASSERT_EQ(LaunchAtStartup::set(false), std::nullopt);
    // A newline cannot go into an entry line, so set must return an error and leave nothing
    // enabled.
    EXPECT_NE(LaunchAtStartup::set(true, QStringLiteral("/opt/a\nb/zorvik")), std::nullopt);
    EXPECT_FALSE(LaunchAtStartup::isEnabled());
    // Disabling when no entry exists is still a success.
    EXPECT_EQ(LaunchAtStartup::set(false), std::nullopt); // nothing there is fine
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
