/*
 * Tests RecordingController by giving it fake back-end hooks: a recorder that writes its calls
 * into a shared RecorderLog, hot keys kept in a map, and a clock, free-space figure and save
 * folder the test can set, with toasts and events gathered into vectors. Each fixture test starts,
 * pauses, stops, abandons or recovers a recording. It then waits on the count of onSaved calls and
 * checks the delivered file, the project folder under RecordingProject::rootFolder(), and what
 * RecordingFiles::takeUnfinished() still finds. The plain TEST cases at the end call
 * RecordingControls and RecordingFiles directly, with no controller.
 */
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/recording/KeystrokeOverlay.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingLock.h"
#include "ZorvApp/recording/RecordingOverlays.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recording/RecordingSaver.h"
#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "core/recording/PointerLog.h"
#include "fakes/FakeGlobalInput.h"
#include "platform/engines/CameraEngine.h"
#include "platform/recording/CursorLogger.h"
#include "platform/recording/VideoProbe.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/app/FailingCalls.h"
#include "support/qt/LogLines.h"
#include "support/qt/QtPrinters.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Key = std::pair<std::int64_t, std::int64_t>; // key code, modifiers

// What the controller did to its recorder, shared so the test still sees it once the recorder
// has gone to be saved.
struct RecorderLog {
    // Each recorder call in the order the controller made it: "start", "pause", "resume", "stop"
    // or "cancel". hurry() isn't listed here; it only sets hurried.
    std::vector<std::string> calls;
    // Returned by start(). When set, the controller must treat the start as failed: the
    // capture_refused row expects no recording, one error toast, and no spool file or folder left.
    std::optional<RecordingError> startError;
    // Returned by stop() only after the file has been written, so a failing finish still leaves a
    // file for the controller to keep or deliver.
    std::optional<RecordingError> stopError;
    // The controller's onUnexpectedStop, copied at start() so a test can fire it later from any
    // thread, even after the recorder itself has been handed to the save. It stays empty until
    // start() runs.
    std::function<void(const RecordingError&)> unexpectedStop;
    // The controller's onOpenFailed, copied at start(). The engine-failed rows call it to report a
    // video engine that never loaded.
    std::function<void(const RecordingError&)> openFailed;
    // The spool file named in the request. makeRecorder sets it, stop() writes it and cancel()
    // removes it, so its existence tells the test which of those happened last.
    std::filesystem::path file;
    // When false, the recorder admits that our own windows would show in the video, and the
    // controller then shows no controls panel.
    bool leavesOutOwnWindows = true;
    // What the recorder says it kept and dropped, once stopped.
    std::optional<FrameTally> frames;
    // What stop leaves as the file: a real video when set.
    QByteArray video;
    // Stop waits, as an encoder far behind would, until hurried (a guard's while at most).
    bool holdStop = false;
    // Set before stop() starts waiting, so the test knows the finish is under way. It is atomic
    // because stop() runs off the test thread: the test polls it while stop() is blocked.
    std::atomic<bool> stopping = false;
    // Set by hurry(). A held stop() polls it and stops waiting as soon as it turns true.
    std::atomic<bool> hurried = false;
};

// Waits until `quit` says so, or a guard's while that only ends a hung test; whether the quit
// ended the wait.
bool heldUntil(const std::function<bool()>& quit)
{
    // The deadline is test::kPatience milliseconds from now, so a quit that never comes fails the
    // test instead of hanging it.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
    while (!quit() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Checked once more after the loop, so a quit that arrived just as the deadline passed still
    // counts. The result is false only when the guard ran out.
    return quit();
}

// Takes the place of a screen recorder and captures nothing. Every call and callback goes into the
// shared RecorderLog, which the fixture keeps after the controller has dropped this object.
class FakeRecorder final : public ScreenRecorder {
public:
    explicit FakeRecorder(std::shared_ptr<RecorderLog> log)
        : log_(std::move(log))
    {
    }
    std::string_view backendName() const override { return "fake"; }
    PixelSize videoSize() const override { return { 640, 480 }; }
    bool leavesOutOwnWindows() const override { return log_->leavesOutOwnWindows; }
    // Records the call, then copies both controller callbacks into the log before it returns the
    // configured startError. A failed start therefore still leaves the callbacks the controller
    // set.
    std::optional<RecordingError> start() override
    {
        log_->calls.push_back("start");
        log_->unexpectedStop = onUnexpectedStop;
        log_->openFailed = onOpenFailed;
        return log_->startError;
    }
    void pause() override { log_->calls.push_back("pause"); }
    void resume() override { log_->calls.push_back("resume"); }
    // Holds if holdStop is set, then writes the spool file and returns stopError. The delivered
    // file's content shows what was kept: "finished" for the plain text, or the exact bytes of a
    // real video.
    std::optional<RecordingError> stop() override
    {
        log_->calls.push_back("stop");
        // Waits at most a guard's while for hurry(). Without the guard, a controller that never
        // hurries would hang the test.
        if (log_->holdStop) {
            log_->stopping = true;
            heldUntil([this] { return log_->hurried.load(); });
        }
        // "finished" differs from the "recording" that makeRecorder wrote, so a delivered
        // "finished" proves that the controller waited for stop() before it moved the file.
        if (log_->video.isEmpty())
            std::ofstream(log_->file) << "finished";
        else
            std::ofstream(log_->file, std::ios::binary).write(log_->video.constData(), log_->video.size());
        return log_->stopError;
    }
    void hurry() override { log_->hurried = true; }
    // Removes the spool file the way a real cancel throws the capture away. The countdown and
    // failed-start tests check that neither the file nor its folder is left.
    void cancel() override
    {
        log_->calls.push_back("cancel");
        std::filesystem::remove(log_->file);
    }
    // An empty timeline; the pointer log and the project are built with no recorded gaps.
    RecordingTimeline timeline() const override { return {}; }
    // Nothing unless a test sets frames, so the dropped-frames warning only comes up where a row
    // asks for it.
    std::optional<FrameTally> frameTally() const override { return log_->frames; }

private:
    std::shared_ptr<RecorderLog> log_;
};

// A short real video: the duration and the thumbnail can be made of it, and recovery finds it
// plays.
void writeVideo(const QString& path)
{
    // Two seconds of a 320×240 test pattern at 30 frames a second, encoded as a plain MP4, so the
    // file has a real duration and picture.
    test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30 -t 2 -pix_fmt yuv420p "
                        "-c:v libx264 -preset ultrafast "
        + test::shellQuoted(path.toStdString()));
}

// A spool folder as a process that died left it: its lock went with it.
QString abandonedSpool()
{
    // newSpool returns the folder together with its lock. The lock lives in `made` and is released
    // when this function returns, so the folder is left unlocked, as a dead process would leave
    // it.
    Expected<RecordingFiles::Spool, QString> made = RecordingFiles::newSpool();
    EXPECT_TRUE(made);
    // On failure EXPECT_TRUE has already recorded the error, and the caller gets an empty path.
    return made ? made->folder : QString();
}

// The ASSERTs here only return from this helper. The calling test goes on, but the failure is
// still reported.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Each test gets a fresh controller whose back end is made of lambdas over the fields below. A
// test changes a field, or a hook through controller->backend(), to steer the next call.
class RecordingControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(saveFolder.isValid());
        // Starts with no projects and no spool folders, so counts taken with
        // RecordingProject::all() and takeUnfinished() see only this test's work.
        QDir(RecordingProject::rootFolder()).removeRecursively();
        // With no countdown, start() records at once. Tests that need counting set 3 themselves.
        Settings::setInt(SettingsKey::recordingCountdown, 0);
        // Turns off clipboard, quick access panel and sound, so a delivery ends in the toast
        // "Saved …" and touches nothing outside the test.
        for (const char* key : { SettingsKey::copyToClipboard, SettingsKey::showQuickAccess, SettingsKey::playSound })
            Settings::setBool(key, false);
        RecordingController::Backend backend;
        // Records the request and fails with makeError when that is set. Otherwise it writes
        // "recording" to the spool file, so the file exists from the start, and returns a
        // FakeRecorder sharing whatever recorderLog holds at that moment. Replacing recorderLog
        // between rows therefore gives the next recorder a fresh log.
        backend.makeRecorder =
            [this](const ScreenRecorderRequest& request) -> Expected<std::unique_ptr<ScreenRecorder>, RecordingError> {
            requests.push_back(request);
            if (makeError)
                return Unexpected(*makeError);
            recorderLog->file = request.file;
            std::ofstream(request.file) << "recording";
            return std::unique_ptr<ScreenRecorder>(std::make_unique<FakeRecorder>(recorderLog));
        };
        // Refuses every key while refuseKeys is set, as a system might. Otherwise it stores the
        // key code, modifiers and handler under an id that counts up from 1.
        backend.registerHotKey = [this](std::int64_t keyCode, std::int64_t modifiers,
                                     std::function<void()> handler) -> std::optional<std::uint32_t> {
            if (refuseKeys)
                return std::nullopt;
            keys[nextKey] = { { keyCode, modifiers }, std::move(handler) };
            return nextKey++;
        };
        // Erasing here lets keys.empty() show that the controller released every key it took.
        backend.unregisterHotKey = [this](std::uint32_t id) { keys.erase(id); };
        // The controller's clock is this field, so a test sets the elapsed time exactly instead of
        // sleeping.
        backend.now = [this] { return now; };
        // The base name "Recording" gives "Recording.mp4" first and "Recording 2.mp4" when that
        // name is taken.
        backend.saveTarget = [this] {
            return RecordingSaveTarget { saveTo.isEmpty() ? saveFolder.path() : saveTo, "Recording" };
        };
        backend.freeBytes = [this](const QString&) { return freeBytes; };
        backend.toast = [this](const QString& text, bool isError) { toasts.push_back({ text, isError }); };
        backend.screenCaptureGranted = [this] { return captureGranted; };
        backend.showPermissions = [this] { ++permissionWindows; };
        // A short step keeps the counting-down tests quick.
        backend.countdownStepMs = 40;
        controller = std::make_unique<RecordingController>(backend);
        // Events are kept as strings so a whole sequence compares in one EXPECT_EQ.
        controller->onStateChange = [this](bool recording) { events.push_back(recording ? "recording" : "stopped"); };
        controller->onPauseChange = [this](bool paused) { events.push_back(paused ? "paused" : "resumed"); };
        controller->onTick = [this](const QString& text) { events.push_back("tick " + text.toStdString()); };
        // Both a delivered file and a failed save count. A failed save leaves `saved` empty, so
        // waitForSave also ends for saves that didn't deliver.
        controller->onSaved = [this](const std::optional<QString>& file) {
            saved = file.value_or(QString());
            ++saves;
        };
    }

    void TearDown() override
    {
        // The controller goes first, so its save workers are done before the thumbnail pool is
        // drained and the folders it writes to are removed.
        controller.reset();
        // A thumbnail job still running could write into a project folder after it was removed.
        WorkerPools::current().thumbnails().waitForDone();
        // Sets the countdown to 3 instead of removing the key; the countdown tests set the same
        // value.
        Settings::setInt(SettingsKey::recordingCountdown, 3);
        for (const char* key : { SettingsKey::copyToClipboard, SettingsKey::showQuickAccess, SettingsKey::playSound,
                 SettingsKey::recordingFormat, SettingsKey::recordingShowsKeystrokes, SettingsKey::recordingWebcam,
                 SettingsKey::recordingSystemAudio, SettingsKey::recordingMicrophone })
            Settings::remove(key);
        QDir(RecordingProject::rootFolder()).removeRecursively();
    }

    // The program starts again with `backend`, finding what the last one left.
    void startAgain(const RecordingController::Backend& backend)
    {
        // The new controller is built before the old one is destroyed, so for a moment both exist.
        // This is how a test plays a second run of the program over the same folders.
        controller = std::make_unique<RecordingController>(backend);
        // Only onSaved is wired here. Events aren't collected after a restart, but toasts still
        // are, since they come from the back end.
        controller->onSaved = [this](const std::optional<QString>& file) {
            saved = file.value_or(QString());
            ++saves;
        };
    }

    // Records the screen for a moment and stops; the save is then under way.
    void recordAndStop(const RecordingTarget& target)
    {
        // If the start fails, the ASSERT returns only from this helper. The caller's waitForSave
        // then times out and fails too.
        controller->start(target);
        ASSERT_TRUE(controller->isRecording());
        controller->stop();
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; }

    // Presses the registered key with this combination; false when none is registered.
    bool press(std::int64_t modifiers)
    {
        // Scans in id order and presses the first key registered with the Escape code and these
        // modifiers.
        for (auto& [id, key] : keys)
            if (key.first == std::pair<std::int64_t, std::int64_t>(RecordingController::kEscapeKeyCode, modifiers)) {
                // The handler is copied before the call because it may unregister this key.
                // Erasing the map entry would destroy the function while it runs, and the loop
                // returns at once since the iterator may be gone.
                auto handler = key.second;
                handler();
                return true;
            }
        return false;
    }

    // `saves` grows across the whole test, so a test that saves several times passes the running
    // total: 2 for the second save, and so on.
    bool waitForSave(int count = 1)
    {
        return QTest::qWaitFor([&] { return saves >= count; }, test::kPatience);
    }

    RecordingTarget screenTarget() const { return RecordingTarget::display(QGuiApplication::primaryScreen()); }

    // A fresh temporary folder for each test; it serves as the save folder whenever saveTo is
    // empty.
    QTemporaryDir saveFolder;
    QString saveTo; // the save folder when set
    // 2^40 bytes, the figure the low-disk test restores to let a recording start.
    std::optional<std::int64_t> freeBytes = std::int64_t(1) << 40;
    // Shared with every recorder made from now on; tests replace it to begin a clean log.
    std::shared_ptr<RecorderLog> recorderLog = std::make_shared<RecorderLog>();
    std::vector<ScreenRecorderRequest> requests;
    std::optional<RecordingError> makeError;
    bool refuseKeys = false;
    bool captureGranted = true;
    int permissionWindows = 0;
    // Hot-key id → ((key code, modifiers), handler), as registerHotKey stored them.
    std::map<std::uint32_t, std::pair<std::pair<std::int64_t, std::int64_t>, std::function<void()>>> keys;
    std::uint32_t nextKey = 1;
    // The clock starts at 100 s, so the elapsed times below are differences from 100.
    double now = 100;
    std::vector<std::pair<QString, bool>> toasts;
    std::vector<std::string> events;
    QString saved;
    int saves = 0;
    std::unique_ptr<RecordingController> controller;
};

TEST_F(RecordingControllerTest, RecordsPausesResumesAndSavesIntoTheSaveFolder)
{
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_FALSE(controller->isStarting());
    // While recording, the stop combination is the Escape code with modifiers 0x1000. The
    // countdown tests expect modifiers 0 while counting.
    EXPECT_EQ(controller->escapeKey(), Key(53, 0x1000));
    ASSERT_NE(controller->controls(), nullptr);
    ASSERT_NE(controller->controls()->panel(), nullptr);
    EXPECT_TRUE(controller->controls()->panel()->isVisible());
    EXPECT_EQ(controller->outline(), nullptr); // a whole screen gets no outline

    // The file being recorded is spooled in a fresh private folder beside the recordings, not in
    // the temporary folder, so that saving it is a rename.
    ASSERT_EQ(requests.size(), 1u);
    // The recorder was asked to write into a file whose folder is the spool folder; that folder's
    // parent must be ".spool" under the recordings root.
    const QString temp = QString::fromStdString(requests[0].file.string());
    const QString spool = QFileInfo(temp).absolutePath();
    EXPECT_EQ(QFileInfo(spool).absolutePath(), QDir(RecordingProject::rootFolder()).filePath(".spool"));
    EXPECT_TRUE(temp.endsWith(".mp4"));
    // Both the .spool root and this recording's own folder must be owner-only, 0700. lstat looks
    // at the entry itself, so a link put in the folder's place would not pass for its target.
    for (const QString& folder : { QFileInfo(spool).absolutePath(), spool }) {
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
    struct stat spooled { };
    // The spooled file's inode is kept so that, after the save, the same inode in the project
    // proves the file was renamed rather than copied.
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &spooled), 0);
    EXPECT_EQ(requests[0].target.kind, StreamTarget::Kind::display);

    // Paused 7.2 s after the start at 100, so the ticker shows "0:07".
    now = 107.2;
    controller->togglePause();
    EXPECT_TRUE(controller->isPaused());
    EXPECT_EQ(controller->controls()->pauseButton()->toolTip(), "Resume recording");
    // The 52.8 s spent paused, from 107.2 to 160, must not count.
    now = 160; // the pause doesn't count
    controller->togglePause();
    EXPECT_EQ(controller->controls()->pauseButton()->toolTip(), "Pause recording");
    // 7.2 s before the pause plus 0.9 s after it makes 8.1 s, which shows as "0:08".
    now = 160.9;
    // The next tick of the timer, however late a busy machine runs it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->controls()->timeText() == "0:08"; }, test::kPatience))
        << controller->controls()->timeText().toStdString();

    // stop() tears down the controls, the outline and the keys at once; the save itself goes on in
    // the background.
    controller->stop();
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->controls(), nullptr);
    EXPECT_FALSE(controller->escapeKey());
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(waitForSave());

    EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "pause", "resume", "stop" }));
    // Only the first six events are fixed: a tick is sent at the start, at the pause and at the
    // resume, and a later timer tick may or may not come before "stopped".
    const std::vector<std::string> head(events.begin(), events.begin() + 6);
    EXPECT_EQ(
        head, (std::vector<std::string> { "recording", "tick 0:00", "paused", "tick 0:07", "resumed", "tick 0:07" }));
    EXPECT_EQ(events.back(), "stopped");
    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    // The spool file and its folder are gone after the save, because the folder itself became the
    // project.
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(spool));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "finished");
    // The project's video is the spooled file itself, renamed with its folder: nothing was copied.
    ASSERT_EQ(RecordingProject::all().size(), 1u);
    struct stat kept { };
    ASSERT_EQ(::stat(QFile::encodeName(RecordingProject::all()[0].file("raw.mp4")).constData(), &kept), 0);
    // Same device and same inode: raw.mp4 in the project is the very file the recorder wrote.
    EXPECT_EQ(kept.st_ino, spooled.st_ino);
    EXPECT_EQ(kept.st_dev, spooled.st_dev);
    // One toast when the save began and one when it ended, both not errors.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0], std::pair(QString("Saving\u2026"), false));
    EXPECT_EQ(toasts[1], std::pair(QString("Saved Recording.mp4"), false));

    // A second recording under the same name doesn't replace the first.
    controller->start(screenTarget());
    controller->stop();
    ASSERT_TRUE(waitForSave(2));
    EXPECT_EQ(saved, saveFolder.filePath("Recording 2.mp4"));
}

TEST_F(RecordingControllerTest, CountdownShowsEachNumberAndEscCancelsWithNothingWritten)
{
    Settings::setInt(SettingsKey::recordingCountdown, 3);
    controller->start(screenTarget());
    // Counting down counts as starting but not yet recording.
    EXPECT_TRUE(controller->isStarting());
    EXPECT_FALSE(controller->isRecording());
    ASSERT_NE(controller->countdown(), nullptr);
    EXPECT_EQ(controller->countdown()->shownText(), "3");
    // While counting, plain Escape with no modifiers cancels.
    EXPECT_EQ(controller->escapeKey(), Key(53, 0));
    // A second start while counting down does nothing.
    controller->start(screenTarget());
    EXPECT_EQ(requests.size(), 1u);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller->countdown() && controller->countdown()->shownText() == "2"; }, test::kPatience));
    // Pressed while "2" is showing, partway through the countdown.
    ASSERT_TRUE(press(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStarting(); }, test::kPatience));
    EXPECT_FALSE(controller->isRecording());
    // The recorder got only cancel(), never start(): nothing was captured.
    EXPECT_EQ(recorderLog->calls, std::vector<std::string> { "cancel" });
    EXPECT_FALSE(std::filesystem::exists(requests[0].file));
    // Both the spool file and the folder made for it are removed, so a cancelled countdown leaves
    // nothing for recovery to find.
    EXPECT_FALSE(std::filesystem::exists(requests[0].file.parent_path()));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(keys.empty());
}

TEST_F(RecordingControllerTest, CountdownRunsToItsEndThenControlEscStops)
{
    Settings::setInt(SettingsKey::recordingCountdown, 3);
    // An area with a fractional left edge, to show how the outline rounds it.
    controller->start(RecordingTarget::areaOf(QGuiApplication::primaryScreen(), Rect { 100.5, 50, 301, 200 }));
    ASSERT_NE(controller->outline(), nullptr);
    // The outline's edges lie 3 pixels beyond the area rounded outward. The left edge 100.5 gives
    // 100 - 3 = 97, the right edge 401.5 gives 402 + 3 = 405, a width of 308; the top 50 gives 47
    // and the bottom 250 gives 253, a height of 206.
    EXPECT_EQ(controller->outline()->geometry(), QRect(97, 47, 308, 206));
    EXPECT_EQ(requests[0].target.kind, StreamTarget::Kind::area);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isRecording(); }, test::kPatience));
    EXPECT_EQ(controller->countdown(), nullptr);
    // Once recording starts, the plain Escape key is given up: only the stop combination is still
    // registered.
    EXPECT_FALSE(press(0)); // plain Esc belongs to the recorded application again
    // The stop combination ends the recording at once, and the outline goes with it.
    ASSERT_TRUE(press(0x1000));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->outline(), nullptr);
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "stop" }));
}

// Every row starts a recording while a slow video engine load is held on a separate thread. The
// checks show that capture never waits for the load, and that a load finishing late, failing, or
// finishing after the controller is gone is handled.
TEST_F(RecordingControllerTest, TheVideoEngineLoadsBehindTheStartAndNothingWaitsForIt)
{
    // The engine loads on a worker of its own until the test lets it finish: the first recording
    // of a session. Nobody joins the controller to that worker.
    struct Engine {
        // The mutex guards released and thread; changed signals a change to either.
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int loads = 0;
        std::thread::id thread;
        std::thread worker;

        // Releases before joining. Otherwise a worker still waiting for release would keep join()
        // waiting forever.
        ~Engine()
        {
            release();
            if (worker.joinable())
                worker.join();
        }
        // Counts the loads asked for, then starts a worker. The worker notes its thread id, waits
        // until released, and reports the load as finished.
        void start(std::function<void()> loaded)
        {
            ++loads;
            worker = std::thread([this, loaded = std::move(loaded)] {
                {
                    std::unique_lock lock(mutex);
                    // Set under the lock and signalled, so loading() sees that the worker has
                    // begun.
                    thread = std::this_thread::get_id();
                    changed.notify_all();
                    changed.wait(lock, [this] { return released; });
                }
                // Called after the lock is let go, so a callback that calls back into this Engine,
                // or is slow, can't hold up release().
                loaded();
            });
        }
        void release()
        {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        // True once the worker has begun, waiting up to test::kPatience milliseconds; false if the
        // load was never asked for.
        bool loading()
        {
            std::unique_lock lock(mutex);
            return changed.wait_for(
                lock, std::chrono::milliseconds(test::kPatience), [this] { return thread != std::thread::id(); });
        }
    };
    enum class End { loaded, stoppedWhileLoading, engineFailed, controllerGone };
    struct Row {
        const char* name;
        int countdown;
        bool releasedBeforeTheCountdownEnds;
        bool failMaking;
        End end = End::loaded;
    };
    // Each row chooses the countdown length, whether the engine is let go while still counting,
    // whether making the recorder fails, and how the row ends.
    const Row rows[] = {
        { "loaded_while_counting", 3, true, false },
        { "loaded_after_the_countdown", 3, false, false },
        { "recorder_not_made", 3, true, true },
        { "no_countdown", 0, false, false },
        { "no_countdown_recorder_not_made", 0, false, true },
        { "no_countdown_stopped_while_loading", 0, false, false, End::stoppedWhileLoading },
        { "no_countdown_engine_failed", 0, false, false, End::engineFailed },
        { "countdown_over_engine_failed", 3, false, false, End::engineFailed },
        { "quit_while_loading", 0, false, false, End::controllerGone },
        { "quit_while_counting", 3, false, false, End::controllerGone },
    };
    // A copy of the fixture's hooks, so each row's controller gets them plus its own
    // prepareRecorder.
    const RecordingController::Backend fakes = controller->backend();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setInt(SettingsKey::recordingCountdown, row.countdown);
        // A new engine for each row, so loads counts only this row's requests.
        auto engine = std::make_unique<Engine>();
        toasts.clear();
        requests.clear();
        events.clear();
        saves = 0;
        // A fresh log and cleared collections keep one row's calls and toasts out of the next
        // row's checks.
        recorderLog = std::make_shared<RecorderLog>();
        makeError = row.failMaking ? std::optional(RecordingError::captureFailed("no display")) : std::nullopt;
        RecordingController::Backend backend = fakes;
        // Captures the unique_ptr by reference, so the hook reaches whichever Engine the row holds
        // at call time.
        backend.prepareRecorder = [&engine](std::function<void()> loaded) { engine->start(std::move(loaded)); };
        controller = std::make_unique<RecordingController>(backend);
        controller->onStateChange = [this](bool recording) { events.push_back(recording ? "recording" : "stopped"); };
        controller->onSaved = [this](const std::optional<QString>&) { ++saves; };

        controller->start(screenTarget());
        // A failed start with no countdown never asks for the engine. prepare() starts the load by
        // hand, so the checks that follow apply to this row too.
        if (row.countdown == 0 && row.failMaking) {
            // Nothing captures: the engine isn't asked for.
            controller->prepare();
        }
        ASSERT_TRUE(engine->loading()) << "the engine loads behind the start";
        // The load runs on the engine's own worker, not on the thread that called start().
        EXPECT_NE(engine->thread, std::this_thread::get_id());
        if (row.countdown > 0) {
            EXPECT_TRUE(requests.empty()) << "while counting, the recorder is made once its engine is in";
            EXPECT_FALSE(controller->isRecording());
            EXPECT_TRUE(controller->isStarting());
            ASSERT_NE(controller->countdown(), nullptr) << "the countdown doesn't wait for the engine";
            EXPECT_EQ(controller->countdown()->shownText(), "3");
            EXPECT_EQ(controller->escapeKey(), Key(53, 0));
        } else {
            EXPECT_EQ(controller->countdown(), nullptr);
        }
        // The controller is destroyed while the engine still holds. If it was recording, its
        // recorder must have been started and then cancelled.
        if (row.end == End::controllerGone) {
            // Quitting while the engine loads: the controller goes at once, and the load's late
            // answer reaches nothing.
            const bool recording = controller->isRecording();
            controller.reset();
            if (recording) {
                EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "cancel" }));
            }
            // Lets the held load finish after the controller is gone; the engine's destructor
            // joins the worker.
            engine->release();
            engine.reset();
            // Gives any queued call from the late load time to arrive. No more than one recorder
            // request may exist afterwards.
            QTest::qWait(50);
            EXPECT_LE(requests.size(), 1u);
            continue;
        }
        // In rows where the engine is still held, the countdown is left to end on its own.
        if (row.countdown > 0 && !row.releasedBeforeTheCountdownEnds) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller->countdown() == nullptr; }, test::kPatience));
        }
        // Whenever the engine is still held here, capture has already begun: one recorder, started
        // and logged, with the stop combination registered.
        if (!row.releasedBeforeTheCountdownEnds && !row.failMaking) {
            // Capture begins at the key (or as the countdown ends) without waiting for the engine.
            EXPECT_TRUE(controller->isRecording());
            EXPECT_FALSE(controller->isStarting());
            EXPECT_EQ(requests.size(), 1u);
            EXPECT_EQ(recorderLog->calls, std::vector<std::string> { "start" });
            EXPECT_EQ(controller->escapeKey(), Key(53, 0x1000));
            EXPECT_EQ(events, std::vector<std::string> { "recording" });
        }
        // The recording is stopped before the engine ever loads, and it is saved the usual way.
        if (row.end == End::stoppedWhileLoading) {
            // Stopped before the engine is in: saved as any other (the recorder waits for it).
            ASSERT_TRUE(press(0x1000));
            ASSERT_TRUE(waitForSave());
            EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "stop" }));
            engine->release();
            controller.reset();
            continue;
        }
        // The recorder reports a load that failed after capture began. The controller must cancel,
        // remove the spool folder, send "stopped", and show the same toast as a failed start.
        if (row.end == End::engineFailed) {
            // The engine didn't load: nothing of the recording is kept, and the start fails as it
            // would have, had the engine failed before it.
            ASSERT_TRUE(recorderLog->openFailed);
            recorderLog->openFailed(RecordingError::writeFailed("the video engine couldn't be loaded (gone)"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, test::kPatience));
            EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "cancel" }));
            EXPECT_EQ(events, (std::vector<std::string> { "recording", "stopped" }));
            EXPECT_EQ(toasts, (std::vector<std::pair<QString, bool>> { { "Couldn't start recording", true } }));
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_FALSE(std::filesystem::exists(requests[0].file.parent_path()));
            EXPECT_TRUE(keys.empty());
            EXPECT_EQ(saves, 0);
            EXPECT_EQ(controller->controls(), nullptr);
            engine->release();
            controller.reset();
            continue;
        }
        // The load finishes now. Rows that were counting down then make their recorder, or fail
        // to.
        engine->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStarting(); }, test::kPatience));
        ASSERT_EQ(requests.size(), 1u);
        if (row.failMaking) {
            EXPECT_FALSE(controller->isRecording());
            EXPECT_EQ(toasts, (std::vector<std::pair<QString, bool>> { { "Couldn't start recording", true } }));
            EXPECT_FALSE(std::filesystem::exists(requests[0].file));
            EXPECT_TRUE(keys.empty());
        } else {
            EXPECT_TRUE(controller->isRecording());
            EXPECT_EQ(recorderLog->calls, std::vector<std::string> { "start" });
            EXPECT_EQ(controller->escapeKey(), Key(53, 0x1000));
        }
        // Loaded once for every later recording.
        controller->prepare();
        EXPECT_EQ(engine->loads, 1);
        // The controller goes first; the row's engine is destroyed when this pass of the loop
        // ends, and its destructor joins the worker.
        controller.reset();
    }
}

TEST_F(RecordingControllerTest, CallsThatDontApplyDoNothing)
{
    // With nothing recording, stop() and togglePause() send no events and make no recorder.
    controller->stop();
    controller->togglePause();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(requests.empty());

    // Without the keys the recording still runs and stops from the controls.
    refuseKeys = true;
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    // No key could be taken, so no escape key is reported, yet the recording runs.
    EXPECT_FALSE(controller->escapeKey());
    // A second start while recording makes no second recorder.
    controller->start(screenTarget());
    EXPECT_EQ(requests.size(), 1u);
    // The panel's Stop button is then the only way to stop, and it works the same way.
    controller->controls()->stopButton()->click();
    EXPECT_FALSE(controller->isRecording());
    ASSERT_TRUE(waitForSave());
}

TEST_F(RecordingControllerTest, AFailedStartCleansUpAndTellsTheUser)
{
    // Each row sets how the start fails, and how many toasts and permission windows it should
    // cause.
    struct Row {
        const char* name;
        bool failMaking;
        bool granted;
        int toasts;
        int permissionWindows;
    };
    const Row rows[] = {
        { "recorder_not_made", true, true, 1, 0 },
        { "capture_refused", false, true, 1, 0 },
        { "no_permission", false, false, 0, 1 },
    };
    // Each row starts with cleared toasts, requests and permission-window count, and a fresh
    // recorder log.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        toasts.clear();
        permissionWindows = 0;
        requests.clear();
        recorderLog = std::make_shared<RecorderLog>();
        makeError = row.failMaking ? std::optional(RecordingError::captureFailed("no display")) : std::nullopt;
        // start() fails only in rows where the recorder could be made.
        recorderLog->startError = row.failMaking ? std::nullopt : std::optional(RecordingError::captureFailed("gone"));
        // With screen capture not granted, the user gets the permissions window instead of an
        // error toast.
        captureGranted = row.granted;
        controller->start(RecordingTarget::areaOf(QGuiApplication::primaryScreen(), Rect { 10, 10, 100, 100 }));
        EXPECT_FALSE(controller->isRecording());
        EXPECT_FALSE(controller->isStarting());
        EXPECT_EQ(controller->outline(), nullptr);
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(static_cast<int>(toasts.size()), row.toasts);
        if (!toasts.empty()) {
            EXPECT_EQ(toasts[0], std::pair(QString("Couldn't start recording"), true));
        }
        EXPECT_EQ(permissionWindows, row.permissionWindows);
        // One recorder request in every row, even without permission. Whatever was made for it is
        // gone again, file and folder both.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(requests[0].file));
        EXPECT_FALSE(std::filesystem::exists(requests[0].file.parent_path()));
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(RecordingControllerTest, AnUnexpectedStopSavesWhatWasRecordedAndAFailedFinishSaysWhy)
{
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    // The finish fails too, with the same error the unexpected stop reported.
    recorderLog->stopError = RecordingError::writeFailed("No space left on device");
    // From the recorder's own thread, as the real one reports it.
    std::thread([report = recorderLog->unexpectedStop] {
        report(RecordingError::writeFailed("No space left on device"));
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, test::kPatience));
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(events.back(), "stopped");
    ASSERT_EQ(toasts.size(), 2u);
    // The second toast gives the reason the video couldn't be written.
    EXPECT_EQ(toasts[1], std::pair(QString("Couldn't write the video: No space left on device"), true));
    // What was written may still play: it is kept where recordings go, not in the temporary folder.
    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    EXPECT_TRUE(QFileInfo::exists(saved));
    // The spool file was moved into the save instead of being deleted.
    EXPECT_FALSE(std::filesystem::exists(recorderLog->file));

    // A late report of that recording reaches nothing.
    recorderLog->unexpectedStop(RecordingError::noFrames());
    QTest::qWait(50);
    EXPECT_EQ(saves, 1);
}

TEST_F(RecordingControllerTest, ARecordingThatDroppedMuchIsDeliveredAndTheUserToldWhy)
{
    // %1 is filled with the dropped share, rounded, as the rows' percent values show.
    const QString warning = "The recording lost %1% of its frames: the computer was too busy";
    struct Row {
        const char* name;
        std::optional<FrameTally> frames;
        // The share the user is told of; nothing when nothing is said.
        std::optional<int> percent;
    };
    // FrameTally is {written, dropped}. 108 dropped of 109 gives 99%, and 21 of 51 gives 41%; both
    // are told. 3 of 300 (1%) and 25 of 100 (25%) stay silent, and so does an unknown tally.
    const Row rows[] = {
        { "one_frame_kept", FrameTally { 1, 108 }, 99 },
        { "a_busy_machine", FrameTally { 30, 21 }, 41 },
        { "a_few_dropped", FrameTally { 297, 3 }, std::nullopt },
        { "a_quarter_dropped", FrameTally { 75, 25 }, std::nullopt },
        { "not_known", std::nullopt, std::nullopt },
    };
    // A running total of saves across the rows, passed on to waitForSave.
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Captures only this row's log lines.
        test::LogLines log;
        toasts.clear();
        // A fresh log whose frames the next recorder reports when stopped.
        recorderLog = std::make_shared<RecorderLog>();
        recorderLog->frames = row.frames;
        recordAndStop(screenTarget());
        ASSERT_TRUE(waitForSave(++count));

        // What was kept is delivered all the same.
        ASSERT_FALSE(saved.isEmpty());
        EXPECT_TRUE(QFileInfo(saved).isFile());
        std::vector<std::pair<QString, bool>> expected { { "Saving\u2026", false },
            { "Saved " + QFileInfo(saved).fileName(), false } };
        if (row.percent)
            expected.emplace_back(warning.arg(*row.percent), true);
        EXPECT_EQ(toasts, expected);
        const QString logged = log.lines.join('\n');
        // A log line appears exactly when a warning toast is shown.
        EXPECT_EQ(logged.contains("Zorvik: recording lost "), row.percent.has_value()) << logged.toStdString();
        // The log also gives the counts, for example "(108 of 109)".
        if (row.frames && row.percent) {
            EXPECT_TRUE(logged.contains(
                QString("Zorvik: recording lost %1% of its frames (%2 of %3): the computer was too busy")
                    .arg(QString::number(*row.percent), QString::number(row.frames->dropped),
                        QString::number(row.frames->written + row.frames->dropped))))
                << logged.toStdString();
        }
    }
}

TEST_F(RecordingControllerTest, OptionsComeFromTheSettingsAndGifRecordsNoSound)
{
    Settings::setInt(SettingsKey::recordingFPS, 60);
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    Settings::setString(SettingsKey::recordingFormat, "mp4");
    // Options are read from the settings each time they are asked for.
    RecordingOptions options = RecordingController::optionsFromSettings();
    EXPECT_EQ(options.fps, 60);
    EXPECT_TRUE(options.systemAudio);
    EXPECT_TRUE(options.microphone);
    // Choosing GIF turns both sound sources off, even though the settings still ask for them.
    Settings::setString(SettingsKey::recordingFormat, "gif");
    options = RecordingController::optionsFromSettings();
    EXPECT_FALSE(options.systemAudio);
    EXPECT_FALSE(options.microphone);
    // TearDown removes format, system audio and microphone but not frames per second, so the frame
    // rate is put back to 30 by hand.
    Settings::setString(SettingsKey::recordingFormat, "mp4");
    Settings::setInt(SettingsKey::recordingFPS, 30);
    Settings::setBool(SettingsKey::recordingSystemAudio, false);
    Settings::setBool(SettingsKey::recordingMicrophone, false);
}

TEST_F(RecordingControllerTest, SavingBuildsTheProjectWithThePointerLogAndDeliversTheFile)
{
    // A fake source of pointer position, clicks and pointer images, handed to the controller
    // through its input hook.
    auto input = std::make_shared<test::FakeGlobalInput>();
    input->setPosition(Point { 40, 30 });
    input->setImage(test::FakeGlobalInput::square(16, 200, 2));
    // Changed on the fixture's controller before start(), so this recording's pointer logger reads
    // the fake.
    controller->backend().input = [input] { return input; };
    test::LogLines log;

    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    ASSERT_NE(controller->cursorLogger(), nullptr);
    // Waits until the logger is watching and has sampled the position more than three times, so
    // the track has samples before the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->watching() && input->positionReads() > 3; }, test::kPatience));
    // One click during the recording.
    input->press(1);
    // A new pointer image, so the track holds two shapes and the project two images.
    input->setImage(test::FakeGlobalInput::square(24, 20, 5));
    // A few samples after the change, however long a busy machine takes to run the logger.
    const int reads = input->positionReads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->positionReads() > reads + 2; }, test::kPatience));
    controller->stop();
    EXPECT_EQ(controller->cursorLogger(), nullptr);
    ASSERT_TRUE(waitForSave());

    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    const RecordingProject& project = projects[0];
    EXPECT_TRUE(RecordingProject::isProjectName(QFileInfo(project.folder).fileName()));
    EXPECT_EQ(contents(project.file("raw.mp4")), "finished");
    const std::optional<RecordingProject::Info> info = project.info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fps, 30);
    // raw.mp4 holds the text "finished", so no duration can be read from it.
    EXPECT_FALSE(info->duration); // not a real video here
    const RecordingProject::Cursor cursor = project.loadCursor();
    EXPECT_FALSE(cursor.track.samples.empty());
    EXPECT_EQ(cursor.track.clicks.size(), 1u);
    EXPECT_EQ(cursor.track.shapes.size(), 2u);
    ASSERT_EQ(cursor.images.size(), 2u);
    // The first image was 16 pixels wide and is stored scaled by CursorLogger::kImageScale.
    EXPECT_EQ(cursor.images[0].width, 16 * CursorLogger::kImageScale);
    const auto edits = RecordingEdits::decode(contents(project.file("edits.json")).toStdString());
    ASSERT_TRUE(edits);
    // A new project starts with the plain style, and draws the pointer as the recording did.
    EXPECT_EQ(edits->style.background, RecordingStyle::plain().background);
    EXPECT_EQ(edits->style.cursor.show, info->showsCursor);
    EXPECT_FALSE(edits->zoomsEdited);

    // Without a renderer the plain video is delivered, and the project knows where it went.
    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    EXPECT_EQ(contents(saved), "finished");
    EXPECT_EQ(project.lastExport(), saved);
    // No render hook is set, so drawing the pointer fails and the plain video is delivered; the
    // log says so.
    EXPECT_TRUE(log.lines.join('\n').contains("couldn't draw the pointer, saving without it"));
    EXPECT_FALSE(std::filesystem::exists(recorderLog->file));
    EXPECT_TRUE(QDir(RecordingFiles::tempFolder()).isEmpty());
    // Saved, it is no longer a recording to finish.
    EXPECT_FALSE(QFileInfo::exists(project.file(RecordingFiles::kFactsFile)));
    EXPECT_FALSE(QFileInfo::exists(project.file(RecordingFiles::kPointerLog)));
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
}

TEST_F(RecordingControllerTest, ThePointerMapsFromDesktopPixelsAtEveryScale)
{
    // A 1920×1080 desktop at scale 1 and at scale 2 (960×540 points), and a window at scale 2.
    const PixelRect fullHD { 0, 0, 1920, 1080 };
    test::FakeGlobalInput input;
    input.setWindow(9, Rect { 200, 100, 800, 600 });
    struct Row {
        const char* name;
        StreamTarget stream;
        bool at1x;
        Point pointer;
        Point expected;
    };
    // Pointer positions are desktop pixels. At scale 2 with at1x, a 1920×1080 display is recorded
    // at half size: (1400, 780) → (700, 390). The area's origin (100, 50) is in points, so it is
    // doubled to (200, 100) and subtracted: (1200, 680). The window at (200, 100) gives (1000,
    // 700) → (800, 600).
    const Row rows[] = {
        { "display_scale_1", StreamTarget::display(fullHD, 1), false, { 1400, 780 }, { 1400, 780 } },
        { "display_scale_2", StreamTarget::display(fullHD, 2), false, { 1400, 780 }, { 1400, 780 } },
        { "display_scale_2_at_1x", StreamTarget::display(fullHD, 2), true, { 1400, 780 }, { 700, 390 } },
        { "area_scale_2", StreamTarget::areaOf(fullHD, 2, { 100, 50, 400, 300 }), false, { 1400, 780 }, { 1200, 680 } },
        { "window_scale_2", StreamTarget::windowOf(9, 2), false, { 1000, 700 }, { 800, 600 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only a window target needs the window's own rectangle; for displays and areas that
        // rectangle is left empty.
        const std::optional<StreamGeometry> geometry = streamGeometry(row.stream, row.at1x,
            row.stream.kind == StreamTarget::Kind::window ? std::optional(PixelRect { 200, 100, 800, 600 })
                                                          : std::nullopt);
        ASSERT_TRUE(geometry);
        // The mapping is built from the stream, the 1x choice, the input and the video size found
        // above.
        const CaptureMapping mapping
            = RecordingController::captureMapping(row.stream, row.at1x, input, geometry->video);
        EXPECT_EQ(mapping.videoPoint(row.pointer.x, row.pointer.y), row.expected);
    }

    // The whole path: a click at device pixel (1400, 780) on a scale-2 screen lands there in
    // cursor.json of a 1920×1080 video.
    CursorLogger logger(std::shared_ptr<GlobalInput>(&input, [](GlobalInput*) {}),
        RecordingController::captureMapping(StreamTarget::display(fullHD, 2), false, input, { 1920, 1080 }),
        std::nullopt);
    input.setPosition(Point { 1400, 780 });
    // start() returns no error on success.
    ASSERT_FALSE(logger.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.watching(); }, test::kPatience));
    input.press(1);
    // Waits on the logger's own record until the click arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logger.log().builder.clicks.empty(); }, test::kPatience));
    logger.stop();
    const CursorLogger::Log log = logger.log();
    ASSERT_EQ(log.builder.clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(log.builder.clicks[0].x, 1400);
    EXPECT_DOUBLE_EQ(log.builder.clicks[0].y, 780);
    // The mapping doesn't shrink the pointer at scale 2: its scale is 1.
    EXPECT_DOUBLE_EQ(log.mapping.scale(), 1); // the pointer's picture keeps its device size
}

TEST_F(RecordingControllerTest, PressesOnOurOwnControlsAreNotRecordingClicks)
{
    auto input = std::make_shared<test::FakeGlobalInput>();
    input->setPosition(Point { 5, 5 });
    controller->backend().input = [input] { return input; };
    // A minimized window of ours where the press lands is not on the screen: the press counts.
    QWidget minimized;
    minimized.setGeometry(0, 0, 300, 200);
    minimized.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return minimized.isVisible() && minimized.isMinimized(); }, test::kPatience));
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    ASSERT_NE(controller->controls(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->watching(); }, test::kPatience));

    // Pause, then Stop: both on our panel; then one press on the recorded screen.
    for (QAbstractButton* button : { controller->controls()->pauseButton(), controller->controls()->stopButton() }) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        input->setPosition(Point { double(centre.x()), double(centre.y()) });
        input->press(1);
    }
    // One press on the recorded screen, away from the panel.
    input->setPosition(Point { 5, 5 });
    input->press(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !controller->cursorLogger()->log().builder.clicks.empty(); }, test::kPatience));
    const CursorLogger::Log log = controller->cursorLogger()->log();
    ASSERT_EQ(log.builder.clicks.size(), 1u);
    // The expected point goes through the same mapping the logger used.
    const Point expected = log.mapping.videoPoint(5, 5);
    EXPECT_DOUBLE_EQ(log.builder.clicks[0].x, expected.x);
    EXPECT_DOUBLE_EQ(log.builder.clicks[0].y, expected.y);
    controller->stop();
    ASSERT_TRUE(waitForSave());
}

TEST_F(RecordingControllerTest, TheRenderIsDeliveredAndAFailedOneFallsBackToThePlainVideo)
{
    struct Row {
        const char* name;
        bool fails;
        const char* delivered;
    };
    // A render that succeeds is delivered. One that fails, even after writing a file, gives way to
    // the plain video "finished".
    const Row rows[] = { { "rendered", false, "rendered" }, { "render_failed", true, "finished" } };
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<QString> targets;
        // Each row's hook keeps the targets it was given, checks that cursor.json was already
        // written to the project, and writes "rendered".
        controller->backend().render
            = [&](const RecordingProject& project, const RecordingEdits&, const QString& target,
                  const std::atomic<bool>&) -> std::optional<RecordingError> {
            targets.push_back(target);
            EXPECT_TRUE(QFileInfo(project.file("cursor.json")).isFile());
            writeFile(std::filesystem::path(target.toStdString()), "rendered");
            return row.fails ? std::optional(RecordingError::writeFailed("no pointer")) : std::nullopt;
        };
        recordAndStop(screenTarget());
        ASSERT_TRUE(waitForSave(++count));
        ASSERT_EQ(targets.size(), 1u);
        // The render is made beside the video, then moves to the save folder.
        const QFileInfo besideTheVideo(QFileInfo(targets[0]).absolutePath());
        EXPECT_EQ(besideTheVideo.absolutePath(), RecordingProject::rootFolder());
        EXPECT_TRUE(RecordingProject::isProjectName(besideTheVideo.fileName()));
        EXPECT_EQ(contents(saved), row.delivered);
        // Nothing is left at the render target, whether it was moved or thrown away.
        EXPECT_FALSE(QFileInfo::exists(targets[0]));
    }
}

TEST_F(RecordingControllerTest, DeliveryCopiesPlaysAndShowsTheCornerPanelAsTheSettingsSay)
{
    int sounds = 0;
    std::vector<QString> panels;
    // Both hooks count what they are asked to do; quick access also checks that the project knows
    // its last export.
    controller->backend().playSound = [&] { ++sounds; };
    controller->backend().showQuickAccess = [&](const QString& file, const RecordingProject& project) {
        EXPECT_EQ(project.lastExport(), file);
        panels.push_back(file);
    };
    Settings::setBool(SettingsKey::copyToClipboard, true);
    Settings::setBool(SettingsKey::playSound, true);
    Settings::setBool(SettingsKey::showQuickAccess, true);
    // Cleared first, so a URL found afterwards can only come from this delivery.
    QGuiApplication::clipboard()->clear();
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl> { QUrl::fromLocalFile(saved) });
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(panels, std::vector<QString> { saved });
    // With the panel shown, the "Saved …" toast is left out, leaving only "Saving…".
    ASSERT_EQ(toasts.size(), 1u); // the panel instead of "Saved …"

    for (const char* key : { SettingsKey::copyToClipboard, SettingsKey::playSound, SettingsKey::showQuickAccess })
        Settings::setBool(key, false);
    QGuiApplication::clipboard()->clear();
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave(2));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // With copying off, the clipboard holds no URL, or nothing at all.
    EXPECT_TRUE(!data || !data->hasUrls());
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(panels.size(), 1u);
    EXPECT_EQ(toasts.back(), std::pair(QString("Saved Recording 2.mp4"), false));
}

TEST_F(RecordingControllerTest, GifOutputIsRenderedOrConvertedAndAFailedGifSaysSo)
{
    Settings::setString(SettingsKey::recordingFormat, "gif");
    struct Row {
        const char* name;
        bool renderWorks;
        bool convertWorks;
        std::optional<QString> delivered;
        QString toast;
    };
    // A render is tried first and converting the video second. When both fail nothing is
    // delivered, and the toast promises a retry.
    const Row rows[] = {
        { "rendered", true, false, "rendered gif", "Saved Recording.gif" },
        { "converted", false, true, "converted gif", "Saved Recording.gif" },
        { "neither", false, false, std::nullopt, "Couldn't make the GIF. It will be tried again at the next start" },
    };
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The save folder is emptied each row, so every GIF that is delivered is named
        // "Recording.gif".
        toasts.clear();
        QDir(saveFolder.path()).removeRecursively();
        controller->backend().renderGIF = [&](const RecordingProject&, const RecordingEdits&, const QString& target,
                                              const std::atomic<bool>&) -> std::optional<RecordingError> {
            // A failed render still leaves "partial", so the row can check that no partial file is
            // delivered.
            writeFile(std::filesystem::path(target.toStdString()), row.renderWorks ? "rendered gif" : "partial");
            return row.renderWorks ? std::nullopt : std::optional(RecordingError::writeFailed("no pointer"));
        };
        controller->backend().makeGIF = [&](const std::filesystem::path& video,
                                            const std::filesystem::path& gif) -> std::optional<RecordingError> {
            // The conversion fallback is given the project's raw.mp4.
            EXPECT_EQ(video.filename(), "raw.mp4");
            writeFile(gif, row.convertWorks ? "converted gif" : "partial");
            return row.convertWorks ? std::nullopt : std::optional(RecordingError::noFrames());
        };
        recordAndStop(screenTarget());
        ASSERT_TRUE(waitForSave(++count));
        ASSERT_EQ(toasts.size(), 2u);
        EXPECT_EQ(toasts[0], std::pair(QString("Making GIF\u2026"), false));
        EXPECT_EQ(toasts[1].first, row.toast);
        if (row.delivered) {
            EXPECT_EQ(saved, saveFolder.filePath("Recording.gif"));
            EXPECT_EQ(contents(saved), *row.delivered);
        } else {
            EXPECT_TRUE(saved.isEmpty());
            // The partial file from the failed render and conversion doesn't reach the save
            // folder.
            EXPECT_FALSE(QFileInfo::exists(saveFolder.filePath("Recording.gif"))); // no partial file
            // The failed GIF's project and its video stay, for the retry the toast promised.
            EXPECT_TRUE(QFileInfo::exists(RecordingProject::all().front().file("raw.mp4"))); // the video stays
        }
    }

    // As the failed one's toast said, the next start makes its GIF, once.
    controller->backend().renderGIF = [&](const RecordingProject&, const RecordingEdits&, const QString& target,
                                          const std::atomic<bool>&) -> std::optional<RecordingError> {
        writeFile(std::filesystem::path(target.toStdString()), "rendered at the next start");
        return std::nullopt;
    };
    startAgain(controller->backend());
    controller->recoverLeftovers();
    // Blocks until recovery's saves are done; waitForSave then also sees the queued onSaved.
    controller->waitForSaves();
    ASSERT_TRUE(waitForSave(++count));
    EXPECT_EQ(saved, saveFolder.filePath("Recording.gif"));
    EXPECT_EQ(contents(saved), "rendered at the next start");
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
}

TEST_F(RecordingControllerTest, ARecordingDoesntStartWhereItCouldntBeKept)
{
    // The recording is spooled where recordings are kept: a data folder that can't take it
    // refuses the start rather than a finished recording. Earlier tests of this process share the
    // temporary folder, so what this start leaves there is judged on its own.
    QDir(RecordingFiles::tempFolder()).removeRecursively();
    QDir().mkpath(QFileInfo(RecordingProject::rootFolder()).path());
    // A plain file where the recordings folder should be means no spool folder can be made.
    writeFile(std::filesystem::path(RecordingProject::rootFolder().toStdString()), "a file in the way");
    controller->start(screenTarget());
    // Removed again so TearDown and later tests can make the folder.
    QFile::remove(RecordingProject::rootFolder());
    EXPECT_FALSE(controller->isRecording());
    // The start was refused before any recorder was asked for.
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], std::pair(QString("Couldn't start recording"), true));
    EXPECT_FALSE(QFileInfo::exists(RecordingFiles::tempFolder()));
}

TEST_F(RecordingControllerTest, AVideoWithNowhereToGoStaysWhereItIsAndTheNextStartMakesItAProject)
{
    // The disk filled up, and the save folder refuses the video too.
    const QString blocked = saveFolder.filePath("blocked");
    writeFile(std::filesystem::path(blocked.toStdString()), "a file in the way");
    // A save folder under that file can't be made, so neither the project nor the save folder can
    // take the video.
    saveTo = blocked + "/Recordings";
    recorderLog->stopError = RecordingError::writeFailed("No space left on device");
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave());
    const QString spool = QString::fromStdString(recorderLog->file.string());
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1],
        std::pair("Couldn't write the video: No space left on device; the video was kept in " + spool, true));
    EXPECT_EQ(contents(spool), "finished");

    // Quitting leaves it for the next start, which makes it a recording of its own. What the
    // real recorder had written by then plays.
    RecordingFiles::removeTempFiles();
    EXPECT_EQ(contents(spool), "finished");
    // Swapped for a real video, so recovery finds a recording that plays and can read its
    // duration.
    writeVideo(spool);
    const QByteArray video = contents(spool);
    // The spool folder is the one item found. The returned value is a temporary dropped at the end
    // of this statement, so recoverLeftovers can take the folder again.
    EXPECT_EQ(RecordingFiles::takeUnfinished().spools, QStringList { QFileInfo(spool).absolutePath() });
    // With saveTo cleared the test folder is used again, and it has room.
    saveTo.clear();
    controller->recoverLeftovers();
    controller->waitForSaves();
    EXPECT_FALSE(QFileInfo::exists(spool));
    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(contents(projects[0].file("raw.mp4")), video);
    EXPECT_TRUE(projects[0].info().has_value());
    EXPECT_EQ(contents(saveFolder.filePath("Recording.mp4")), video);
}

TEST_F(RecordingControllerTest, LeftoverSpoolFilesBecomeProjectsOrFilesAndAreNeverDeleted)
{
    ASSERT_TRUE(RecordingFiles::ensurePrivateFolder(RecordingFiles::tempFolder()));
    const QDir temp(RecordingFiles::tempFolder());
    const QString first = RecordingFiles::newSpoolFile(temp.path());
    const QString second = RecordingFiles::newSpoolFile(temp.path());
    writeVideo(first);
    writeVideo(second);
    // Contents are compared as base64 strings, sorted, because the delivered names needn't follow
    // the spool files' order.
    QStringList videos { QString::fromLatin1(contents(first).toBase64()),
        QString::fromLatin1(contents(second).toBase64()) };
    videos.sort();
    // A render file left in the temporary folder, which removeTempFiles should delete.
    writeFile(temp.filePath("render.mp4").toStdString(), "a render cut short");
    RecordingFiles::removeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("render.mp4")));
    // Only the two spool files survived the clean.
    ASSERT_EQ(RecordingFiles::leftoverSpoolFiles().size(), 2);

    // With no room for projects they go to the save folder instead.
    QDir().mkpath(QFileInfo(RecordingProject::rootFolder()).path());
    // The recordings root is blocked by a file, so no project can be made and each video goes
    // straight to the save folder.
    writeFile(std::filesystem::path(RecordingProject::rootFolder().toStdString()), "a file in the way");
    controller->recoverLeftovers();
    controller->waitForSaves();
    // The blocking file goes, so the rest of the test and TearDown work on a normal folder.
    QFile::remove(RecordingProject::rootFolder());
    EXPECT_TRUE(RecordingFiles::leftoverSpoolFiles().isEmpty());
    QStringList kept;
    for (const QString& name : QDir(saveFolder.path()).entryList(QDir::Files, QDir::Name))
        kept.push_back(QString::fromLatin1(contents(saveFolder.filePath(name)).toBase64()));
    kept.sort();
    EXPECT_EQ(kept, videos);
    // With the spool files delivered, the temporary folder can now be removed completely.
    RecordingFiles::removeTempFiles();
    EXPECT_FALSE(QFileInfo::exists(RecordingFiles::tempFolder()));
}

TEST_F(RecordingControllerTest, ARecordingCutShortIsFinishedAtTheNextStartAsAStopWouldHave)
{
    auto input = std::make_shared<test::FakeGlobalInput>();
    input->setPosition(Point { 40, 30 });
    input->setImage(test::FakeGlobalInput::square(16, 200, 2));
    controller->backend().input = [input] { return input; };
    std::vector<std::filesystem::path> mixed;
    // Counts mixes instead of doing them.
    controller->backend().mixDown
        = [&](const std::filesystem::path& file, const std::atomic<bool>&) -> std::optional<RecordingError> {
        mixed.push_back(file);
        return std::nullopt;
    };
    // The settings when the recording starts: 60 frames a second with both sound sources, so the
    // sound has to be mixed.
    Settings::setInt(SettingsKey::recordingFPS, 60);
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->watching() && input->positionReads() > 3; }, test::kPatience));
    input->press(1);

    // The pointer log reaches the disk while the recording runs.
    const QString spool = QString::fromStdString(requests[0].file.parent_path().string());
    const QString logFile = QDir(spool).filePath(RecordingFiles::kPointerLog);
    // True once the pointer log on disk parses with a click, a timeline and one pointer image.
    const auto logged = [&] {
        const std::string text = contents(logFile).toStdString();
        const Expected<PointerLog::Contents, std::string> read = PointerLog::read(text);
        return read && !read->builder.clicks.empty() && read->timeline && read->images.size() == 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(logged, test::kPatience)) << contents(logFile).left(300).toStdString();

    // The process dies: its recorder never finishes the file, and nothing is saved. What the
    // crash leaves is the spooled video as far as it was written.
    Settings::setInt(SettingsKey::recordingFPS, 30);
    Settings::setBool(SettingsKey::recordingSystemAudio, false);
    recorderLog->calls.clear();
    // The back end is copied before the controller goes, so the next run gets the same fake hooks.
    RecordingController::Backend backend = controller->backend();
    // Destroyed while recording and with no stop, like a process dying: nothing is saved.
    controller.reset();
    // A real video in the spool folder, so recovery finds a duration and can make a thumbnail.
    writeVideo(QDir(spool).filePath("raw.mp4"));
    EXPECT_EQ(saves, 0);

    startAgain(backend);
    controller->recoverLeftovers();
    controller->waitForSaves();
    ASSERT_TRUE(waitForSave());
    // The thumbnail is made on the thumbnail pool, and it must be done before thumb.png is
    // checked.
    WorkerPools::current().thumbnails().waitForDone();

    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    EXPECT_EQ(toasts.back(), std::pair(QString("Recovered an unfinished recording as Recording.mp4"), false));
    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    const RecordingProject& project = projects[0];
    EXPECT_EQ(contents(saved), contents(project.file("raw.mp4")));
    EXPECT_EQ(project.lastExport(), saved);
    // Mixed as the recording was started: both sounds at 60 frames a second.
    EXPECT_EQ(mixed.size(), 1u);
    const std::optional<RecordingProject::Info> info = project.info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fps, 60);
    EXPECT_TRUE(info->duration);
    const RecordingProject::Cursor cursor = project.loadCursor();
    EXPECT_FALSE(cursor.track.samples.empty());
    EXPECT_EQ(cursor.track.clicks.size(), 1u);
    ASSERT_EQ(cursor.images.size(), 1u);
    EXPECT_EQ(cursor.images[0].width, 16 * CursorLogger::kImageScale);
    EXPECT_TRUE(QFileInfo(project.file("edits.json")).isFile());
    EXPECT_FALSE(QImage(project.file("thumb.png")).isNull());
    EXPECT_FALSE(QFileInfo::exists(project.file(RecordingFiles::kFactsFile)));
    EXPECT_FALSE(QFileInfo::exists(project.file(RecordingFiles::kPointerLog)));
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
}

TEST_F(RecordingControllerTest, AStoppedRecordingIsFinishedWhereverItsSaveWasCutShort)
{
    // What a save cut short leaves, step by step: the spool folder with the whole video, the
    // project it became before its facts were written, or the project with its pointer saved but
    // nothing delivered. The pointer log's last line was being written.
    CursorTrackBuilder builder;
    builder.addPosition(1.0, 10, 20);
    builder.addClick(1.5, 11, 21);
    const RecordingTimeline timeline { 1.0, {} };
    const std::string log = PointerLog::header() + PointerLog::timeline(timeline) + PointerLog::position(1.0, 10, 20)
        + PointerLog::click(1.5, 11, 21) + "[\"p\",1.6,1";
    enum class Left { spool, project, projectWithPointer };
    struct Row {
        const char* name;
        Left left;
    };
    // Set high enough that all three rows' projects are kept for the count at the end.
    Settings::setInt(SettingsKey::recordingHistoryLimit, 10); // all three are kept
    const Row rows[] = {
        { "video_in_the_spool", Left::spool },
        { "project_without_its_facts", Left::project },
        { "project_with_its_pointer_saved", Left::projectWithPointer },
    };
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Expected<RecordingFiles::Spool, QString> spool = RecordingFiles::newSpool();
        ASSERT_TRUE(spool);
        // Releasing the lock leaves the folder unlocked, as a dead process would.
        spool->lock.reset(); // what a process that died left: its lock went with it
        RecordingSaver::Job facts;
        facts.info.fps = 60;
        facts.info.showsCursor = true;
        // writeFacts returns an error only on failure.
        ASSERT_FALSE(RecordingSaver::writeFacts(spool->folder, facts));
        writeVideo(QDir(spool->folder).filePath("raw.mp4"));
        const QByteArray video = contents(QDir(spool->folder).filePath("raw.mp4"));
        // Every row except the last has a pointer log. In the last row the project's saved cursor
        // replaces it.
        if (row.left != Left::projectWithPointer)
            writeFile(QDir(spool->folder).filePath(RecordingFiles::kPointerLog).toStdString(), log.c_str());
        QString folder = spool->folder;
        if (row.left != Left::spool) {
            // Makes the spool folder a project, as the save does before writing the facts.
            const Expected<RecordingProject, QString> project = RecordingProject::adopt(spool->folder);
            ASSERT_TRUE(project) << project.error().toStdString();
            folder = project->folder;
            if (row.left == Left::projectWithPointer) {
                ASSERT_FALSE(project->save({ 60, true, true, {}, std::nullopt }, builder.build(timeline, 1), {}));
            }
        }
        // A recording that was saved is left alone. What start-up takes stays its own until
        // finished.
        {
            const RecordingFiles::Unfinished unfinished = RecordingFiles::takeUnfinished();
            // One item is found in each row: the other rows' recordings were saved already.
            EXPECT_EQ(unfinished.spools.size() + unfinished.projects.size(), 1);
        }

        controller->recoverLeftovers();
        controller->waitForSaves();
        ASSERT_TRUE(waitForSave(++count));
        // Three rows' projects pile up, so the one delivered now is found by its last export.
        std::optional<RecordingProject> found;
        for (const RecordingProject& each : RecordingProject::all())
            if (each.lastExport() == saved)
                found = each;
        ASSERT_TRUE(found);
        const RecordingProject project = *found;
        if (row.left != Left::spool) {
            // A project found at start-up is finished where it is, not moved into a new folder.
            EXPECT_EQ(project.folder, folder);
        }
        EXPECT_EQ(contents(saved), video);
        EXPECT_EQ(project.lastExport(), saved);
        const std::optional<RecordingProject::Info> info = project.info();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fps, 60);
        EXPECT_TRUE(QFileInfo(project.file("edits.json")).isFile());
        const RecordingProject::Cursor cursor = project.loadCursor();
        // One sample: the position at 1.0. The cut-off "p" entry at 1.6 adds nothing.
        EXPECT_EQ(cursor.track.samples.size(), 1u);
        EXPECT_EQ(cursor.track.clicks.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(project.file(RecordingFiles::kFactsFile)));
        EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
    }
    EXPECT_EQ(RecordingProject::all().size(), 3u);
    Settings::remove(SettingsKey::recordingHistoryLimit);
}

// A folder on another file system than the recordings', so that a file reaches it by copying
// rather than by a link; empty when there is none.
QString folderElsewhere()
{
    // The home folder stands for the recordings' file system; every candidate must sit on another
    // device.
    struct stat recordings { };
    if (::stat(QFile::encodeName(QDir::homePath()).constData(), &recordings) != 0)
        return {};
    // Taken only when it is on a different device and writable.
    for (const QString& candidate : { QStringLiteral("/dev/shm"), QDir::tempPath() }) {
        struct stat info { };
        if (::stat(QFile::encodeName(candidate).constData(), &info) == 0 && info.st_dev != recordings.st_dev
            && ::access(QFile::encodeName(candidate).constData(), W_OK) == 0)
            return candidate;
    }
    return {};
}

TEST_F(RecordingControllerTest, ASaveFolderWithoutRoomKeepsTheRecordingUntilTheNextStartDeliversIt)
{
    const QString elsewhere = folderElsewhere();
    if (elsewhere.isEmpty())
        GTEST_SKIP() << "no second file system to put the save folder on";
    QTemporaryDir full(elsewhere + "/zorv-full-XXXXXX");
    ASSERT_TRUE(full.isValid());
    saveTo = full.path();
    controller->backend().render = [](const RecordingProject&, const RecordingEdits&, const QString& target,
                                       const std::atomic<bool>&) -> std::optional<RecordingError> {
        std::ofstream(target.toStdString()) << "rendered";
        return std::nullopt;
    };
    test::LogLines log;
    {
        // While this object lives, writes into the save folder fail for want of room.
        const test::FullDisk saveFolderFull(0, full.path().toStdString());
        recordAndStop(screenTarget());
        ASSERT_TRUE(waitForSave());
    }
    // Nothing was delivered, and the toast promises a try at the next start.
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(toasts.back(),
        std::pair(
            QString("Couldn't save the recording: No space left on device. It will be saved at the next start"), true));
    // What failed is named, not the pointer drawing, which worked.
    const QString logged = log.lines.join('\n');
    EXPECT_TRUE(logged.contains("couldn't write the recording into " + full.path() + ": ")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("No space left on device")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("pointer")) << logged.toStdString();
    // Nothing was left in the save folder, hidden partial files included.
    EXPECT_TRUE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    // The project keeps its video, cursor and facts, so the next start finds it unfinished.
    for (const char* kept : { "raw.mp4", "cursor.json", RecordingFiles::kFactsFile })
        EXPECT_TRUE(QFileInfo(projects[0].file(kept)).isFile()) << kept;
    // The render made for the failed delivery was removed rather than kept.
    EXPECT_FALSE(QFileInfo::exists(projects[0].file("render.mp4")));

    // Room is made; the next start delivers it, and leaves nothing for the one after.
    startAgain(controller->backend());
    controller->recoverLeftovers();
    controller->waitForSaves();
    ASSERT_TRUE(waitForSave(2));
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
    EXPECT_EQ(saved, full.filePath("Recording.mp4"));
    EXPECT_EQ(contents(saved), "rendered");
    // Only the delivered file is in the save folder: no partial copy or hidden file remains.
    EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Recording.mp4" });
    EXPECT_EQ(projects[0].lastExport(), saved);
    EXPECT_FALSE(QFileInfo::exists(projects[0].file(RecordingFiles::kFactsFile)));
    EXPECT_EQ(RecordingProject::all().size(), 1u);
}

TEST_F(RecordingControllerTest, AnUnfinishedRecordingThatCantBeRecoveredIsNamedBeforeItGoes)
{
    QByteArray noise(2 * 1024 * 1024, '\0');
    // A fixed seed gives the same 2 MiB of noise on every run.
    std::mt19937 random(56);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    // A whole video written the plain way keeps its index at the end, which a cut loses.
    const QString whole = saveFolder.filePath("whole.mp4");
    writeVideo(whole);
    const QByteArray video = contents(whole);
    QFile::remove(whole);
    struct Row {
        const char* name;
        std::optional<QByteArray> video;
        QString why;
    };
    // No video at all, an empty file, noise, and a plain video cut in half each refuse with the
    // reason given in the row.
    const Row rows[] = {
        { "empty_video", QByteArray(), "its video is empty" },
        { "no_video", std::nullopt, "no video was written" },
        { "random_bytes", noise, "its video can't be read" },
        { "cut_short", video.left(video.size() / 2), "its video can't be read" },
    };
    int count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        toasts.clear();
        const QString spool = abandonedSpool();
        // A pointer log of repeated bytes, present in every row.
        writeBytes(QDir(spool).filePath(RecordingFiles::kPointerLog), QByteArray(52 * 1024, 'p'));
        if (row.video)
            writeBytes(QDir(spool).filePath("raw.mp4"), *row.video);
        test::LogLines log;
        controller->recoverLeftovers();
        controller->waitForSaves();
        ASSERT_TRUE(waitForSave(++count));
        // A refusal still counts as a save, with no file.
        EXPECT_TRUE(saved.isEmpty());
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_TRUE(toasts[0].first.startsWith("Couldn't recover an unfinished recording: " + row.why))
            << toasts[0].first.toStdString();
        EXPECT_TRUE(toasts[0].second);
        EXPECT_TRUE(
            log.lines.join('\n').contains("couldn't recover the unfinished recording " + spool + ": " + row.why))
            << log.lines.join('\n').toStdString();
        // Once the user has been told, the spool folder goes; nothing is left anywhere to try
        // again.
        EXPECT_FALSE(QFileInfo::exists(spool));
        EXPECT_TRUE(QDir(saveFolder.path()).isEmpty());
        EXPECT_TRUE(RecordingProject::all().empty());
    }
}

// A video as the recorder spools one, as bytes.
QByteArray fragmentedVideo(const QString& folder)
{
    // Written through the test helper, read into memory and removed, so only the bytes remain.
    const QString path = QDir(folder).filePath("fragmented.mp4");
    test::writeFragmentedVideo(path.toStdString());
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QFile::remove(path);
    return bytes;
}

std::string decodeErrors(const QString& file)
{
    return test::decodeErrors(file.toStdString());
}

TEST_F(RecordingControllerTest, ASpoolVideoCutByACrashIsDeliveredAsItsWholeFramesWithThePointer)
{
    // The real exporter draws the pointer, so the delivered frames can be checked for it.
    controller->backend().render
        = [](const RecordingProject& project, const RecordingEdits& edits, const QString& target,
              const std::atomic<bool>&) { return RecordingExporter::render(project, edits, target); };
    const QByteArray video = fragmentedVideo(saveFolder.path());
    // More than 64 KiB, so half of it still holds whole frames.
    ASSERT_GT(video.size(), 64 * 1024);
    const QString spool = abandonedSpool();
    RecordingSaver::Job facts;
    facts.info.fps = 30;
    facts.info.showsCursor = true;
    ASSERT_FALSE(RecordingSaver::writeFacts(spool, facts));
    // A red pointer resting at (100, 100) of the video all along.
    RgbaImage red = RgbaImage::blank(96, 96);
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) {
        red.pixels[i] = 255;
        red.pixels[i + 3] = 255;
    }
    // A timeline starting at 10 s, the red shape taken up at 10 s, and the pointer resting at
    // (100, 100) from 10 s to 13 s.
    const std::string log = PointerLog::header() + PointerLog::timeline({ 10.0, {} })
        + PointerLog::shape(0, { 24, 24, 0, 0 }, red) + PointerLog::shapeChange(10.0, 0)
        + PointerLog::position(10.0, 100, 100) + PointerLog::position(13.0, 100, 100);
    writeBytes(QDir(spool).filePath(RecordingFiles::kPointerLog), QByteArray::fromStdString(log));
    // Half of the fragmented video, cut off mid-frame as a crash would leave it.
    writeBytes(QDir(spool).filePath("raw.mp4"), video.left(video.size() / 2));
    // The cut must really damage the last frame, otherwise the test would prove nothing.
    ASSERT_FALSE(decodeErrors(QDir(spool).filePath("raw.mp4")).empty()) << "the cut damages a frame";

    test::LogLines logged;
    controller->recoverLeftovers();
    controller->waitForSaves();
    ASSERT_TRUE(waitForSave());
    WorkerPools::current().thumbnails().waitForDone();
    const QString lines = logged.lines.join('\n');
    ASSERT_EQ(saved, saveFolder.filePath("Recording.mp4")) << lines.toStdString();
    EXPECT_EQ(toasts.back(), std::pair(QString("Recovered an unfinished recording as Recording.mp4"), false));
    // The log says the video was damaged and that its first whole frames were kept.
    EXPECT_TRUE(lines.contains("was damaged at its end")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("kept its first")) << lines.toStdString();
    EXPECT_FALSE(lines.contains("couldn't draw the pointer")) << lines.toStdString();

    // The project keeps the whole frames, and the delivered file is their render: both play to
    // their end.
    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    const QString raw = projects[0].file("raw.mp4");
    EXPECT_EQ(decodeErrors(raw), "");
    EXPECT_EQ(decodeErrors(saved), "");
    const std::size_t kept = test::videoFrameTimes(raw.toStdString()).size();
    EXPECT_GT(kept, 30u);
    EXPECT_LT(kept, 120u);
    const std::size_t delivered = test::videoFrameTimes(saved.toStdString()).size();
    // The delivered render has within two frames as many as the kept video.
    EXPECT_GE(delivered + 2, kept);
    EXPECT_LE(delivered, kept + 2);
    const std::optional<RgbaImage> plain = VideoProbe::frame(raw.toStdString(), 1.0, { 640, 480 });
    const std::optional<RgbaImage> drawn = VideoProbe::frame(saved.toStdString(), 1.0, { 640, 480 });
    ASSERT_TRUE(plain && drawn);
    const auto at = [](const RgbaImage& image, int x, int y) {
        const std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * 4;
        return std::array<int, 3> { pixel[0], pixel[1], pixel[2] };
    };
    // (110, 110) lies under the pointer drawn at (100, 100): mostly red, with little green or
    // blue.
    const std::array<int, 3> pointer = at(*drawn, 110, 110);
    EXPECT_GT(pointer[0], 180);
    EXPECT_LT(pointer[1], 80);
    EXPECT_LT(pointer[2], 80);
    // The same pixel in the plain video differs, so the red came from the render.
    EXPECT_NE(at(*plain, 110, 110), pointer);
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
}

TEST_F(RecordingControllerTest, ASpoolVideoWithoutOneWholeFrameIsRefusedEveryTime)
{
    const QByteArray video = fragmentedVideo(saveFolder.path());
    const QString spool = abandonedSpool();
    const QString file = QDir(spool).filePath("raw.mp4");
    writeBytes(file, video);
    // The first frame ends after byte 4096, so a 4096-byte stub holds no whole frame.
    const long long firstEnd = test::firstVideoPacketEnd(file.toStdString());
    ASSERT_GT(firstEnd, 4096) << "the stub ends inside the first frame";
    writeBytes(file, video.left(4096));

    // Started twice: refused the first time, and nothing is left for the second to deliver.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        toasts.clear();
        // The second start is a new controller over the same folders; `saves` is carried over from
        // the first.
        if (start == 2)
            startAgain(controller->backend());
        controller->recoverLeftovers();
        controller->waitForSaves();
        if (start == 1) {
            ASSERT_TRUE(waitForSave());
        }
        // Runs queued events, so a late onSaved would show in the count.
        QTest::qWait(0);
        // One save in total: the refusal at the first start, and nothing at the second.
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_TRUE(QDir(saveFolder.path()).isEmpty());
        EXPECT_TRUE(RecordingProject::all().empty());
        EXPECT_FALSE(QFileInfo::exists(spool));
        if (start == 1) {
            EXPECT_EQ(toasts,
                (std::vector<std::pair<QString, bool>> {
                    { QString("Couldn't recover an unfinished recording: its video holds no picture"), true } }));
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(RecordingControllerTest, QuittingStopsTheRenderAndTheNextStartDeliversTheRecordingOnce)
{
    std::atomic<bool> rendering = false;
    // Writes "partial", then waits for up to 600 × 100 ms = 60 s unless cancelled, and removes its
    // target either way.
    controller->backend().render = [&](const RecordingProject&, const RecordingEdits&, const QString& target,
                                       const std::atomic<bool>& cancelled) -> std::optional<RecordingError> {
        std::ofstream(target.toStdString()) << "partial";
        rendering = true;
        // As long as a long recording takes, unless told to stop.
        for (int waited = 0; waited < 600 && !cancelled; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::filesystem::remove(target.toStdString());
        return cancelled ? std::optional(RecordingError::cancelled()) : std::nullopt;
    };
    recordAndStop(screenTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendering.load(); }, test::kPatience));
    // The quit: the running render must notice the cancel and end.
    controller->abandonSaves();
    QTest::qWait(0);
    // An abandoned save reports nothing, not even a failure.
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], std::pair(QString("Saving\u2026"), false));
    const std::vector<RecordingProject> projects = RecordingProject::all();
    ASSERT_EQ(projects.size(), 1u);
    // Video, cursor and facts stay in the project, so the next start takes it as unfinished.
    for (const char* kept : { "raw.mp4", "cursor.json", RecordingFiles::kFactsFile })
        EXPECT_TRUE(QFileInfo(projects[0].file(kept)).isFile()) << kept;
    EXPECT_TRUE(QDir(saveFolder.path()).isEmpty());

    RecordingController::Backend backend = controller->backend();
    backend.render = [](const RecordingProject&, const RecordingEdits&, const QString& target,
                         const std::atomic<bool>&) -> std::optional<RecordingError> {
        std::ofstream(target.toStdString()) << "rendered";
        return std::nullopt;
    };
    startAgain(backend);
    controller->recoverLeftovers();
    controller->waitForSaves();
    // saves was still 0, so 1 here means exactly one delivery.
    ASSERT_TRUE(waitForSave(1));
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
    EXPECT_EQ(QDir(saveFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Recording.mp4" });
    EXPECT_EQ(contents(saved), "rendered");
}

TEST_F(RecordingControllerTest, AQuitAtAnyStageOfASaveGivesWayAndTheNextStartDeliversItOnce)
{
    // What a save does once stopped, each stage held as a machine loaded far beyond its
    // processors holds it, until the quit.
    const QString take = saveFolder.filePath("take.mp4");
    writeVideo(take);
    const QByteArray video = contents(take);
    QFile::remove(take);
    ASSERT_FALSE(video.isEmpty());
    // Both sound sources, so the save has a mix stage to hold.
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    const auto instantMix = [](const std::filesystem::path&,
                                const std::atomic<bool>&) -> std::optional<RecordingError> { return std::nullopt; };
    const auto instantRender = [](const RecordingProject&, const RecordingEdits&, const QString& target,
                                   const std::atomic<bool>&) -> std::optional<RecordingError> {
        std::ofstream(target.toStdString()) << "rendered";
        return std::nullopt;
    };
    // The fixture's hooks, used as the base for every row's two controllers.
    const RecordingController::Backend base = controller->backend();
    enum class Stage { stop, mix, render };
    struct Row {
        const char* name;
        Stage stage;
    };
    const Row rows[] = {
        { "recorder_finishing_its_file", Stage::stop },
        { "sound_tracks_mixing", Stage::mix },
        { "output_rendering", Stage::render },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorderLog = std::make_shared<RecorderLog>();
        recorderLog->video = video;
        std::atomic<bool> reached = false;
        std::atomic<bool> gaveWay = false;
        RecordingController::Backend backend = base;
        backend.mixDown = instantMix;
        backend.render = instantRender;
        // Each row holds a different stage: the recorder's stop, the mix, or the render. The held
        // stage records whether the quit made it give way.
        switch (row.stage) {
        case Stage::stop:
            recorderLog->holdStop = true;
            break;
        case Stage::mix:
            backend.mixDown = [&](const std::filesystem::path&,
                                  const std::atomic<bool>& cancelled) -> std::optional<RecordingError> {
                reached = true;
                // Waits until the save is cancelled; true only if the cancel came before the guard
                // ran out.
                gaveWay = heldUntil([&] { return cancelled.load(); });
                return RecordingError::cancelled();
            };
            break;
        case Stage::render:
            backend.render = [&](const RecordingProject&, const RecordingEdits&, const QString&,
                                 const std::atomic<bool>& cancelled) -> std::optional<RecordingError> {
                reached = true;
                gaveWay = heldUntil([&] { return cancelled.load(); });
                return RecordingError::cancelled();
            };
            break;
        }
        startAgain(backend);
        toasts.clear();
        saves = 0;
        recordAndStop(screenTarget());
        // The held stage has been reached: reached for mix and render, stopping for the recorder's
        // stop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached || recorderLog->stopping; }, test::kPatience));
        controller->abandonSaves();
        // For the stop stage, giving way means the recorder was hurried; for the others, that the
        // hook saw the cancel.
        EXPECT_TRUE(row.stage == Stage::stop ? recorderLog->hurried.load() : gaveWay.load())
            << "the stage gave way to the quit";
        QTest::qWait(0);
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(QDir(saveFolder.path()).isEmpty());

        // The next start delivers it, once.
        backend.mixDown = instantMix;
        backend.render = instantRender;
        startAgain(backend);
        controller->recoverLeftovers();
        controller->waitForSaves();
        ASSERT_TRUE(waitForSave(1));
        QTest::qWait(0);
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(QDir(saveFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Recording.mp4" });
        EXPECT_EQ(contents(saved), "rendered");
        EXPECT_EQ(RecordingProject::all().size(), 1u);
        EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());

        // Cleared before the next row, so its save folder and project count start empty.
        controller.reset();
        WorkerPools::current().thumbnails().waitForDone();
        QDir(RecordingProject::rootFolder()).removeRecursively();
        QFile::remove(saved);
    }
}

TEST_F(RecordingControllerTest, ALowDiskRefusesToStartAndStopsARecordingInTime)
{
    // One byte below the limit refuses the start, before any recorder is asked for.
    freeBytes = RecordingController::kLowDiskBytes - 1;
    controller->start(screenTarget());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], std::pair(QString("Couldn't start recording: the disk is almost full"), true));

    toasts.clear();
    freeBytes = std::int64_t(1) << 40;
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    // Half the limit while recording; the controller's check stops it.
    freeBytes = RecordingController::kLowDiskBytes / 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, test::kPatience));
    ASSERT_TRUE(waitForSave());
    ASSERT_GE(toasts.size(), 1u);
    // The first toast tells both the reason for the stop and that saving has begun.
    EXPECT_EQ(toasts[0], std::pair(QString("Recording stopped: the disk is almost full. Saving\u2026"), true));
    // What was recorded is saved as usual.
    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    EXPECT_EQ(contents(saved), "finished");
}

TEST_F(RecordingControllerTest, NothingRecordedSaysSoAndLeavesNoFiles)
{
    // A stop with no frames delivers nothing and tells the user so.
    recorderLog->stopError = RecordingError::noFrames();
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave());
    EXPECT_TRUE(saved.isEmpty());
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1], std::pair(QString("Nothing was recorded"), true));
    // The spool file is removed; no project or delivered file is left.
    EXPECT_FALSE(std::filesystem::exists(recorderLog->file));
    EXPECT_TRUE(QDir(saveFolder.path()).isEmpty());
    EXPECT_TRUE(RecordingProject::all().empty());
}

TEST_F(RecordingControllerTest, AFailedMixKeepsBothTracksAndSaysSo)
{
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    int mixes = 0;
    // Each mix fails after checking it was handed the spool file.
    controller->backend().mixDown
        = [&](const std::filesystem::path& file, const std::atomic<bool>&) -> std::optional<RecordingError> {
        ++mixes;
        EXPECT_EQ(file, recorderLog->file); // before it moves into the project
        return RecordingError::writeFailed("odd sample rate");
    };
    test::LogLines log;
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(mixes, 1);
    EXPECT_EQ(contents(saved), "finished");
    EXPECT_TRUE(log.lines.join('\n').contains("couldn't merge audio tracks, keeping them separate"));
    // The user is told the microphone was kept on its own track.
    EXPECT_EQ(toasts.back(), std::pair(QString("The microphone was kept on its own audio track"), true));

    // One track only: nothing to mix.
    Settings::setBool(SettingsKey::recordingMicrophone, false);
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave(2));
    EXPECT_EQ(mixes, 1);
}

// The save worker finishes with the tools the controller had when the recording stopped: what
// the controller's owner changes while the save runs is not read across threads, and reaches
// only the next save.
TEST_F(RecordingControllerTest, ASaveKeepsTheToolsItWasHandedWhenTheRecordingStopped)
{
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    std::mutex mutex;
    std::condition_variable changed;
    bool mixing = false;
    bool released = false;
    controller->backend().mixDown
        = [&](const std::filesystem::path&, const std::atomic<bool>&) -> std::optional<RecordingError> {
        std::unique_lock lock(mutex);
        mixing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return std::nullopt;
    };
    std::vector<std::string> renders;
    // Builds a render hook that logs and writes its own name, so the delivered file shows which
    // hook ran.
    const auto renderAs = [&](std::string name) {
        return [&renders, name](const RecordingProject&, const RecordingEdits&, const QString& target,
                   const std::atomic<bool>&) -> std::optional<RecordingError> {
            renders.push_back(name);
            std::ofstream(target.toStdString()) << name;
            return std::nullopt;
        };
    };
    const auto release = [&] {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    // A failed assertion still lets the worker go, so the controller can end.
    struct ReleaseOnReturn {
        std::function<void()> release;
        ~ReleaseOnReturn() { release(); }
    } releaseOnReturn { release };
    controller->backend().render = renderAs("at the stop");
    recordAndStop(screenTarget());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(test::kPatience), [&] { return mixing; }));
    }
    // The save is on its worker now, mixing.
    controller->backend().render = renderAs("changed while saving");
    controller->backend().mixDown = {};
    // Released only after the changes, so the running save could have seen them had it read the
    // controller's hooks.
    release();
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(renders, std::vector<std::string> { "at the stop" });
    EXPECT_EQ(contents(saved), "at the stop");

    // The next recording picks up the changed render.
    recordAndStop(screenTarget());
    ASSERT_TRUE(waitForSave(2));
    EXPECT_EQ(renders, (std::vector<std::string> { "at the stop", "changed while saving" }));
}

TEST_F(RecordingControllerTest, ExportGifMakesAFreshNameCopiesItAndCleansUpAFailure)
{
    const QString video = saveFolder.filePath("Take.mp4");
    writeFile(std::filesystem::path(video.toStdString()), "video");
    // An older GIF under the plain name, so the new one needs a fresh name.
    writeFile(std::filesystem::path(saveFolder.filePath("Take.gif").toStdString()), "older");
    bool works = true;
    controller->backend().makeGIF
        = [&](const std::filesystem::path&, const std::filesystem::path& gif) -> std::optional<RecordingError> {
        // Writes "partial" when failing, so the test can check nothing is left under the fresh
        // name.
        writeFile(gif, works ? "gif" : "partial");
        return works ? std::nullopt : std::optional(RecordingError::writeFailed("disk full"));
    };
    std::vector<std::optional<QString>> made;
    controller->onGIFMade = [&](const std::optional<QString>& gif) { made.push_back(gif); };
    // Whoever asked hears when it is over, after the user was told, made or not.
    std::vector<std::size_t> doneAfter;
    // Each call to done records how many onGIFMade reports came before it; 1 after the first
    // export shows done comes after the report.
    auto done = [&] { doneAfter.push_back(made.size()); };

    controller->makeGIFOf(video, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneAfter.size() == 1; }, test::kPatience));
    EXPECT_EQ(doneAfter[0], 1u);
    ASSERT_EQ(made.size(), 1u);
    // "Take.gif" is taken, so the new file is "Take 2.gif"; the older one is kept.
    EXPECT_EQ(made[0], saveFolder.filePath("Take 2.gif"));
    EXPECT_EQ(contents(saveFolder.filePath("Take.gif")), "older");
    // The GIF is copied even though SetUp turned the copyToClipboard setting off.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(),
        QList<QUrl> { QUrl::fromLocalFile(saveFolder.filePath("Take 2.gif")) }); // whatever "copyToClipboard" says
    EXPECT_EQ(toasts.front(), std::pair(QString("Making GIF\u2026"), false));
    EXPECT_EQ(toasts.back(), std::pair(QString("Copied Take 2.gif"), false));

    works = false;
    controller->makeGIFOf(video, done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneAfter.size() == 2; }, test::kPatience));
    EXPECT_EQ(doneAfter[1], 2u);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], std::nullopt);
    // The failed GIF's file is removed, so no "Take 3.gif" is left.
    EXPECT_FALSE(QFileInfo::exists(saveFolder.filePath("Take 3.gif")));
    EXPECT_EQ(toasts.back(), std::pair(QString("Couldn't make the GIF"), true));
}

TEST_F(RecordingControllerTest, TheSystemBackendMakesARealGifOfASavedVideo)
{
    const QString video = saveFolder.filePath("Clip.mp4");
    // A one-second 320×240 clip for the real conversion.
    test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30:duration=1 -pix_fmt yuv420p "
        + test::shellQuoted(video.toStdString()));
    // The system back end's real GIF maker instead of a fake.
    controller->backend().makeGIF = RecordingController::Backend::system().makeGIF;
    std::optional<std::optional<QString>> made;
    controller->onGIFMade = [&](const std::optional<QString>& gif) { made = gif; };
    controller->makeGIFOf(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.has_value(); }, test::kPatience));
    ASSERT_EQ(*made, saveFolder.filePath("Clip.gif"));
    const nlohmann::json stream
        = test::streamOf(test::probeMedia(saveFolder.filePath("Clip.gif").toStdString()), "video");
    // The result is probed as media: a GIF stream keeping the clip's width.
    ASSERT_FALSE(stream.is_null());
    EXPECT_EQ(stream.value("codec_name", ""), "gif");
    EXPECT_EQ(stream.value("width", 0), 320);
}

TEST_F(RecordingControllerTest, KeystrokesAndWebcamShowForScreensAndAreasButNotWindows)
{
    auto input = std::make_shared<test::FakeGlobalInput>();
    controller->backend().input = [input] { return input; };
    std::vector<QRect> webcamAreas;
    // Records the area the bubble is asked for and returns no bubble, as with no camera.
    controller->backend().showWebcam = [&](const QRect& area) -> std::unique_ptr<CameraBubble> {
        webcamAreas.push_back(area);
        return nullptr; // no camera here
    };
    Settings::setBool(SettingsKey::recordingShowsKeystrokes, true);
    Settings::setBool(SettingsKey::recordingWebcam, true);

    // An area target: keystrokes and webcam are both shown.
    controller->start(RecordingTarget::areaOf(QGuiApplication::primaryScreen(), Rect { 100, 100, 400, 300 }));
    ASSERT_TRUE(controller->isRecording());
    ASSERT_NE(controller->keystrokes(), nullptr);
    ASSERT_NE(controller->keystrokes()->panel(), nullptr);
    EXPECT_TRUE(input->watching());
    // The webcam is placed against the recorded area, given in screen coordinates.
    EXPECT_EQ(webcamAreas, std::vector<QRect> { QRect(100, 100, 400, 300) });
    controller->stop();
    EXPECT_EQ(controller->keystrokes(), nullptr);
    // Stopping also stops watching the keys.
    EXPECT_FALSE(input->watching());
    ASSERT_TRUE(waitForSave());

    // A window target shows neither keystrokes nor the webcam.
    controller->start(RecordingTarget::windowOf(77, QRect(10, 10, 300, 200)));
    ASSERT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->keystrokes(), nullptr);
    EXPECT_EQ(webcamAreas.size(), 1u);
    controller->stop();
    ASSERT_TRUE(waitForSave(2));

    // Keys that can't be watched: the recording goes on, and the user learns why.
    input->failWatch("no XInput2");
    toasts.clear();
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->keystrokes(), nullptr);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts[0], std::pair(QString("Keystrokes can't be shown: this display has no X Input extension"), true));
    controller->stop();
    ASSERT_TRUE(waitForSave(3));
}

TEST_F(RecordingControllerTest, DestinationNamesFollowTheTargetAndNeverClash)
{
    // A save folder that doesn't exist yet, two levels deep.
    const RecordingSaveTarget target { saveFolder.filePath("new/inner"), "Recording 2026-12-15 at 01.02.03" };
    const Expected<QString, QString> first = RecordingFiles::destination(RecordingFormat::mp4, target);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, saveFolder.filePath("new/inner/Recording 2026-12-15 at 01.02.03.mp4"));
    // The folder is made, but the file is only named.
    EXPECT_TRUE(QFileInfo(saveFolder.filePath("new/inner")).isDir());
    EXPECT_FALSE(QFileInfo::exists(*first)); // named, not made
    writeFile(std::filesystem::path(first->toStdString()), "taken");
    // With the name taken, " 2" is added before the extension.
    EXPECT_EQ(RecordingFiles::destination(RecordingFormat::mp4, target).valueOr(QString()),
        saveFolder.filePath("new/inner/Recording 2026-12-15 at 01.02.03 2.mp4"));
    // A different extension doesn't clash with the MP4.
    EXPECT_EQ(RecordingFiles::destination(RecordingFormat::gif, target).valueOr(QString()),
        saveFolder.filePath("new/inner/Recording 2026-12-15 at 01.02.03.gif"));
    writeFile(std::filesystem::path(saveFolder.filePath("blocked").toStdString()), "a file");
    // A file where the folder should be can't be made into a folder, so no name is given.
    EXPECT_FALSE(RecordingFiles::destination(RecordingFormat::mp4, { saveFolder.filePath("blocked"), "x" }));
}

TEST_F(RecordingControllerTest, ARecordingThatWouldShowOurControlsShowsNoneAndStaysInReach)
{
    // The only screen is the one recorded: no panel anywhere; pausing (the tray's item) and
    // Ctrl+Esc still work.
    recorderLog->leavesOutOwnWindows = false;
    test::LogLines log;
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->controls(), nullptr);
    // The log names the other ways to stop.
    EXPECT_TRUE(log.lines.filter("recording controls hidden").join("").contains("Ctrl+Esc or the tray"))
        << log.lines.join("\n").toStdString();
    EXPECT_EQ(controller->escapeKey(), Key(53, 0x1000));
    now = 101;
    controller->togglePause();
    // Pause and resume still reach the recorder without the panel.
    EXPECT_TRUE(controller->isPaused());
    controller->togglePause();
    EXPECT_FALSE(controller->isPaused());
    ASSERT_TRUE(press(0x1000));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_TRUE(waitForSave());
    EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "pause", "resume", "stop" }));
}

TEST(RecordingControls, GoOnlyToAScreenThatDoesntShowTheRecording)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    struct Row {
        const char* name;
        QList<QRect> screens;
        QRect area;
        std::optional<qsizetype> expected;
    };
    // A screen index is returned only for a screen the area doesn't overlap. (1900, 0, 20, 20)
    // covers x 1900 to 1919, inside the left screen, and the right screen starts at 1920, so index
    // 1 is free. An area crossing both, a single screen, or no screens give none.
    const Row rows[] = {
        { "one_screen_recorded", { left }, left, std::nullopt },
        { "area_on_the_only_screen", { left }, QRect(100, 100, 300, 200), std::nullopt },
        { "the_other_screen", { left, right }, left, 1 },
        { "the_first_screen_when_the_second_is_recorded", { left, right }, QRect(2000, 100, 300, 300), 0 },
        { "an_area_across_both", { left, right }, QRect(1800, 100, 300, 300), std::nullopt },
        { "touching_the_edge_only", { left, right }, QRect(1900, 0, 20, 20), 1 },
        { "no_screens", {}, left, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingControls::screenApartFrom(row.screens, row.area), row.expected);
    }
}

TEST(RecordingFiles, TheTemporaryFolderIsPrivateAndNeverALink)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("Zorv-Recordings");
    ASSERT_TRUE(RecordingFiles::ensurePrivateFolder(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(RecordingFiles::ensurePrivateFolder(folder)); // made private again
    struct stat info { };
    ::stat(QFile::encodeName(folder).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link in its place is refused, and removing it leaves what it points to alone.
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile(elsewhere + "/keep").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A link to another folder is put where the folder was.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()), 0);
    EXPECT_FALSE(RecordingFiles::ensurePrivateFolder(folder));
    // The link itself is removed; the folder it pointed to and its file stay.
    RecordingFiles::removeFolder(folder);
    EXPECT_FALSE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep"));
}

TEST(RecordingFiles, MovesIntoTheFolderUnderAFreeName)
{
    QTemporaryDir root;
    const QString source = root.filePath("a.mp4");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(source, "one"));
    const QString folder = root.filePath("Saved/Deeper");
    // Both folder levels are made, and the file is moved in under the given name.
    Expected<QString, QString> moved = RecordingFiles::moveInto(source, folder, "Take");
    ASSERT_TRUE(moved) << moved.error().toStdString();
    EXPECT_EQ(*moved, folder + "/Take.mp4");
    EXPECT_FALSE(QFileInfo::exists(source));

    ASSERT_TRUE(write(source, "two"));
    moved = RecordingFiles::moveInto(source, folder, "Take");
    ASSERT_TRUE(moved);
    // The first name is taken, so " 2" is added, and the first file keeps its bytes.
    EXPECT_EQ(*moved, folder + "/Take 2.mp4");
    QFile first(folder + "/Take.mp4");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "one");

    // An unusable folder fails and keeps the recording.
    ASSERT_TRUE(write(source, "three"));
    // A folder that can't be made: the move fails and the source stays.
    EXPECT_FALSE(RecordingFiles::moveInto(source, "/proc/zorvik-cannot-be-here", "Take"));
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST(RecordingFiles, StartUpFindsWhatIsUnfinishedAndClearsOnlyStaleSpoolFolders)
{
    QDir(RecordingProject::rootFolder()).removeRecursively();
    // Four unlocked spool folders: one with a video, one with only a pointer log, one with an
    // empty video, and one with only facts.
    const QString withVideo = abandonedSpool();
    const QString withoutVideo = abandonedSpool();
    const QString emptyVideo = abandonedSpool();
    const QString nothingRecorded = abandonedSpool();
    writeBytes(QDir(withVideo).filePath("raw.mp4"), "video");
    writeBytes(QDir(withoutVideo).filePath(RecordingFiles::kPointerLog), "{\"pointerLog\":1}\n");
    writeBytes(QDir(emptyVideo).filePath("raw.mp4"), "");
    writeBytes(QDir(emptyVideo).filePath(RecordingFiles::kPointerLog), QByteArray(52 * 1024, 'p'));
    writeBytes(QDir(nothingRecorded).filePath(RecordingFiles::kFactsFile), "{}");
    // Another copy of the program is recording into this one; its video is still empty.
    const Expected<RecordingFiles::Spool, QString> live = RecordingFiles::newSpool();
    ASSERT_TRUE(live);
    writeBytes(QDir(live->folder).filePath("raw.mp4"), "");
    const QDir spools(RecordingFiles::spoolRoot());
    writeBytes(spools.filePath("stray"), "stray");
    QTemporaryDir outside;
    writeBytes(outside.filePath("raw.mp4"), "someone else's");
    // A link in the spool root to a folder outside, which must be neither followed nor removed.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                  QFile::encodeName(spools.filePath("link")).constData()),
        0);
    // A project stopped but not saved, one saved, and one that copy is saving now.
    const Expected<RecordingProject, QString> unsaved = RecordingProject::create();
    const Expected<RecordingProject, QString> done = RecordingProject::create();
    const Expected<RecordingProject, QString> saving = RecordingProject::create();
    ASSERT_TRUE(unsaved && done && saving);
    for (const RecordingProject& project : { *unsaved, *done, *saving })
        writeBytes(project.file("raw.mp4"), "video");
    writeBytes(unsaved->file(RecordingFiles::kFactsFile), "{}");
    writeBytes(saving->file(RecordingFiles::kFactsFile), "{}");
    const auto savingLock = RecordingLock::take(saving->folder);
    ASSERT_TRUE(savingLock);
    // Left by an older version in the temporary folder.
    ASSERT_TRUE(RecordingFiles::ensurePrivateFolder(RecordingFiles::tempFolder()));
    // A spool file in the temporary folder, which start-up reports as a legacy file.
    const QString legacy = RecordingFiles::newSpoolFile(RecordingFiles::tempFolder());
    writeBytes(legacy, "video");

    test::LogLines log;
    const RecordingFiles::Unfinished found = RecordingFiles::takeUnfinished();
    EXPECT_EQ(found.spools, QStringList { withVideo });
    std::vector<std::pair<QString, QString>> lost = found.lost;
    std::sort(lost.begin(), lost.end());
    std::vector<std::pair<QString, QString>> expectedLost { { emptyVideo, "its video is empty" },
        { withoutVideo, "no video was written" } };
    std::sort(expectedLost.begin(), expectedLost.end());
    // The empty and missing videos are named with their reasons, so the user can be told before
    // they go.
    EXPECT_EQ(lost, expectedLost);
    // Only the unsaved project is taken: the delivered one has no facts, and the one being saved
    // is locked.
    EXPECT_EQ(found.projects, QStringList { unsaved->folder });
    EXPECT_EQ(found.legacyFiles, QStringList { legacy });
    // What can't be recovered stays until the user has been told; only the folder where nothing
    // was recorded and the stray file go.
    QStringList kept { QFileInfo(withVideo).fileName(), QFileInfo(withoutVideo).fileName(),
        QFileInfo(emptyVideo).fileName(), QFileInfo(live->folder).fileName(), "link" };
    kept.sort();
    EXPECT_EQ(spools.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name), kept);
    EXPECT_TRUE(QFileInfo(outside.filePath("raw.mp4")).isFile());
    EXPECT_TRUE(QFileInfo(QDir(live->folder).filePath("raw.mp4")).isFile());
    EXPECT_TRUE(QFileInfo(saving->file(RecordingFiles::kFactsFile)).isFile());
    EXPECT_TRUE(log.lines.join('\n').contains("left the recording in " + live->folder + " alone"));

    // While this start finishes them, a copy starting now finds none of them to take.
    const RecordingFiles::Unfinished meanwhile = RecordingFiles::takeUnfinished();
    EXPECT_TRUE(meanwhile.spools.isEmpty());
    EXPECT_TRUE(meanwhile.projects.isEmpty());
    EXPECT_TRUE(meanwhile.lost.empty());
    // The link and the legacy file are cleared by hand, since start-up leaves them.
    QFile::remove(spools.filePath("link"));
    RecordingFiles::removeTempFiles();
    QFile::remove(legacy);
    QDir(RecordingProject::rootFolder()).removeRecursively();
}

TEST(RecordingFiles, StartUpRemovesRendersAKillCutShortFromOurProjectFoldersOnly)
{
    QDir(RecordingProject::rootFolder()).removeRecursively();
    const QString hidden = ".0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.mp4";
    const Expected<RecordingProject, QString> killed = RecordingProject::create();
    const Expected<RecordingProject, QString> rendering = RecordingProject::create();
    ASSERT_TRUE(killed && rendering);
    QTemporaryDir outside;
    const QDir killedFolder(killed->folder);
    struct Row {
        const char* name;
        QString file;
        bool removed;
    };
    // The hidden and the plain names of the partial render, GIF and sound mix are removed. The
    // video, another hidden MP4, and a name merely starting with the same string are kept.
    const Row rows[] = {
        { "partial_render", hidden, true },
        { "partial_gif", ".00112233-4455-6677-8899-AABBCCDDEEFF.gif", true },
        { "partial_sound_mix", "00112233-4455-6677-8899-AABBCCDDEEFF.mp4", true },
        { "the_video", "raw.mp4", false },
        { "another_hidden_video", ".notes.mp4", false },
        { "longer_name", hidden + ".txt", false },
    };
    for (const Row& row : rows)
        writeBytes(killedFolder.filePath(row.file), "partial");
    // A link of that form is left alone, and so is what it points to.
    const QString linked = ".FFEEDDCC-BBAA-9988-7766-554433221100.mp4";
    writeBytes(outside.filePath("target.mp4"), "someone else's");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath("target.mp4")).constData(),
                  QFile::encodeName(killedFolder.filePath(linked)).constData()),
        0);
    // A live copy's render in its own project, and a link in the recordings folder to a folder
    // elsewhere, are not ours to clear.
    writeBytes(rendering->file("raw.mp4"), "video");
    writeBytes(QDir(rendering->folder).filePath(hidden), "being written");
    // The locked project is a live copy's, so its partial render stays.
    const auto renderLock = RecordingLock::take(rendering->folder);
    ASSERT_TRUE(renderLock);
    writeBytes(outside.filePath("raw.mp4"), "video");
    writeBytes(outside.filePath(hidden), "someone else's");
    // A link in the recordings root to a folder outside; what it holds must not be touched.
    const QString linkedProject = QDir(RecordingProject::rootFolder()).filePath("20261216-000000-ABCDEF");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(linkedProject).constData()), 0);

    // None of these projects has facts, so nothing is taken as unfinished; start-up only clears
    // partial files.
    EXPECT_TRUE(RecordingFiles::takeUnfinished().isEmpty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QFileInfo::exists(killedFolder.filePath(row.file)), !row.removed);
    }
    EXPECT_TRUE(QFileInfo(killedFolder.filePath(linked)).isSymLink());
    EXPECT_TRUE(QFileInfo(outside.filePath("target.mp4")).isFile());
    // Start-up locked the killed project while clearing it, and removed the lock file afterwards.
    EXPECT_FALSE(QFileInfo::exists(killedFolder.filePath(RecordingLock::kFile))); // no lock left behind
    EXPECT_TRUE(QFileInfo(QDir(rendering->folder).filePath(hidden)).isFile());
    EXPECT_TRUE(QFileInfo(outside.filePath(hidden)).isFile());
    QFile::remove(linkedProject);
    QDir(RecordingProject::rootFolder()).removeRecursively();
}

TEST(RecordingFiles, StartUpRecoversARecordingWhoseLockFileIsNoFileAndTouchesNothingElsewhere)
{
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    const QString throughLink = outside.filePath("made-through-the-link");
    const auto native = [](const QString& path) { return QFile::encodeName(path); };
    // Each row puts a link, a dangling link, a folder holding a link, or a FIFO where
    // recording.lock should be, in both a spool folder and a project.
    const struct Row {
        const char* name;
        std::function<bool(const QString& path)> make;
        QString named;
    } rows[] = {
        { "link_to_a_file_elsewhere",
            [&](const QString& path) { return ::symlink(native(target).constData(), native(path).constData()) == 0; },
            "a symbolic link" },
        { "dangling_link",
            [&](const QString& path) {
                return ::symlink(native(throughLink).constData(), native(path).constData()) == 0;
            },
            "a symbolic link" },
        { "folder_with_a_link_inside",
            [&](const QString& path) {
                return QDir().mkdir(path)
                    && ::symlink(native(target).constData(), native(QDir(path).filePath("inside")).constData()) == 0;
            },
            "a folder" },
        { "fifo", [&](const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0; }, "a FIFO" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(RecordingProject::rootFolder()).removeRecursively();
        writeBytes(target, "someone else's");
        const QString spool = abandonedSpool();
        writeBytes(QDir(spool).filePath("raw.mp4"), "video");
        const Expected<RecordingProject, QString> project = RecordingProject::create();
        ASSERT_TRUE(project);
        writeBytes(project->file("raw.mp4"), "video");
        writeBytes(project->file(RecordingFiles::kFactsFile), "{}");
        for (const QString& folder : { spool, project->folder }) {
            const QString lockFile = QDir(folder).filePath(RecordingLock::kFile);
            QFile::remove(lockFile);
            // The real lock file is replaced by the row's entry.
            ASSERT_TRUE(row.make(lockFile));
        }

        test::LogLines log;
        const RecordingFiles::Unfinished found = RecordingFiles::takeUnfinished();
        EXPECT_EQ(found.spools, QStringList { spool });
        EXPECT_EQ(found.projects, QStringList { project->folder });
        const QString said = log.lines.join('\n');
        EXPECT_FALSE(said.contains("another copy")) << said.toStdString();
        for (const QString& folder : { spool, project->folder }) {
            // The log names what was in the lock file's place, and doesn't take it for another
            // copy's lock.
            EXPECT_TRUE(said.contains("removed " + row.named + " in place of the recording.lock in " + folder))
                << said.toStdString();
            const QFileInfo lockFile(QDir(folder).filePath(RecordingLock::kFile));
            // A plain lock file now stands in its place.
            EXPECT_TRUE(lockFile.isFile() && !lockFile.isSymLink());
        }
        // The link's target is unchanged, and nothing was made through the dangling link.
        EXPECT_EQ(test::readFile(target.toStdString()), "someone else's");
        EXPECT_FALSE(QFileInfo::exists(throughLink));
        // Held as any lock is: a copy starting meanwhile takes neither.
        const RecordingFiles::Unfinished meanwhile = RecordingFiles::takeUnfinished();
        EXPECT_TRUE(meanwhile.spools.isEmpty());
        EXPECT_TRUE(meanwhile.projects.isEmpty());
    }
    QDir(RecordingProject::rootFolder()).removeRecursively();
}

TEST(RecordingFiles, ACopyIsWrittenAPieceAtATime)
{
    // Counts what each write hands the system.
    struct Counting : AtomicFile::SystemCalls {
        // Shared, so the count can still be read after AtomicFile takes ownership of this object.
        std::shared_ptr<std::size_t> largest = std::make_shared<std::size_t>(0);
        // Records the largest size a single write asks for, then does the real write.
        ssize_t write(int fd, const void* data, std::size_t size) override
        {
            *largest = std::max(*largest, size);
            return AtomicFile::SystemCalls::write(fd, data, size);
        }
    };
    QTemporaryDir root;
    const QString source = root.filePath("long.mp4");
    // 9 MiB of a repeating pattern, so any misplaced piece of the copy would show.
    QByteArray bytes(9 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    auto counting = std::make_unique<Counting>();
    const std::shared_ptr<std::size_t> largest = counting->largest;
    // Every write from AtomicFile now goes through the counter, until it is set back to nullptr
    // below.
    AtomicFile::setSystemCalls(std::move(counting));
    const Expected<QString, QString> copied
        = RecordingFiles::moveInto(source, root.filePath("Saved"), "Take", RecordingFiles::Keep::source);
    AtomicFile::setSystemCalls(nullptr);
    ASSERT_TRUE(copied) << copied.error().toStdString();
    QFile file(*copied);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes);
    EXPECT_GT(*largest, 0u);
    // No single write was larger than 1 MiB, even though the file is 9 MiB.
    EXPECT_LE(*largest, 1024u * 1024u);
    EXPECT_TRUE(QFileInfo(source).isFile());
}

TEST(RecordingControls, ShowAtTheTopWithTheirLabelsAndDimWhilePaused)
{
    const QRect visible(0, 30, 1920, 1050);
    const QSize size(300, 36);
    struct Row {
        const char* name;
        QRect avoid;
        QRect expected;
    };
    // The panel is centred, (1920 - 300) / 2 = 810, and 10 below the visible top, y 40. If it
    // would cover the area, it goes 14 below the area's bottom: 460 + 14 or 370 + 14. If the area
    // fills the whole screen, it stays at the top.
    const Row rows[] = {
        { "nothing_to_avoid", {}, QRect(810, 40, 300, 36) },
        { "area_elsewhere", QRect(100, 500, 300, 300), QRect(810, 40, 300, 36) },
        { "area_under_the_top", QRect(600, 60, 800, 400), QRect(810, 460 + 14, 300, 36) },
        { "touching_the_top_place", QRect(1000, 70, 300, 300), QRect(810, 370 + 14, 300, 36) },
        { "no_room_anywhere", QRect(0, 30, 1920, 1050), QRect(810, 40, 300, 36) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordingControls::frameFor(size, visible, row.avoid), row.expected);
    }
    EXPECT_EQ(RecordingControls::stopLabel(), QString::fromUtf8("Stop recording (Ctrl+Esc)"));

    RecordingControls controls;
    int stops = 0, pauses = 0;
    controls.onStop = [&] { ++stops; };
    controls.onPause = [&] { ++pauses; };
    // Shown on the primary screen for the click and label checks.
    controls.show(QGuiApplication::primaryScreen());
    ASSERT_NE(controls.panel(), nullptr);
    EXPECT_EQ(controls.timeText(), "0:00");
    EXPECT_EQ(controls.stopButton()->toolTip(), RecordingControls::stopLabel());
    // The hint names the key in the same notation as every other text.
    QStringList texts;
    for (const QLabel* label : controls.panel()->findChildren<QLabel*>())
        texts << label->text();
    // The hint label uses the same "Ctrl+Esc" notation as the stop button's tooltip.
    EXPECT_TRUE(texts.contains("Ctrl+Esc to stop")) << texts.join(" | ").toStdString();
    controls.pauseButton()->click();
    controls.stopButton()->click();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);
    // Pausing also switches the button's accessible name between pause and resume.
    controls.setPaused(true);
    EXPECT_EQ(controls.pauseButton()->accessibleName(), "Resume recording");
    controls.setPaused(false);
    EXPECT_EQ(controls.pauseButton()->accessibleName(), "Pause recording");
    controls.hide();
    // Hiding destroys the panel.
    EXPECT_EQ(controls.panel(), nullptr);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
