/*
 * Drives a screen recording from start to saved file. start reads the settings, puts up the
 * outline, keystroke and webcam overlays, checks disk space, creates a locked spool folder holding
 * the job's facts, then either runs a countdown or makes the recorder and captures at once. The
 * recorder's engine may still be loading meanwhile, which engine_ and awaiting_ track. While
 * recording, a 500 ms timer ticks the clock, the controls and the cursor logger, and stops the
 * recording when the disk runs low. stop hands the recorder, logger, file and lock to a
 * RecordingSaver job, whose reports come back through deliver, finishSave and gifMade; serial_
 * lets late reports from an older recorder be ignored.
 */
#include "ZorvApp/recording/RecordingController.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/ScreenPixels.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/KeystrokeOverlay.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingOverlays.h"
#include "ZorvApp/recording/RecordingSettings.h"
#include "core/recording/RecordingMath.h"
#include "platform/engines/AudioTrackMixer.h"
#include "platform/engines/CameraEngine.h"
#include "platform/engines/MediaEngine.h"
#include "platform/recording/CursorLogger.h"
#include "platform/recording/GIFExporter.h"
#include "platform/recording/MediaSource.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <cmath>

namespace zorv {

namespace {

// Tries the screen holding the area's centre, then the one under the pointer, then the primary
// screen, so an area straddling two monitors goes with the one that holds its middle.
QScreen* screenShowing(const QRect& area)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(area.center()))
            return screen;
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

// The real platform's backend. Hooks left unset here, such as playSound, saveTarget or
// registerHotKey, are each tested before use below, so the controller still runs without them.
RecordingController::Backend RecordingController::Backend::system()
{
    Backend backend;
    backend.makeRecorder = &makeScreenRecorder;
    backend.now = &hostClockNow;
    backend.toast = [](const QString& message, bool isError) { Toast::show(message, isError); };
    // Always granted here, so with this backend a failed start always toasts rather than opening
    // the permissions view.
    backend.screenCaptureGranted = [] { return true; };
    backend.input = [] { return std::shared_ptr<GlobalInput>(makeGlobalInput()); };
    backend.showWebcam = [](const QRect& area) { return CameraBubble::showForRecording(area); };
    backend.mixDown = [](const std::filesystem::path& file, const std::atomic<bool>& cancelled) {
        return AudioTrackMixer::mixDown(file, &cancelled);
    };
    backend.makeGIF = &GIFExporter::exportVideo;
    // A failure is the recorder's to report.
    backend.prepareRecorder = [](std::function<void()> loaded) {
        loadMediaEngine([loaded](const std::optional<EngineError>&) { loaded(); });
    };
    // An invalid or unready volume gives no figure, and diskNearlyFull then treats the disk as not
    // full.
    backend.freeBytes = [](const QString& folder) -> std::optional<std::int64_t> {
        const QStorageInfo storage(folder);
        if (!storage.isValid() || !storage.isReady())
            return std::nullopt;
        return storage.bytesAvailable();
    };
    return backend;
}

// The reports capture this. The destructor resets saver_ before the rest of the controller's
// members are destroyed.
RecordingController::RecordingController(Backend backend)
    : backend_(std::move(backend))
    , context_(std::make_unique<QObject>())
{
    RecordingSaver::Reports reports;
    reports.saved = [this](const QString& file, const RecordingProject& project, bool micApart,
                        const std::optional<FrameTally>& frames) {
        deliver(file, project);
        if (micApart && backend_.toast)
            backend_.toast(QStringLiteral("The microphone was kept on its own audio track"), true);
        if (frames && frames->lostMuch())
            tellFramesLost(*frames);
    };
    reports.failed
        = [this](const QString& message, const std::optional<QString>& kept) { finishSave(kept, message, true); };
    reports.recovered = [this](const QString& file, const RecordingProject&) {
        // Found at start-up, long after the recording: told, but not put on the clipboard.
        if (backend_.toast)
            backend_.toast(QStringLiteral("Recovered an unfinished recording as ") + QFileInfo(file).fileName(), false);
        if (onSaved)
            onSaved(file);
    };
    reports.projectAdded = [] { RecordingProject::prune(); };
    reports.gifMade = [this](const std::optional<QString>& gif) { gifMade(gif); };
    saver_ = std::make_unique<RecordingSaver>(std::move(reports));
}

RecordingController::~RecordingController()
{
    // A load under way is not waited for: what it reports afterwards is dropped.
    relay_.close();
    // A recording still running at teardown is cancelled, not handed to the saver.
    if (recorder_)
        recorder_->cancel();
    saver_.reset();
    countdown_.reset();
    hideOverlays();
}

void RecordingController::onMainThread(std::function<void()> work)
{
    // Tied to our context object, so nothing queued runs after the controller is gone.
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

// GIF output carries no audio, so with that format the two audio options are not read from the
// settings.
RecordingOptions RecordingController::optionsFromSettings()
{
    RecordingOptions options;
    options.fps = RecordingSettings::recordingFPS();
    options.showsCursor = Settings::boolValue(SettingsKey::recordingShowsCursor);
    options.showsClicks = Settings::boolValue(SettingsKey::recordingShowsClicks);
    options.at1x = Settings::boolValue(SettingsKey::recordingAt1x);
    options.hidesNotifications = Settings::boolValue(SettingsKey::recordingHidesNotifications);
    if (RecordingSettings::recordingFormatRaw() != "gif") {
        options.systemAudio = Settings::boolValue(SettingsKey::recordingSystemAudio);
        options.microphone = Settings::boolValue(SettingsKey::recordingMicrophone);
    }
    return options;
}

// An area is held relative to its screen in fractional points and is widened outward to whole
// points. For example, x 10.4 with width 100.2 gives left 10 and right ceil(110.6) = 111, so the
// width is 101, and the result is then shifted by the screen's top-left. Without a screen, a
// display gives an empty rect and an area is taken from origin 0,0.
QRect RecordingController::globalArea(const RecordingTarget& target)
{
    switch (target.kind) {
    case RecordingTarget::Kind::display:
        return target.screen ? target.screen->geometry() : QRect();
    case RecordingTarget::Kind::area: {
        const QPoint origin = target.screen ? target.screen->geometry().topLeft() : QPoint();
        const int left = static_cast<int>(std::floor(target.area.x));
        const int top = static_cast<int>(std::floor(target.area.y));
        const int right = static_cast<int>(std::ceil(target.area.x + target.area.width));
        const int bottom = static_cast<int>(std::ceil(target.area.y + target.area.height));
        return QRect(origin.x() + left, origin.y() + top, right - left, bottom - top);
    }
    case RecordingTarget::Kind::window:
        return target.windowFrame;
    }
    return {};
}

// Pixel geometry and scale come from the target's screen. Without a screen the pixels stay default
// and the scale is 1; a window target uses only the scale.
StreamTarget RecordingController::streamTarget(const RecordingTarget& target)
{
    const double scale = target.screen ? target.screen->devicePixelRatio() : 1.0;
    PixelRect pixels;
    if (target.screen) {
        const QRect device = screenPixelGeometry(target.screen);
        pixels = { device.x(), device.y(), device.width(), device.height() };
    }
    switch (target.kind) {
    case RecordingTarget::Kind::display:
        return StreamTarget::display(pixels, scale);
    case RecordingTarget::Kind::area:
        return StreamTarget::areaOf(pixels, scale, target.area);
    case RecordingTarget::Kind::window:
        return StreamTarget::windowOf(target.window, scale);
    }
    return {};
}

CaptureMapping RecordingController::captureMapping(
    const StreamTarget& stream, bool at1x, GlobalInput& input, const PixelSize& video)
{
    // The pointer comes in desktop pixels, so the mapping starts from the pixels the recorder reads,
    // not from the target's points.
    std::optional<PixelRect> frame;
    // Only a window target looks up a frame, and only one that input can find; otherwise
    // streamGeometry gets none. If there is no geometry, the mapping starts from an empty source
    // rect.
    if (stream.kind == StreamTarget::Kind::window)
        if (const std::optional<Rect> bounds = input.windowFrame(stream.window))
            frame = PixelRect { static_cast<int>(std::lround(bounds->x)), static_cast<int>(std::lround(bounds->y)),
                static_cast<int>(std::lround(bounds->width)), static_cast<int>(std::lround(bounds->height)) };
    const std::optional<StreamGeometry> geometry = streamGeometry(stream, at1x, frame);
    return CaptureMapping::ofSource(geometry ? geometry->source : PixelRect {}, video);
}

void RecordingController::start(const RecordingTarget& target)
{
    // One start or recording at a time: a call while either is under way is ignored.
    if (isRecording_ || starting_)
        return;
    starting_ = true;
    // Bumping serial_ makes any late report from an earlier recorder fail the serial check in
    // openFailed and unexpectedStop.
    ++serial_;
    // The last recording's file is the saver's now; a failed start must never remove it.
    currentFile_.clear();
    spoolFolder_.clear();
    spoolLock_.reset();
    options_ = optionsFromSettings();
    // Only a whole display can't be kept clear of the controls; see showControls.
    avoidsArea_ = target.kind != RecordingTarget::Kind::display;
    format_ = RecordingSettings::recordingFormatRaw() == "gif" ? RecordingFormat::gif : RecordingFormat::mp4;
    const QRect area = globalArea(target);
    if (target.kind == RecordingTarget::Kind::area)
        outline_ = makeAreaOutline(area);
    // Every failure below goes through failStart, whose hideOverlays takes these down again.
    startOverlays(target, area);

    // Checked before any spool folder exists, so this failure leaves nothing to remove.
    if (diskNearlyFull()) {
        failStart(QStringLiteral("the disk is almost full"),
            QStringLiteral("Couldn't start recording: the disk is almost full"));
        return;
    }
    const Expected<RecordingFiles::Spool, QString> made = RecordingFiles::newSpool();
    if (!made) {
        failStart(made.error());
        return;
    }
    const QString spool = made->folder;
    // From here spoolFolder_ is set, so any failure removes the folder; currentFile_ is the
    // spool's video file that the recorder writes.
    spoolFolder_ = spool;
    spoolLock_ = made->lock;
    currentFile_ = QDir(spool).filePath(QLatin1String(RecordingFiles::kSpoolVideo));
    if (const std::optional<QString> error = RecordingSaver::writeFacts(spool, jobFacts())) {
        failStart(*error);
        return;
    }
    const int seconds = RecordingSettings::recordingCountdown();
    // With a countdown, the engine load starts now and overlaps it; without one, the load waits
    // until capture has begun, at the end of start.
    if (seconds > 0)
        prepare();
    if (engine_ != Engine::ready && seconds > 0) {
        // The countdown shows at once; the recorder follows as soon as its engine is in, which
        // the countdown usually outlasts.
        awaiting_ = AwaitingEngine { target, spool, area, std::nullopt };
        // Modifier 0 means plain Esc stops the recording during the countdown; capture switches it
        // to Ctrl+Esc.
        setEscapeHotKey(0);
        runCountdown(seconds, area);
        return;
    }
    // A recorder made while its engine loads captures from the key all the same: what it
    // captures waits for the engine.
    if (const std::optional<QString> failure = makeRecorder(target, spool)) {
        failStart(*failure);
        return;
    }
    setEscapeHotKey(0);
    if (seconds > 0) {
        runCountdown(seconds, area);
        return;
    }
    capture(area);
    // After capture has begun: while the engine's libraries are mapped no thread can be created.
    prepare();
}

// Returns the error text, or nothing once recorder_ is set. A cursor logger is made only when the
// backend supplies an input; it maps pointer pixels onto the recorder's video size, writes the
// spool's pointer log and, for a window target, is told the window.
std::optional<QString> RecordingController::makeRecorder(const RecordingTarget& target, const QString& spool)
{
    const StreamTarget stream = streamTarget(target);
    Expected<std::unique_ptr<ScreenRecorder>, RecordingError> made
        = backend_.makeRecorder({ stream, options_, QFile::encodeName(currentFile_).toStdString() });
    if (!made)
        return QString::fromStdString(made.error().description());
    recorder_ = std::move(*made);
    if (std::shared_ptr<GlobalInput> input = backend_.input ? backend_.input() : nullptr) {
        const CaptureMapping mapping = captureMapping(stream, options_.at1x, *input, recorder_->videoSize());
        cursorLogger_ = std::make_shared<CursorLogger>(std::move(input), mapping,
            target.kind == RecordingTarget::Kind::window ? std::optional(target.window) : std::nullopt,
            QFile::encodeName(QDir(spool).filePath(QLatin1String(RecordingFiles::kPointerLog))).toStdString());
    }
    // The serial is captured so that this recorder's callbacks, queued to the main thread, are
    // ignored once a newer start has bumped serial_.
    const std::uint64_t serial = serial_;
    recorder_->onUnexpectedStop = [this, serial](const RecordingError& error) {
        onMainThread([this, serial, error] { unexpectedStop(serial, error); });
    };
    recorder_->onOpenFailed = [this, serial](const RecordingError& error) {
        onMainThread([this, serial, error] { openFailed(serial, error); });
    };
    return std::nullopt;
}

// Loads at most once, and only from unloaded. A backend without prepareRecorder counts as ready at
// once, so start never takes the awaiting path with it.
void RecordingController::prepare()
{
    if (engine_ != Engine::unloaded)
        return;
    if (!backend_.prepareRecorder) {
        engine_ = Engine::ready;
        return;
    }
    engine_ = Engine::loading;
    // The completion is posted through the relay, which the destructor closes, so a load that
    // finishes after the controller is gone is dropped.
    backend_.prepareRecorder([post = relay_.poster(), this] { post([this] { enginePrepared(); }); });
}

void RecordingController::enginePrepared()
{
    engine_ = Engine::ready;
    // The recorder is made here only if a countdown was waiting for the engine and the start is
    // still live; otherwise only the state changes.
    if (!awaiting_ || !starting_)
        return;
    // A recorder that can't be made ends the countdown, and the start fails as it ends.
    if (const std::optional<QString> failure = makeRecorder(awaiting_->target, awaiting_->spool)) {
        // During a countdown, the failure is parked in awaiting_ and the countdown is cancelled,
        // so the countdown's end calls failStart exactly once. Without a countdown, the start
        // fails here.
        if (countdown_) {
            awaiting_->failure = failure;
            countdown_->cancelled = true;
        } else {
            awaiting_.reset();
            failStart(*failure);
        }
        return;
    }
    // recorder_ exists now, so the countdown's end goes straight to capture.
    awaiting_.reset();
}

void RecordingController::runCountdown(int seconds, const QRect& area)
{
    countdown_ = std::make_unique<CountdownOverlay>();
    countdown_->onNumber = [this](int) {
        if (backend_.playTick && Settings::boolValue(SettingsKey::playSound))
            backend_.playTick();
    };
    countdown_->run(
        seconds, area,
        [this, area](bool finished) {
            // The overlay is done with itself by now; it goes once this call has returned.
            onMainThread([overlay = std::shared_ptr<CountdownOverlay>(std::move(countdown_))] {});
            // countdown_ is null from here, having been moved into the posted task, so stop no
            // longer sees a countdown. A parked engine failure takes precedence over both a finish
            // and a cancel.
            const std::optional<QString> failure = awaiting_ ? awaiting_->failure : std::nullopt;
            if (failure) {
                awaiting_.reset();
                failStart(*failure);
                return;
            }
            // Cancelled with no failure, for instance by stop or Esc: everything made so far is
            // dropped, spool folder included.
            if (!finished) {
                abandonStart();
                return;
            }
            if (awaiting_) {
                // The engine is still loading: capture begins now, and waits for it.
                const AwaitingEngine waiting = *awaiting_;
                awaiting_.reset();
                if (const std::optional<QString> made = makeRecorder(waiting.target, waiting.spool)) {
                    failStart(*made);
                    return;
                }
            }
            capture(area);
        },
        backend_.countdownStepMs);
}

// Undoes a start quietly: unlike failStart, it neither logs nor toasts.
void RecordingController::abandonStart()
{
    if (recorder_)
        recorder_->cancel();
    recorder_.reset();
    cursorLogger_.reset();
    RecordingFiles::removeFolder(spoolFolder_);
    awaiting_.reset();
    hideOverlays();
    starting_ = false;
}

void RecordingController::capture(const QRect& area)
{
    setEscapeHotKey(0x1000); // Ctrl+Esc once capture runs, so Esc is the recorded app's again
    // A logger that can't start is only logged, and the recording goes on without clicks.
    if (cursorLogger_)
        if (const std::optional<std::string> why = cursorLogger_->start())
            logLine(QStringLiteral("clicks are not logged: ") + QString::fromStdString(*why));
    // If the recorder won't start, the logger that is already running is stopped before failStart
    // drops it.
    if (const std::optional<RecordingError> error = recorder_->start()) {
        if (cursorLogger_)
            cursorLogger_->stop();
        failStart(QString::fromStdString(error->description()));
        return;
    }
    begin(area);
    // starting_ is cleared only after begin, so start stays locked out until the recording state
    // is in place.
    starting_ = false;
}

void RecordingController::begin(const QRect& area)
{
    isRecording_ = true;
    // The clock starts at the backend's now. The immediate tick shows the time before the first
    // 500 ms timeout.
    clock_ = RecordingClock(backend_.now());
    showControls(area);
    if (onStateChange)
        onStateChange(true);
    tick();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(500);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { tick(); });
    timer_->start();
}

void RecordingController::showControls(const QRect& area)
{
    QScreen* screen = screenShowing(area);
    if (!recorder_->leavesOutOwnWindows()) {
        // The video would show the panel: it goes on a monitor the recording doesn't see, and
        // where there is none, Stop and Pause stay in the tray and on Ctrl+Esc.
        QList<QRect> screens;
        for (QScreen* each : QGuiApplication::screens())
            screens.push_back(each->geometry());
        // The returned index refers to the same screens list, which is why it is looked up in
        // QGuiApplication::screens() below.
        const std::optional<qsizetype> apart = RecordingControls::screenApartFrom(screens, area);
        if (!apart) {
            logLine(QStringLiteral("recording controls hidden: the recording can't leave them out; stop with "
                                   "Ctrl+Esc or the tray"));
            return;
        }
        screen = QGuiApplication::screens().at(*apart);
    }
    controls_ = std::make_unique<RecordingControls>();
    controls_->onStop = [this] { stop(); };
    controls_->onPause = [this] { togglePause(); };
    // A whole screen can't be avoided; an area or a window can, where there is room.
    controls_->show(screen, avoidsArea_ ? area : QRect());
}

void RecordingController::failStart(const QString& reason, const QString& message)
{
    // Overlays and the recorder go first, then the logger, then the spool folder.
    hideOverlays();
    recorder_.reset();
    cursorLogger_.reset(); // its log file is closed before its folder goes
    if (!spoolFolder_.isEmpty())
        RecordingFiles::removeFolder(spoolFolder_);
    // Once nothing of it is left.
    logLine(QStringLiteral("couldn't start recording: ") + reason);
    // Toasts unless the backend reports no capture permission, in which case the permissions view
    // opens instead, if there is one.
    if (!backend_.screenCaptureGranted || backend_.screenCaptureGranted()) {
        if (backend_.toast)
            backend_.toast(message, true);
    } else if (backend_.showPermissions) {
        backend_.showPermissions();
    }
    starting_ = false;
}

void RecordingController::tick()
{
    // Does nothing before the clock exists or after stop. Runs on every timeout and on each pause
    // toggle.
    if (!clock_)
        return;
    if (cursorLogger_ && recorder_)
        cursorLogger_->noteTimeline(recorder_->timeline()); // for a recording cut short
    lastTick_ = QString::fromStdString(RecordingMath::elapsed(clock_->elapsed(backend_.now())));
    if (onTick)
        onTick(lastTick_);
    if (controls_)
        controls_->setTime(lastTick_);
    if (isRecording_ && diskNearlyFull()) {
        // Stopped while there is room to finish the file, rather than cut off by a failed write.
        logLine(QStringLiteral("recording stopped: the disk is almost full"));
        // Read by stop to switch to the disk-full toast, then cleared.
        stoppedForSpace_ = true;
        stop();
    }
    shareOwnWindows();
}

bool RecordingController::diskNearlyFull() const
{
    // Nearly full means less than kLowDiskBytes free in the projects' root folder; with no
    // freeBytes hook or no figure, it is never nearly full.
    if (!backend_.freeBytes)
        return false;
    const std::optional<std::int64_t> free = backend_.freeBytes(RecordingProject::rootFolder());
    return free && *free < kLowDiskBytes;
}

void RecordingController::recoverLeftovers()
{
    const RecordingFiles::Unfinished unfinished = RecordingFiles::takeUnfinished();
    if (unfinished.isEmpty())
        return;
    // What a recording's own facts don't say is taken from the settings as they are now.
    const RecordingOptions options = optionsFromSettings();
    RecordingSaver::Job defaults;
    defaults.info = { options.fps, options.showsCursor, options.showsClicks, {}, std::nullopt };
    defaults.format = RecordingSettings::recordingFormatRaw() == "gif" ? RecordingFormat::gif : RecordingFormat::mp4;
    defaults.target = backend_.saveTarget ? std::optional(backend_.saveTarget()) : std::nullopt;
    defaults.tools = backend_;
    saver_->recover(unfinished, defaults);
}

RecordingSaver::Job RecordingController::jobFacts() const
{
    RecordingSaver::Job job;
    job.info = { options_.fps, options_.showsCursor, options_.showsClicks, {}, std::nullopt };
    job.format = format_;
    // Mixing is asked for only when both system audio and the microphone are recorded. These facts
    // are written into the spool at start and become the job's base again at stop.
    job.mixes = options_.systemAudio && options_.microphone;
    return job;
}

void RecordingController::shareOwnWindows()
{
    if (!cursorLogger_)
        return;
    // Presses on our own windows (Stop, Pause, the webcam bubble) are the user talking to us, not
    // clicks in the recording; windows may move, so this is refreshed with every tick. A minimized
    // window counts as visible but isn't on the screen.
    std::vector<Rect> frames;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows that ignore input, such as the keystroke panel, are skipped, since no press can
        // land on them. Frames are converted to their screen's pixels to match the logger's
        // desktop pixels.
        if (!window->isVisible() || window->isMinimized() || window->testAttribute(Qt::WA_TransparentForMouseEvents)
            || window->windowFlags().testFlag(Qt::WindowTransparentForInput) || !window->screen())
            continue;
        const QRect pixels = pixelGeometryOn(window->screen(), window->frameGeometry());
        frames.push_back(Rect { static_cast<double>(pixels.x()), static_cast<double>(pixels.y()),
            static_cast<double>(pixels.width()), static_cast<double>(pixels.height()) });
    }
    cursorLogger_->setOwnWindows(std::move(frames));
}

void RecordingController::togglePause()
{
    if (!isRecording_ || !recorder_ || !clock_)
        return;
    // Recorder and clock pause or resume at the same instant, then a tick updates the shown time
    // and the controls at once.
    const double now = backend_.now();
    const bool pausing = !clock_->isPaused();
    if (pausing) {
        recorder_->pause();
        clock_->pause(now);
    } else {
        recorder_->resume();
        clock_->resume(now);
    }
    if (onPauseChange)
        onPauseChange(pausing);
    if (controls_)
        controls_->setPaused(pausing);
    tick();
}

void RecordingController::stop()
{
    // Also reached from the Esc hot key and the Stop control. During a countdown it only cancels
    // it, and the countdown's end does the rest.
    if (countdown_) {
        countdown_->cancelled = true;
        return;
    }
    if (awaiting_) {
        // Still waiting for the engine: nothing was captured yet.
        abandonStart();
        return;
    }
    if (!isRecording_ || !recorder_)
        return;
    // The recorder, logger and spool lock move into the job, so the controller is free for the
    // next start while the saver works.
    auto job = std::make_shared<RecordingSaver::Job>(jobFacts());
    job->recorder = std::move(recorder_);
    job->logger = std::move(cursorLogger_);
    if (job->logger)
        job->logger->stop();
    job->info.created = std::chrono::system_clock::now();
    job->rawFile = currentFile_;
    job->target = backend_.saveTarget ? std::optional(backend_.saveTarget()) : std::nullopt;
    job->tools = backend_;
    job->lock = std::move(spoolLock_);

    isRecording_ = false;
    clock_.reset();
    timer_.reset();
    hideOverlays();
    if (onStateChange)
        onStateChange(false);
    if (backend_.toast) {
        const QString saving
            = job->format == RecordingFormat::gif ? QStringLiteral("Making GIF\u2026") : QStringLiteral("Saving\u2026");
        if (stoppedForSpace_)
            backend_.toast(QStringLiteral("Recording stopped: the disk is almost full. ") + saving, true);
        else
            backend_.toast(saving, false);
    }
    stoppedForSpace_ = false;
    saver_->save(std::move(job));
}

void RecordingController::deliver(const QString& file, const RecordingProject& project)
{
    // The file goes on the clipboard as a file URL only when that setting is on. When quick access
    // is shown, it replaces the Saved toast.
    if (Settings::boolValue(SettingsKey::copyToClipboard)) {
        auto* data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(file) });
        QGuiApplication::clipboard()->setMimeData(data);
    }
    if (Settings::boolValue(SettingsKey::playSound) && backend_.playSound)
        backend_.playSound();
    if (Settings::boolValue(SettingsKey::showQuickAccess) && backend_.showQuickAccess)
        backend_.showQuickAccess(file, project);
    else if (backend_.toast)
        backend_.toast(QStringLiteral("Saved ") + QFileInfo(file).fileName(), false);
    if (onSaved)
        onSaved(file);
}

void RecordingController::tellFramesLost(const FrameTally& frames)
{
    // What was kept is delivered all the same: a jerky video beats none, but the user should know
    // before relying on it.
    const QString percent = QString::number(frames.droppedPercent());
    logLine(QStringLiteral("recording lost %1% of its frames (%2 of %3): the computer was too busy")
                .arg(percent, QString::number(frames.dropped), QString::number(frames.written + frames.dropped)));
    if (backend_.toast)
        backend_.toast(
            QStringLiteral("The recording lost %1% of its frames: the computer was too busy").arg(percent), true);
}

void RecordingController::makeGIFOf(const QString& video, std::function<void()> done)
{
    if (backend_.toast)
        backend_.toast(QStringLiteral("Making GIF\u2026"), false);
    // With no free name beside the video, an empty name is passed on.
    saver_->makeGIF(
        video, RecordingFiles::freeNameBeside(video, "gif").value_or(QString()), backend_.makeGIF, std::move(done));
}

void RecordingController::gifMade(const std::optional<QString>& gif)
{
    if (!gif) {
        if (backend_.toast)
            backend_.toast(QStringLiteral("Couldn't make the GIF"), true);
        if (onGIFMade)
            onGIFMade(std::nullopt);
        return;
    }
    // Unlike a saved video, a made GIF always goes on the clipboard, whatever the clipboard
    // setting says.
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(*gif) });
    QGuiApplication::clipboard()->setMimeData(data);
    if (Settings::boolValue(SettingsKey::playSound) && backend_.playSound)
        backend_.playSound();
    if (backend_.toast)
        backend_.toast(QStringLiteral("Copied ") + QFileInfo(*gif).fileName(), false);
    if (onGIFMade)
        onGIFMade(*gif);
}

void RecordingController::finishSave(const std::optional<QString>& file, const QString& message, bool isError)
{
    // Used for failed saves; onSaved still hears about the kept file, if there is one.
    if (backend_.toast)
        backend_.toast(message, isError);
    if (onSaved)
        onSaved(file);
}

void RecordingController::openFailed(std::uint64_t serial, const RecordingError& error)
{
    // Once stopped, the save reports it.
    if (serial != serial_ || !recorder_)
        return;
    recorder_->cancel();
    if (cursorLogger_)
        cursorLogger_->stop();
    // The state change is reported only if capture had begun, so a failure during start doesn't
    // look like a stop.
    const bool wasRecording = isRecording_;
    isRecording_ = false;
    clock_.reset();
    timer_.reset();
    if (wasRecording && onStateChange)
        onStateChange(false);
    // Nothing of it was written: the start failed, as it does when the engine fails before it.
    failStart(QString::fromStdString(error.description()));
}

void RecordingController::unexpectedStop(std::uint64_t serial, const RecordingError& error)
{
    // A recorder that stops on its own still gets its file saved through stop, unlike an open
    // failure.
    if (serial != serial_ || !isRecording_)
        return;
    logLine(QStringLiteral("recording stopped: ") + QString::fromStdString(error.description()));
    stop();
}

void RecordingController::waitForSaves()
{
    saver_->waitForDone();
}

void RecordingController::abandonSaves()
{
    saver_->cancelAndWait();
}

void RecordingController::hideOverlays()
{
    // Takes down whichever overlays are up, hiding each one before dropping it. The Esc hot key
    // goes too, so Esc no longer stops anything afterwards.
    if (outline_)
        outline_->close();
    outline_ = nullptr;
    if (keystrokes_)
        keystrokes_->hide();
    keystrokes_.reset();
    if (webcam_)
        webcam_->hide();
    webcam_.reset();
    if (controls_)
        controls_->hide();
    controls_.reset();
    clearEscapeHotKey();
}

void RecordingController::startOverlays(const RecordingTarget& target, const QRect& area)
{
    // Both are meant to be seen in the video; a single window's recording has no room for them.
    if (target.kind == RecordingTarget::Kind::window)
        return;
    if (Settings::boolValue(SettingsKey::recordingShowsKeystrokes)) {
        std::shared_ptr<GlobalInput> input = backend_.input ? backend_.input() : nullptr;
        if (input) {
            keystrokes_ = std::make_unique<KeystrokeOverlay>(std::move(input));
            if (const std::optional<QString> why = keystrokes_->show(area)) {
                logLine(QStringLiteral("keystrokes can't be shown: ") + *why);
                keystrokes_->hide();
                keystrokes_.reset();
            }
        }
        // Shown both when the backend gives no input and when the watch fails; the specific reason
        // goes only to the log.
        if (!keystrokes_ && backend_.toast)
            backend_.toast(QStringLiteral("Keystrokes can't be shown: this display has no X Input extension"), true);
    }
    if (Settings::boolValue(SettingsKey::recordingWebcam) && backend_.showWebcam)
        webcam_ = backend_.showWebcam(area);
}

void RecordingController::setEscapeHotKey(std::int64_t modifiers)
{
    // Replaces any earlier Esc binding, so moving from plain Esc to Ctrl+Esc at capture leaves a
    // single one. escapeKey_ is set only when registration returns a handle.
    clearEscapeHotKey();
    if (!backend_.registerHotKey)
        return;
    escapeHotKey_ = backend_.registerHotKey(kEscapeKeyCode, modifiers, [this] { stop(); });
    if (escapeHotKey_)
        escapeKey_ = std::pair(kEscapeKeyCode, modifiers);
}

void RecordingController::clearEscapeHotKey()
{
    if (escapeHotKey_ && backend_.unregisterHotKey)
        backend_.unregisterHotKey(*escapeHotKey_);
    escapeHotKey_.reset();
    escapeKey_.reset();
}

} // namespace zorv
