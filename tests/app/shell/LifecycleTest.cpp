/*
 * Covers command-line parsing (the agent flag, help, version and unknown options, and turning file
 * arguments into paths), the ReopenRule choice between the newest capture and the newest
 * recording, and reading a recording's date from its info file. The Lifecycle fixture gives each
 * test its own settings file and a log capture, and hides all top-level windows when it is
 * destroyed. Its tests run AppDelegate through launch and termination, check that recording
 * callbacks outliving the delegate do nothing, check reopen handling, and check that handed-over
 * files are opened.
 */
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/shell/AppDelegate.h"
#include "ZorvApp/shell/CommandLine.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "ZorvApp/shell/ReopenRule.h"
#include "ZorvApp/shell/Services.h"
#include "ZorvApp/shell/StatusItem.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"
#include "support/qt/QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono_literals;

TEST(CommandLine, FindsTheAgentFlagAnywhere)
{
    struct Case {
        std::string name;
        std::vector<const char*> argv;
        bool expected;
    };
    const std::vector<Case> cases {
        { "alone", { "zorvik", "--mcp" }, true },
        { "after_other_arguments", { "zorvik", "a.png", "-x", "--mcp" }, true },
        { "program_name_is_not_an_argument", { "--mcp" }, false },
        { "no_arguments", { "zorvik" }, false },
        { "prefix_is_not_the_flag", { "zorvik", "--mcpx" }, false },
        { "single_dash", { "zorvik", "-mcp" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLine::isAgentMode(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
}

TEST(CommandLine, AnswersHelpVersionAndUnknownOptionsButLetsQtOptionsPass)
{
    using R = CommandLine::Request;
    struct Case {
        std::string name;
        std::vector<const char*> argv;
        R expected;
        QString option;
    };
    // The first option that is neither Qt's nor the app's decides the result. A Qt option that
    // takes a value swallows the next argument, so "-style --help" runs normally, while a Qt flag
    // takes no value, so "-reverse=1" is unknown. After "--" every argument is a file, and a lone
    // "-" is a file as well.
    const std::vector<Case> cases {
        { "nothing", { "zorvik" }, R::run, {} },
        { "files", { "zorvik", "a.png", "b.zorv" }, R::run, {} },
        { "long_help", { "zorvik", "--help" }, R::help, {} },
        { "short_help", { "zorvik", "-h" }, R::help, {} },
        { "version", { "zorvik", "--version" }, R::version, {} },
        { "help_after_a_file", { "zorvik", "a.png", "--help" }, R::help, {} },
        { "unknown_long", { "zorvik", "--bogus" }, R::unknownOption, "--bogus" },
        { "unknown_short", { "zorvik", "-x" }, R::unknownOption, "-x" },
        { "first_decides", { "zorvik", "--bogus", "--help" }, R::unknownOption, "--bogus" },
        { "qt_platform_and_its_value", { "zorvik", "-platform", "offscreen", "a.png" }, R::run, {} },
        { "qt_option_value_looks_like_help", { "zorvik", "-style", "--help" }, R::run, {} },
        { "qt_double_dash_with_equals", { "zorvik", "--platform=xcb", "-display", ":3" }, R::run, {} },
        { "qt_flags", { "zorvik", "-reverse", "-nograb", "-sync" }, R::run, {} },
        { "qt_flag_does_not_take_a_value", { "zorvik", "-reverse=1" }, R::unknownOption, "-reverse=1" },
        { "agent_flag", { "zorvik", "--mcp" }, R::run, {} },
        { "after_double_dash_all_files", { "zorvik", "--", "--help", "-x" }, R::run, {} },
        { "lone_dash", { "zorvik", "-" }, R::run, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine::Inspection inspection = CommandLine::inspect(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(inspection.request, c.expected);
        EXPECT_EQ(inspection.option, c.option);
    }
    EXPECT_TRUE(CommandLine::usage().startsWith("Usage: zorvik [FILE...]\n"));
    EXPECT_TRUE(CommandLine::usage().contains("--mcp"));
    // The build's version, not the placeholder of a build without one.
    EXPECT_TRUE(QRegularExpression("^Zorvik \\d+\\.\\d+").match(CommandLine::versionText()).hasMatch())
        << CommandLine::versionText().toStdString();
}

TEST(CommandLine, TurnsFileArgumentsIntoAbsolutePaths)
{
    struct Case {
        std::string name;
        QStringList arguments;
        QStringList files;
        QStringList rejected;
    };
    // Relative names resolve against the given working folder, so "../x/./y.png" from /home/u/work
    // becomes /home/u/x/y.png. File URLs are percent-decoded, while a remote URL goes to
    // `rejected`. A colon in a plain name does not make it a URL.
    const std::vector<Case> cases {
        { "relative_to_the_caller", { "zorvik", "shot.png" }, { "/home/u/work/shot.png" }, {} },
        { "absolute_kept", { "zorvik", "/tmp/a b.zorv" }, { "/tmp/a b.zorv" }, {} },
        { "dot_segments_cleaned", { "zorvik", "../x/./y.png" }, { "/home/u/x/y.png" }, {} },
        { "file_url", { "zorvik", "file:///tmp/with%20space.png" }, { "/tmp/with space.png" }, {} },
        { "options_skipped", { "zorvik", "--verbose", "a.png" }, { "/home/u/work/a.png" }, {} },
        { "after_double_dash_even_dashed_names", { "zorvik", "--", "-odd.png" }, { "/home/u/work/-odd.png" }, {} },
        { "remote_url_refused", { "zorvik", "https://example.com/a.png" }, {}, { "https://example.com/a.png" } },
        { "colon_in_a_plain_name", { "zorvik", "a:b.png" }, { "/home/u/work/a:b.png" }, {} },
        { "none", { "zorvik" }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rejected;
        EXPECT_EQ(CommandLine::fileArguments(c.arguments, "/home/u/work", &rejected), c.files);
        EXPECT_EQ(rejected, c.rejected);
    }
}

TEST(ReopenRule, OpensTheRecordingOnlyWhenStrictlyNewer)
{
    // A fixed instant, shifted by one second either way to build the newer and older cases.
    const Date t = Date(std::chrono::seconds(1'800'000'000));
    struct Case {
        std::string name;
        std::optional<Date> capture;
        bool hasRecording;
        std::optional<Date> recording;
        ReopenRule::Choice expected;
    };
    // The recording wins only when its date is known and strictly later than the capture's. Equal
    // dates pick the capture, and a recording whose date could not be read counts as no recording.
    const std::vector<Case> cases {
        { "nothing_at_all", std::nullopt, false, std::nullopt, ReopenRule::Choice::nothing },
        { "only_a_capture", t, false, std::nullopt, ReopenRule::Choice::capture },
        { "only_a_readable_recording", std::nullopt, true, t, ReopenRule::Choice::recording },
        { "only_an_unreadable_recording", std::nullopt, true, std::nullopt, ReopenRule::Choice::nothing },
        { "equal_dates_open_the_capture", t, true, t, ReopenRule::Choice::capture },
        { "newer_recording", t, true, t + 1s, ReopenRule::Choice::recording },
        { "older_recording", t, true, t - 1s, ReopenRule::Choice::capture },
        { "capture_and_unreadable_recording", t, true, std::nullopt, ReopenRule::Choice::capture },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReopenRule::choose(c.capture, c.hasRecording, c.recording), c.expected);
    }
}

TEST(ReopenRule, ReadsTheRecordingDateFromItsInfoFile)
{
    test::TempDir folder;
    struct Case {
        std::string name;
        std::optional<std::string> contents;
        std::optional<std::string> expected;
    };
    // A date comes back only for a JSON object whose "created" field is a string in ISO 8601 form;
    // every other case gives none.
    const std::vector<Case> cases {
        { "valid", R"({"created":"2026-12-14T17:16:30Z","fps":30})", "2026-12-14T17:16:30Z" },
        { "missing_file", std::nullopt, std::nullopt },
        { "not_json", "{created", std::nullopt },
        { "no_created_key", R"({"fps":30})", std::nullopt },
        { "created_of_wrong_type", R"({"created":12})", std::nullopt },
        { "created_not_a_date", R"({"created":"yesterday"})", std::nullopt },
        { "not_an_object", R"(["2026-12-14T17:16:30Z"])", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (c.name + ".json");
        // The missing_file case writes nothing, so its path does not exist when it is read.
        if (c.contents)
            test::writeFile(path, *c.contents);
        const std::optional<Date> read = ReopenRule::recordingCreated(QString::fromStdString(path.string()));
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            // The date read is formatted back to text, so it must round-trip to the same string.
            EXPECT_EQ(json::formatISO8601(*read), *c.expected);
        }
    }
}

using LogCapture = test::LogLines;

class Lifecycle : public testing::Test {
protected:
    // `folder` is built before the constructor body runs, so the settings file path already exists
    // when it is used.
    Lifecycle() { Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string())); }
    ~Lifecycle() override
    {
        // Hiding every top-level window leaves the next test without leftover visible windows.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
    }
    // Puts a nested file into each temporary folder, so emptying them must remove folders that are
    // not empty.
    static void makeTempContents()
    {
        for (const QString& tempFolder : { QuickAccessController::tempFolder(), RecordingFiles::tempFolder() }) {
            QDir().mkpath(tempFolder + "/inner");
            QFile file(tempFolder + "/inner/left.png");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    static bool tempFoldersGone()
    {
        return !QDir(QuickAccessController::tempFolder()).exists() && !QDir(RecordingFiles::tempFolder()).exists();
    }
    test::TempDir folder;
    LogCapture log;
};

TEST_F(Lifecycle, StartUpRunsItsStepsInOrderAndShutdownEmptiesTheTemporaryFolders)
{
    makeTempContents();
    // With the registered defaults cleared, the area shortcut below can only come from launch
    // registering them again.
    Settings::clearRegisteredDefaults();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(Settings::shortcut(HotkeyAction::area), (Shortcut { 19, 0x300, "2" })); // defaults registered first
    // History and recording pruning run first and quietly.
    EXPECT_FALSE(log.lines.join('\n').contains("pruning")) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(tempFoldersGone());
    ASSERT_NE(delegate.statusItem(), nullptr);
    EXPECT_EQ(delegate.statusItem()->menu(), delegate.statusMenu());
    // The offscreen session can't be captured, so the permissions window says so at once.
    EXPECT_TRUE(PermissionsWindowController::shared().isVisible());
    EXPECT_TRUE(PermissionsWindowController::shared().sessionNote()->isVisible());

    // The recording callbacks are installed and follow the recording controller.
    RecordingController& recording = delegate.services().recording();
    ASSERT_TRUE(recording.onStateChange && recording.onPauseChange && recording.onTick);
    recording.onStateChange(true);
    EXPECT_EQ(delegate.statusItem()->symbol(), "stop.circle.fill");
    recording.onPauseChange(true);
    EXPECT_DOUBLE_EQ(delegate.statusItem()->alpha(), 0.5);
    // The controller has no running recording, so the tick is ignored and the title stays empty.
    recording.onTick("0:07"); // the controller reports no running recording: ignored
    EXPECT_EQ(delegate.statusItem()->title(), "");
    recording.onStateChange(false);
    EXPECT_EQ(delegate.statusItem()->symbol(), "camera.viewfinder");

    // The folders are filled again so the check after termination proves applicationWillTerminate
    // empties them on its own.
    makeTempContents();
    delegate.applicationWillTerminate();
    EXPECT_TRUE(tempFoldersGone());
}

TEST_F(Lifecycle, CallbacksOfAGoneDelegateDoNothing)
{
    // Copies of the callbacks that outlive the delegate and its services.
    std::function<void(bool)> stateChange;
    std::function<void(bool)> pauseChange;
    std::function<void(const QString&)> tick;
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        const RecordingController& recording = delegate.services().recording();
        stateChange = recording.onStateChange;
        pauseChange = recording.onPauseChange;
        tick = recording.onTick;
        ASSERT_TRUE(stateChange && pauseChange && tick) << "a running delegate listens to the recording";
    }
    // The controller went with the delegate's services; a copy kept elsewhere finds the delegate
    // gone and leaves everything as it was.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    // Only output produced by the calls below should be counted.
    log.lines.clear();
    stateChange(true);
    pauseChange(true);
    tick("0:01");
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

TEST_F(Lifecycle, ReopenRaisesAVisibleWindowElseOpensTheNewestItem)
{
    // Removing the history folder leaves no capture to reopen.
    QDir(HistoryStore::rootFolder()).removeRecursively();
    AppDelegate delegate;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    // A visible toast does not count as a window to reopen.
    Toast::show("not a window to reopen");
    log.lines.clear();
    EXPECT_FALSE(delegate.applicationShouldHandleReopen()); // empty history: a beep only

    // What the tray shows lives outside the window manager: not a window to bring forward.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.resize(22, 22);
    trayIcon.show();
    EXPECT_FALSE(delegate.applicationShouldHandleReopen());

    // An ordinary visible window is raised, and reopen reports that it was handled.
    QMainWindow editor;
    editor.show();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
}

TEST_F(Lifecycle, HandedOverFilesAreOpenedEachOnItsOwnInOrder)
{
    QDir(HistoryStore::rootFolder()).removeRecursively();
    test::TempDir files;
    const QString image = QString::fromStdString((files / "one.png").string());
    QImage pixels(8, 6, QImage::Format_RGB32);
    pixels.fill(Qt::green);
    ASSERT_TRUE(pixels.save(image));
    // The upper-case extension is still taken as a project, and its version 2 is answered as
    // coming from a newer version of the app.
    const QString newer = QString::fromStdString((files / "THREE.ZORV").string());
    QFile project(newer);
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write(R"({"imagePNG":"","meta":{"annotations":[],"createdAt":"2026-12-13T21:44:27Z","id":"x",)"
                  R"("pixelHeight":1,"pixelWidth":1,"scale":1},"version":2})");
    project.close();

    AppDelegate delegate;
    // Only the opening's lines count: the delegate's start logs that this session has no windows
    // to list.
    log.lines.clear();
    // The files are opened in the order given.
    delegate.openFiles({ image, newer });
    // Files are read in the background, one after another; wait until both have been taken in
    // (a minute: a sanitizer build on a busy machine reads slowly).
    ASSERT_TRUE(QTest::qWaitFor([] { return FileOpening::running() == 0; }, test::kPatience));
    // History writes finish asynchronously; the test waits for them before counting entries.
    HistoryStore::waitForPendingWrites();
    EXPECT_EQ(HistoryStore::entries().size(), 1u) << "the image is stored; the newer project adds nothing";
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    ASSERT_EQ(EditorWindowController::open().size(), 1u) << "the image opens in the editor";
    // The editor shows the capture that was just stored from the image.
    EXPECT_EQ(EditorWindowController::open().front()->capture().historyID, HistoryStore::entries().front().id);
    EditorWindowController::open().front()->window()->close();
    // Flushes the closed editor's deferred deletion before the toast is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->message(), "That project was made by a newer version of Zorvik");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
