#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingOverlays.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {
namespace {

using Key = std::pair<std::int64_t, std::int64_t>; // key code, modifiers

// What the controller did to its recorder, shared so the test still sees it once the recorder
// has gone to be saved.
struct RecorderLog {
    std::vector<std::string> calls;
    std::optional<RecordingError> startError;
    std::optional<RecordingError> stopError;
    std::function<void(const RecordingError&)> unexpectedStop;
    std::filesystem::path file;
};

class FakeRecorder final : public ScreenRecorder {
public:
    explicit FakeRecorder(std::shared_ptr<RecorderLog> log)
        : log_(std::move(log))
    {
    }
    std::string_view backendName() const override { return "fake"; }
    PixelSize videoSize() const override { return { 640, 480 }; }
    std::optional<RecordingError> start() override
    {
        log_->calls.push_back("start");
        log_->unexpectedStop = onUnexpectedStop;
        return log_->startError;
    }
    void pause() override { log_->calls.push_back("pause"); }
    void resume() override { log_->calls.push_back("resume"); }
    std::optional<RecordingError> stop() override
    {
        log_->calls.push_back("stop");
        std::ofstream(log_->file) << "finished";
        return log_->stopError;
    }
    void cancel() override
    {
        log_->calls.push_back("cancel");
        std::filesystem::remove(log_->file);
    }
    RecordingTimeline timeline() const override { return {}; }

private:
    std::shared_ptr<RecorderLog> log_;
};

class RecordingControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(saveFolder.isValid());
        Settings::setInt(SettingsKey::recordingCountdown, 0);
        RecordingController::Backend backend;
        backend.makeRecorder =
            [this](const ScreenRecorderRequest& request) -> Expected<std::unique_ptr<ScreenRecorder>, RecordingError> {
            requests.push_back(request);
            if (makeError)
                return Unexpected(*makeError);
            recorderLog->file = request.file;
            std::ofstream(request.file) << "recording";
            return std::unique_ptr<ScreenRecorder>(std::make_unique<FakeRecorder>(recorderLog));
        };
        backend.registerHotKey = [this](std::int64_t keyCode, std::int64_t modifiers,
                                     std::function<void()> handler) -> std::optional<std::uint32_t> {
            if (refuseKeys)
                return std::nullopt;
            keys[nextKey] = { { keyCode, modifiers }, std::move(handler) };
            return nextKey++;
        };
        backend.unregisterHotKey = [this](std::uint32_t id) { keys.erase(id); };
        backend.now = [this] { return now; };
        backend.saveTarget = [this] { return RecordingSaveTarget { saveFolder.path(), "Recording" }; };
        backend.toast = [this](const QString& text, bool isError) { toasts.push_back({ text, isError }); };
        backend.screenCaptureGranted = [this] { return captureGranted; };
        backend.showPermissions = [this] { ++permissionWindows; };
        backend.countdownStepMs = 40;
        controller = std::make_unique<RecordingController>(backend);
        controller->onStateChange = [this](bool recording) { events.push_back(recording ? "recording" : "stopped"); };
        controller->onPauseChange = [this](bool paused) { events.push_back(paused ? "paused" : "resumed"); };
        controller->onTick = [this](const QString& text) { events.push_back("tick " + text.toStdString()); };
        controller->onSaved = [this](const std::optional<QString>& file) {
            saved = file.value_or(QString());
            ++saves;
        };
    }

    void TearDown() override
    {
        controller.reset();
        Settings::setInt(SettingsKey::recordingCountdown, 3);
    }

    // Presses the registered key with this combination; false when none is registered.
    bool press(std::int64_t modifiers)
    {
        for (auto& [id, key] : keys)
            if (key.first == std::pair<std::int64_t, std::int64_t>(RecordingController::kEscapeKeyCode, modifiers)) {
                auto handler = key.second;
                handler();
                return true;
            }
        return false;
    }

    bool waitForSave(int count = 1)
    {
        return QTest::qWaitFor([&] { return saves >= count; }, 5000);
    }

    RecordingTarget screenTarget() const { return RecordingTarget::display(QGuiApplication::primaryScreen()); }

    QTemporaryDir saveFolder;
    std::shared_ptr<RecorderLog> recorderLog = std::make_shared<RecorderLog>();
    std::vector<ScreenRecorderRequest> requests;
    std::optional<RecordingError> makeError;
    bool refuseKeys = false;
    bool captureGranted = true;
    int permissionWindows = 0;
    std::map<std::uint32_t, std::pair<std::pair<std::int64_t, std::int64_t>, std::function<void()>>> keys;
    std::uint32_t nextKey = 1;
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
    EXPECT_EQ(controller->escapeKey(), Key(53, 0x1000));
    ASSERT_NE(controller->controls(), nullptr);
    ASSERT_NE(controller->controls()->panel(), nullptr);
    EXPECT_TRUE(controller->controls()->panel()->isVisible());
    EXPECT_EQ(controller->outline(), nullptr); // a whole screen gets no outline

    // The file being recorded is a fresh name in the private temporary folder.
    ASSERT_EQ(requests.size(), 1u);
    const QString temp = QString::fromStdString(requests[0].file.string());
    EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(RecordingController::tempFolder()).absoluteFilePath());
    EXPECT_TRUE(temp.endsWith(".mp4"));
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(RecordingController::tempFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(requests[0].target.kind, StreamTarget::Kind::display);

    now = 107.2;
    controller->togglePause();
    EXPECT_TRUE(controller->isPaused());
    EXPECT_EQ(controller->controls()->pauseButton()->toolTip(), "Resume recording");
    now = 160; // the pause doesn't count
    controller->togglePause();
    EXPECT_EQ(controller->controls()->pauseButton()->toolTip(), "Pause recording");
    now = 160.9;
    QTest::qWait(600); // one tick of the timer
    EXPECT_EQ(controller->controls()->timeText(), "0:08");

    controller->stop();
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->controls(), nullptr);
    EXPECT_FALSE(controller->escapeKey());
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(waitForSave());

    EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "pause", "resume", "stop" }));
    const std::vector<std::string> head(events.begin(), events.begin() + 6);
    EXPECT_EQ(
        head, (std::vector<std::string> { "recording", "tick 0:00", "paused", "tick 0:07", "resumed", "tick 0:07" }));
    EXPECT_EQ(events.back(), "stopped");
    EXPECT_EQ(saved, saveFolder.filePath("Recording.mp4"));
    EXPECT_FALSE(QFileInfo::exists(temp));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "finished");
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0], std::pair(QString("Saving\u2026"), false));
    EXPECT_EQ(toasts[1], std::pair(QString("Recording saved"), false));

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
    EXPECT_TRUE(controller->isStarting());
    EXPECT_FALSE(controller->isRecording());
    ASSERT_NE(controller->countdown(), nullptr);
    EXPECT_EQ(controller->countdown()->shownText(), "3");
    EXPECT_EQ(controller->escapeKey(), Key(53, 0));
    // A second start while counting down does nothing.
    controller->start(screenTarget());
    EXPECT_EQ(requests.size(), 1u);

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->countdown() && controller->countdown()->shownText() == "2"; }, 2000));
    ASSERT_TRUE(press(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStarting(); }, 2000));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(recorderLog->calls, std::vector<std::string> { "cancel" });
    EXPECT_FALSE(std::filesystem::exists(requests[0].file));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(keys.empty());
}

TEST_F(RecordingControllerTest, CountdownRunsToItsEndThenControlEscStops)
{
    Settings::setInt(SettingsKey::recordingCountdown, 3);
    controller->start(RecordingTarget::areaOf(QGuiApplication::primaryScreen(), Rect { 100.5, 50, 301, 200 }));
    ASSERT_NE(controller->outline(), nullptr);
    EXPECT_EQ(controller->outline()->geometry(), QRect(97, 47, 308, 206));
    EXPECT_EQ(requests[0].target.kind, StreamTarget::Kind::area);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isRecording(); }, 3000));
    EXPECT_EQ(controller->countdown(), nullptr);
    EXPECT_FALSE(press(0)); // plain Esc belongs to the recorded application again
    ASSERT_TRUE(press(0x1000));
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->outline(), nullptr);
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(recorderLog->calls, (std::vector<std::string> { "start", "stop" }));
}

TEST_F(RecordingControllerTest, CallsThatDontApplyDoNothing)
{
    controller->stop();
    controller->togglePause();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(requests.empty());

    // Without the keys the recording still runs and stops from the controls.
    refuseKeys = true;
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_FALSE(controller->escapeKey());
    controller->start(screenTarget());
    EXPECT_EQ(requests.size(), 1u);
    controller->controls()->stopButton()->click();
    EXPECT_FALSE(controller->isRecording());
    ASSERT_TRUE(waitForSave());
}

TEST_F(RecordingControllerTest, AFailedStartCleansUpAndTellsTheUser)
{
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        toasts.clear();
        permissionWindows = 0;
        requests.clear();
        recorderLog = std::make_shared<RecorderLog>();
        makeError = row.failMaking ? std::optional(RecordingError::captureFailed("no display")) : std::nullopt;
        recorderLog->startError = row.failMaking ? std::nullopt : std::optional(RecordingError::captureFailed("gone"));
        captureGranted = row.granted;
        controller->start(RecordingTarget::areaOf(QGuiApplication::primaryScreen(), Rect { 10, 10, 100, 100 }));
        EXPECT_FALSE(controller->isRecording());
        EXPECT_FALSE(controller->isStarting());
        EXPECT_EQ(controller->outline(), nullptr);
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(static_cast<int>(toasts.size()), row.toasts);
        if (!toasts.empty())
            EXPECT_EQ(toasts[0], std::pair(QString("Couldn't start recording"), true));
        EXPECT_EQ(permissionWindows, row.permissionWindows);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(requests[0].file));
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(RecordingControllerTest, AnUnexpectedStopSavesWhatWasRecordedAndAFailedFinishSaysWhy)
{
    controller->start(screenTarget());
    ASSERT_TRUE(controller->isRecording());
    recorderLog->stopError = RecordingError::writeFailed("No space left on device");
    // From the recorder's own thread, as the real one reports it.
    std::thread([report = recorderLog->unexpectedStop] {
        report(RecordingError::writeFailed("No space left on device"));
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, 2000));
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(events.back(), "stopped");
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1], std::pair(QString("Couldn't write the video: No space left on device"), true));
    // What was written stays playable where it is.
    EXPECT_EQ(saved, QString::fromStdString(recorderLog->file.string()));
    EXPECT_TRUE(QFileInfo::exists(saved));

    // A late report of that recording reaches nothing.
    recorderLog->unexpectedStop(RecordingError::noFrames());
    QTest::qWait(50);
    EXPECT_EQ(saves, 1);
}

TEST_F(RecordingControllerTest, OptionsComeFromTheSettingsAndGifRecordsNoSound)
{
    Settings::setInt(SettingsKey::recordingFPS, 60);
    Settings::setBool(SettingsKey::recordingSystemAudio, true);
    Settings::setBool(SettingsKey::recordingMicrophone, true);
    Settings::setString(SettingsKey::recordingFormat, "mp4");
    RecordingOptions options = RecordingController::optionsFromSettings();
    EXPECT_EQ(options.fps, 60);
    EXPECT_TRUE(options.systemAudio);
    EXPECT_TRUE(options.microphone);
    Settings::setString(SettingsKey::recordingFormat, "gif");
    options = RecordingController::optionsFromSettings();
    EXPECT_FALSE(options.systemAudio);
    EXPECT_FALSE(options.microphone);
    Settings::setString(SettingsKey::recordingFormat, "mp4");
    Settings::setInt(SettingsKey::recordingFPS, 30);
    Settings::setBool(SettingsKey::recordingSystemAudio, false);
    Settings::setBool(SettingsKey::recordingMicrophone, false);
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
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()), 0);
    EXPECT_FALSE(RecordingFiles::ensurePrivateFolder(folder));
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
    Expected<QString, QString> moved = RecordingFiles::moveInto(source, folder, "Take");
    ASSERT_TRUE(moved) << moved.error().toStdString();
    EXPECT_EQ(*moved, folder + "/Take.mp4");
    EXPECT_FALSE(QFileInfo::exists(source));

    ASSERT_TRUE(write(source, "two"));
    moved = RecordingFiles::moveInto(source, folder, "Take");
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, folder + "/Take 2.mp4");
    QFile first(folder + "/Take.mp4");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "one");

    // An unusable folder fails and keeps the recording.
    ASSERT_TRUE(write(source, "three"));
    EXPECT_FALSE(RecordingFiles::moveInto(source, "/proc/zorvik-cannot-be-here", "Take"));
    EXPECT_TRUE(QFileInfo::exists(source));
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
    EXPECT_EQ(RecordingControls::stopLabel(), QString::fromUtf8("Stop recording (\u2303ESC)"));

    RecordingControls controls;
    int stops = 0, pauses = 0;
    controls.onStop = [&] { ++stops; };
    controls.onPause = [&] { ++pauses; };
    controls.show(QGuiApplication::primaryScreen());
    ASSERT_NE(controls.panel(), nullptr);
    EXPECT_EQ(controls.timeText(), "0:00");
    EXPECT_EQ(controls.stopButton()->toolTip(), RecordingControls::stopLabel());
    controls.pauseButton()->click();
    controls.stopButton()->click();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(stops, 1);
    controls.setPaused(true);
    EXPECT_EQ(controls.pauseButton()->accessibleName(), "Resume recording");
    controls.setPaused(false);
    EXPECT_EQ(controls.pauseButton()->accessibleName(), "Pause recording");
    controls.hide();
    EXPECT_EQ(controls.panel(), nullptr);
}

} // namespace
} // namespace zorv
