/*
 * Builds and owns the application's concrete service graph. The constructor creates the pools,
 * recognition, after-capture pipeline, recording editors and history, then fills in the editor
 * services, the quick-access panel and the recording controller that depend on them. The static
 * builders turn calls into other subsystems into bundles of lambdas. The instance ones capture
 * this or raw pointers to members, so what they return must not outlive this object. wire supplies
 * the coordinator for the eyedropper, and finishWork cancels or waits for background work before
 * the destructor drains the pools.
 */
#include "ZorvApp/shell/Services.h"

#include "ZorvApp/aftercapture/AfterCapture.h"
#include "ZorvApp/agent/AgentsPane.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/CaptureFailureAlert.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/capture/SaveNaming.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/TextRecognitionService.h"
#include "ZorvApp/editor/EditorServices.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/gradients/BackgroundsPane.h"
#include "ZorvApp/gradients/GradientBuilder.h"
#include "ZorvApp/gradients/InlineColorPicker.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/history/ProjectFiles.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/WheelGuard.h"
#include "ZorvApp/preferences/HelpWindowController.h"
#include "ZorvApp/preferences/PreferencesWindowController.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentInspector.h"
#include "ZorvApp/present/PresentPreviewView.h"
#include "ZorvApp/present/PresentSettings.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"
#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "ZorvApp/shell/HotKeyCenter.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "core/capture/FilenameTemplate.h"
#include "core/recording/RecordingMath.h"
#include "platform/capture/WindowList.h"
#include "platform/engines/TextRecognizer.h"
#include "platform/sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace zorv {

// Members initialise in declaration order, so recognition_ exists before afterCapture_ and
// history_ take backgroundRecognition. quickAccess_ is still null here: afterCapture_'s panel
// callback reads it only when called, and the body sets it. history_ holds editor_ by reference
// while editor_ is still empty.
Services::Services(Dialogs dialogs, ApplicationMenuActions application, RecordingController::Backend recorder)
    : dialogs_(std::move(dialogs))
    , windowList_(makeWindowList())
    , recognition_(
          std::make_unique<TextRecognitionService>([] { return std::shared_ptr<TextRecognizer>(makeTextRecognizer()); },
              [] { return std::shared_ptr<BarcodeReader>(makeBarcodeReader()); }, pools_.recognition(),
              [] { return std::shared_ptr<TextRecognizer>(makeTextRecognizer(1)); }, pools_.backgroundRecognition()))
    , afterCapture_(std::make_unique<AfterCapture>(
          makeSoundPlayer(), [this](const Capture& capture) { quickAccess_->showPanel(capture); },
          backgroundRecognition()))
    , recordingEditors_(std::make_unique<RecordingEditors>(recordingEditorsBackend(pools_, gradientEditor())))
    , history_(historyServices(dialogs_, *recordingEditors_, editor_, backgroundRecognition()))
{
    KeyNames::install();
    WheelGuard::install();
    // Built after history_ because the pin action copies that bundle. history_'s openEditor
    // already refers to editor_, so it sees the values assigned here.
    editor_ = editorServices(pools_.presentRender(), pools_.encoding(), history_, gradientEditor());
    // editorServices sets no application menu items, so they are added after it returns.
    editor_.application = std::move(application);
    // The GIF export lambda reads recording_ through this only when invoked, so recording_ being
    // set on the next line is enough. recording_ in turn needs this controller for its corner
    // panel.
    quickAccess_ = std::make_unique<QuickAccessController>(quickAccessServices(*recordingEditors_, editor_,
        [this](const QString& video, std::function<void()> done) { recording_->makeGIFOf(video, std::move(done)); }));
    recording_ = std::make_unique<RecordingController>(recordingBackend(std::move(recorder), *quickAccess_));
}

// Captures the service pointer rather than this, so the callable depends only on recognition_
// staying alive, not on the rest of Services.
HistoryStore::RecognizeText Services::backgroundRecognition()
{
    TextRecognitionService* recognition = recognition_.get();
    return [recognition](HistoryStore::TextSource source, std::shared_ptr<std::atomic<bool>> cancel,
               std::function<void(HistoryStore::RecognizedText)> done) {
        recognition->recognizeInBackground(std::move(source), std::move(cancel), std::move(done));
    };
}

InlineColorPicker::PickScreenColor Services::screenColorPicker()
{
    // The gradient editor's eyedropper samples through the capture flows' frozen-screen overlay.
    return [this](InlineColorPicker::PickCompletion done) {
        // Until wire has run, coordinator_ is null and the completion gets nullopt at once, so a
        // picker is never left waiting. A null completion is simply dropped.
        if (coordinator_)
            coordinator_->pickScreenColor(std::move(done));
        else if (done)
            done(std::nullopt);
    };
}

BackdropPicker::GradientEditor Services::gradientEditor()
{
    // Each gradient editor gets its own copy of the eyedropper callable, which still captures
    // this.
    return [pick = screenColorPicker()](QWidget* parent, const std::optional<CustomBackground>& editing,
               const GradientFill& start, const QString& name, std::function<void(const CustomBackground&)> onSave) {
        GradientBuilder::present(parent, editing, start, name, std::move(onSave), pick);
    };
}

HistoryWindowController& Services::historyWindow()
{
    // Made on the first call and reused afterwards. It is destroyed with Services while Qt still
    // runs.
    if (!historyWindow_)
        historyWindow_ = std::make_unique<HistoryWindowController>(history_);
    return *historyWindow_;
}

PreferencesWindowController& Services::preferencesWindow()
{
    // Lazily built like the history window; its hooks are taken once, at creation.
    if (!preferencesWindow_)
        preferencesWindow_ = std::make_unique<PreferencesWindowController>(preferencesHooks());
    return *preferencesWindow_;
}

PreferencesHooks Services::preferencesHooks()
{
    PreferencesHooks hooks;
    // The count and prune hooks call static store functions directly and capture nothing. Only the
    // backgrounds pane captures the eyedropper, and through it this.
    hooks.pruneHistory = [] { HistoryStore::prune(); };
    hooks.pruneRecordings = [] { RecordingProject::prune(); };
    hooks.historyCount = [] { return static_cast<int>(HistoryStore::entries().size()); };
    hooks.recordingCount = [] { return static_cast<int>(RecordingProject::all().size()); };
    // Each call creates a new parentless pane; the hook keeps no pointer to it.
    hooks.makeAgentsPane = [] { return new AgentsPane; };
    hooks.makeBackgroundsPane
        = [pick = screenColorPicker()] { return new BackgroundsPane(BackgroundStore::shared(), pick); };
    return hooks;
}

HistoryServices Services::historyServices(const Dialogs& dialogs, RecordingEditors& recordingEditors,
    const EditorServices& editor, HistoryStore::RecognizeText recognizeText)
{
    HistoryServices history;
    history.dialogs = dialogs;
    history.recognizeText = std::move(recognizeText);
    // Captures editor by reference so fields filled in after this call, as in the constructor, are
    // seen when an entry is opened.
    history.openEditor = [&editor](const Capture& capture, const EditorState& state, bool presenting) {
        EditorWindowController::show(editor, capture, state, presenting);
    };
    history.prepareEditor = [] { EditorWindowController::prepareFirstWindow(); };
    history.flatten = [](const Capture& capture, const EditorState& state) {
        // Flattening applies the Present look through PresentationRenderer::render.
        return flatten(capture, state, &PresentationRenderer::render);
    };
    history.copyToClipboard = [](const Capture& capture) { OutputService::copyToClipboard(capture, std::nullopt); };
    history.save = [](const Capture& capture) { return OutputService::save(capture, std::nullopt); };
    history.openRecording
        = [&recordingEditors](const RecordingProject& project) { recordingEditors.show(project, std::nullopt); };
    return history;
}

namespace {

// Each copy the editor makes counts; a write-back's copy still encoding when a newer one is made
// is dropped, so the clipboard never goes back to an older picture. Read on the encoding threads.
std::atomic<std::uint64_t>& editorCopyCount()
{
    static std::atomic<std::uint64_t> count = 0;
    return count;
}

} // namespace

EditorServices Services::editorServices(QThreadPool& previewPool, QThreadPool& encodingPool,
    const HistoryServices& history, BackdropPicker::GradientEditor editGradient)
{
    EditorServices editor;
    editor.presentLook = &PresentationRenderer::render;
    editor.dialogs = history.dialogs;
    editor.copyToClipboard = [](const Capture& capture) {
        // A direct copy also bumps the count, so any background copy queued earlier is dropped
        // rather than overwriting this newer picture.
        ++editorCopyCount();
        OutputService::copyToClipboard(capture, std::nullopt);
    };
    editor.copyInBackground = [&encodingPool](EditorServices::MakeCapture make) {
        // Example: copies numbered 5 and 6 are queued. When task 5 starts, the count is already 6,
        // so it returns at once, and only 6 reaches the clipboard.
        const std::uint64_t mine = ++editorCopyCount();
        // The downscale setting is read here on the calling thread when the copy is queued, not
        // inside the pool task.
        const bool downscale = Settings::boolValue(SettingsKey::downscaleTo1x);
        encodingPool.start([make = std::move(make), downscale, mine] {
            // Superseded before it started: edits in quick succession would otherwise queue one
            // full-size flatten and encode each, and every later copy would wait behind them all.
            if (mine != editorCopyCount())
                return;
            // A missing maker counts the same as a maker that produced nothing.
            std::optional<Capture> made = make ? make() : std::nullopt;
            // Checked again after the flatten, which can take long enough for a newer copy to have
            // been made.
            if (!made || mine != editorCopyCount())
                return;
            // The downscaled capture is the one encoded and later put on the clipboard with its
            // PNG, so image and bytes match.
            const Capture source = downscale ? OutputService::downscaledToPoints(*made) : std::move(*made);
            std::optional<QByteArray> png = OutputService::pngData(source.image, source.scale);
            if (!png)
                return;
            // The clipboard write is posted to the application object's thread. The count is
            // checked a third time there, since a newer copy may have come while this one was
            // encoding.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [source, mine, png = std::move(*png)]() mutable {
                    if (mine == editorCopyCount())
                        OutputService::copyToClipboard(source, std::move(png));
                },
                Qt::QueuedConnection);
        });
    };
    editor.save = [](const Capture& capture) { return OutputService::save(capture, std::nullopt); };
    editor.encodeForExport = [](const Capture& capture) -> std::optional<EditorServices::Encoded> {
        // An unrecognised raw format setting falls back to PNG.
        const ImageFormat format = fromRaw<ImageFormat>(CaptureSettings::exportFormatRaw()).value_or(ImageFormat::png);
        std::optional<QByteArray> bytes = OutputService::encodedData(capture, format, true);
        if (!bytes)
            return std::nullopt;
        return EditorServices::Encoded { std::move(*bytes), QString::fromUtf8(fileExtension(format).data()) };
    };
    editor.proposedName = [] { return CaptureSettings::filenameForNow(); };
    // Copies the history bundle, so pins use the dialogs and actions it held when the editor
    // services were built.
    editor.pin = [history](const Capture& capture) { PinWindowController::pin(capture, history); };
    editor.showHelp = [](const QString& topic) { HelpWindowController::shared().show(topic); };
    editor.updateHistory
        = [](const std::string& id, const EditorState& state) { return HistoryStore::update(id, state); };
    editor.retainEntry = [](const std::string& id) { HistoryStore::retain(id); };
    editor.releaseEntry = [](const std::string& id) { HistoryStore::release(id); };
    // Captures only the save-file dialog, not the whole history bundle.
    editor.saveProject = [saveFile = history.dialogs.saveFile](
                             const std::string& id, QWidget* parent) { ProjectFiles::save(id, parent, saveFile); };
    editor.lastPresentation = [] { return PresentSettings::lastPresentation(); };
    editor.makePresentSidebar
        = [editGradient](const Presentation& start, std::function<void(const Presentation&)> onChange,
              std::function<void(const std::optional<Presentation>&)> onPreview) {
              // The inspector is created without a parent and returned in the sidebar. The
              // sidebar's second member is left empty.
              auto* inspector = new PresentInspector(start, editGradient);
              inspector->onChange = std::move(onChange);
              inspector->onPreview = std::move(onPreview);
              return PresentSidebar { inspector, {} };
          };
    editor.setLastPresentation = [](const Presentation& look) { PresentSettings::setLastPresentation(look); };
    editor.downscaled
        = [](const Capture& capture, int maxPixels) { return PresentPreviewView::downscaled(capture, maxPixels); };
    editor.makePresentPreview = [&previewPool](std::function<void()> onZoomChange) {
        auto* view = new PresentPreviewView(previewPool);
        view->onZoomChange = std::move(onZoomChange);
        // The three callables hold a QPointer, so once the view widget is deleted they do nothing
        // (zoom gives nullopt) instead of touching freed memory.
        QPointer<PresentPreviewView> guarded(view);
        PresentPreview preview;
        preview.widget = view;
        preview.present = [guarded](const Capture& capture, const Presentation& look) {
            if (guarded)
                guarded->present(capture, look);
        };
        preview.clear = [guarded] {
            if (guarded)
                guarded->setImage({});
        };
        preview.zoomPercent = [guarded]() -> std::optional<int> {
            if (!guarded || guarded->image().isNull())
                return std::nullopt;
            const QImage& image = guarded->image();
            // Example: a 2000×1000 image at device pixel ratio 2 is 1000×500 points. A fit scale
            // of 0.5 for it gives 100 × 0.5, rounded to 50.
            const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
            return static_cast<int>(std::lround(100 * guarded->fitScale(points)));
        };
        return preview;
    };
    return editor;
}

QuickAccessController::Services Services::quickAccessServices(RecordingEditors& recordingEditors,
    const EditorServices& editor, std::function<void(const QString& video, std::function<void()> done)> exportGIF)
{
    QuickAccessController::Services quickAccess;
    // Copy and save use no bytes encoded ahead, unlike the editor's background copy.
    quickAccess.copyToClipboard = [](const Capture& capture) { OutputService::copyToClipboard(capture, std::nullopt); };
    quickAccess.save = [](const Capture& capture) { return OutputService::save(capture, std::nullopt); };
    quickAccess.pngData = [](const Capture& capture) {
        // The same bytes copying puts on the clipboard.
        const Capture shown
            = Settings::boolValue(SettingsKey::downscaleTo1x) ? OutputService::downscaledToPoints(capture) : capture;
        return OutputService::pngData(shown.image, shown.scale).value_or(QByteArray());
    };
    // The quick-access editor always opens with a fresh EditorState, unlike history, which passes
    // the entry's saved state.
    quickAccess.openEditor = [&editor](const Capture& capture, bool presenting) {
        EditorWindowController::show(editor, capture, EditorState {}, presenting);
    };
    quickAccess.exportGIF = std::move(exportGIF);
    quickAccess.editRecording = [&recordingEditors](const RecordingProject& project, const QString& file) {
        recordingEditors.show(project, file);
    };
    return quickAccess;
}

Services::~Services()
{
    // Cancels and waits here as well, then drains every pool before any member is destroyed.
    // Queued tasks holding pointers into members therefore finish first.
    finishWork();
    pools_.waitForDone();
}

CaptureCoordinator::Backend Services::captureBackend()
{
    // Starts from the system backend and replaces its delivery, capture-service, sound,
    // recognition, failure and recording hooks with ones tied to these services.
    CaptureCoordinator::Backend backend = CaptureCoordinator::Backend::system();
    AfterCapture* pipeline = afterCapture_.get();
    backend.deliver = [pipeline](const Capture& capture) { pipeline->handle(capture); };
    // Captures go to the pipeline: its backlog holds back their grabs.
    backend.captureService
        = [service = backend.captureService, backlog = pipeline->backlog()]() -> ScreenCaptureService& {
        ScreenCaptureService& captures = service();
        captures.setBacklog(backlog);
        return captures;
    };
    backend.playSound = [pipeline] { pipeline->playCaptureSound(); };
    // The same window list is shared with every backend built here.
    backend.windowList = windowList_;
    TextRecognitionService* recognition = recognition_.get();
    backend.recognizeImage
        = [recognition](const QImage& image, std::function<void(Expected<std::string, QString>)> done) {
              recognition->recognize(image, std::move(done));
          };
    backend.prepareRecognition = [recognition] { recognition->prepare(); };
    backend.showFailureAlert = [alert = dialogs_.alert](const CaptureError& error) {
        // The alert is given a way to open the permissions window.
        CaptureFailureAlert::show(
            error, [] { PermissionsWindowController::shared().show(); }, alert);
    };
    RecordingController* recording = recording_.get();
    backend.startAreaRecording
        = [recording](QScreen* screen, Rect points) { recording->start(RecordingTarget::areaOf(screen, points)); };
    backend.startWindowRecording = [recording](const ScreenWindow& window) {
        // The window record's frame is copied field by field into a QRect for the recording
        // target.
        const QRect frame(window.frame.x, window.frame.y, window.frame.width, window.frame.height);
        recording->start(RecordingTarget::windowOf(window.id, frame));
    };
    backend.prepareRecording = [recording] { recording->prepare(); };
    return backend;
}

void Services::wire(CaptureCoordinator& coordinator)
{
    // Held as a raw pointer, so the coordinator must outlive any eyedropper use through
    // screenColorPicker.
    coordinator_ = &coordinator;
}

RecordingController::Backend Services::recordingBackend(
    RecordingController::Backend backend, QuickAccessController& quickAccess)
{
    // Registration and removal go through the shared hot-key centre. The id it returns is what
    // unregisterHotKey later takes.
    backend.registerHotKey = [](std::int64_t keyCode, std::int64_t modifiers, std::function<void()> handler) {
        return HotKeyCenter::shared().registerHotKey(keyCode, modifiers, std::move(handler));
    };
    backend.unregisterHotKey = [](std::uint32_t id) { HotKeyCenter::shared().unregisterHotKey(id); };
    // The target is read from the current settings at each call, so a folder or template changed
    // between recordings is used.
    backend.saveTarget = [] { return recordingSaveTarget(OutputSettings::current()); };
    // Going through shared() creates the permissions window on first use, even when only the probe
    // is asked.
    backend.screenCaptureGranted = [] { return PermissionsWindowController::shared().probe().screenCaptureGranted(); };
    backend.showPermissions = [] { PermissionsWindowController::shared().show(); };
    // One sound player serves both the countdown tick and the saved sound.
    const std::shared_ptr<SoundPlayer> sound = makeSoundPlayer();
    backend.playTick = [sound] { sound->play(SoundPlayer::captureEvent, "Countdown"); };
    backend.playSound = [sound] { sound->play(SoundPlayer::captureEvent, "Recording saved"); };
    backend.showQuickAccess = [&quickAccess](const QString& file, const RecordingProject& project) {
        quickAccess.showRecording(file, project);
    };
    // The saver's wish to stop reaches the export through its progress: between the steps of its
    // set-up, and at every frame.
    const auto cancellable = [](auto render) {
        return [render](const RecordingProject& project, const RecordingEdits& edits, const QString& target,
                   const std::atomic<bool>& cancelled) {
            ExportProgress progress;
            progress.stopWith = &cancelled;
            // progress and cancelled are captured by reference. This is valid only while render
            // runs, since progress lives in this call's frame.
            progress.onProgress = [&](double) {
                if (cancelled)
                    progress.cancel();
            };
            // A stop already asked for before the call cancels the progress before render does any
            // work.
            if (cancelled)
                progress.cancel();
            return render(project, edits, target, &progress);
        };
    };
    // The generic wrapper serves both exporters, which take the same arguments.
    backend.render = cancellable(&RecordingExporter::render);
    backend.renderGIF = cancellable(&RecordingExporter::renderGIF);
    return backend;
}

RecordingEditors::Backend Services::recordingEditorsBackend(
    WorkerPools& pools, BackdropPicker::GradientEditor editGradient)
{
    RecordingEditors::Backend backend;
    backend.editGradient = std::move(editGradient);
    // Wrapped in an optional to fit the editors' backend, though a target is always produced here.
    backend.saveTarget = [] { return std::optional(recordingSaveTarget(OutputSettings::current())); };
    const std::shared_ptr<SoundPlayer> sound = makeSoundPlayer();
    backend.playSound = [sound] { sound->play(SoundPlayer::captureEvent, "Export saved"); };
    // Previews share the present-render pool with the image editor's previews; thumbnails get
    // their own pool.
    backend.previews = &pools.presentRender();
    backend.thumbnails = &pools.thumbnails();
    return backend;
}

RecordingSaveTarget Services::recordingSaveTarget(const OutputSettings& settings)
{
    // An empty template in the settings falls back to the default screenshot template.
    const std::string screenshotTemplate = settings.filenameTemplate.isEmpty()
        ? std::string(FilenameTemplate::defaultTemplate)
        : settings.filenameTemplate.toStdString();
    // The adapted template is rendered with the current time and then reduced to a safe base name.
    // If the result starts with a dot, it becomes "Recording".
    const std::string base = SaveNaming::safeBaseName(FilenameTemplate::render(
        RecordingMath::filenameTemplate(screenshotTemplate), std::chrono::system_clock::now(), std::nullopt));
    // A name that would be hidden gets the plain one.
    return { settings.folder, base.front() == '.' ? std::string("Recording") : base };
}

bool Services::finishWork()
{
    // Text being read for the search is only time: an image's reading can take a minute.
    recognition_->cancelAll();
    // An open under way is the user's to start again; a large one would hold the quit for seconds.
    FileOpening::cancelAll();
    // So is a history entry made from an opened file: its picture is still in the file.
    HistoryStore::stopEncodingForQuit();
    // Recording editors close before the pipeline is waited on, so their exports are cancelled
    // rather than awaited.
    recordingEditors_->closeAll();
    // Captures already in the after-capture steps are waited for, not cancelled, so their files
    // are written whole.
    afterCapture_->waitForDone();
    // A recording's render can take as long as the recording: it stops, and the next start
    // delivers the recording from its project.
    recording_->abandonSaves();
    // A cancelled reading stops within a word, except in the engine's page layout, which can
    // take seconds on a large image.
    return pools_.finishForQuit(std::chrono::milliseconds(250));
}

} // namespace zorv
