/*
 * Drives the recording editor. A preview widget shows the latest drawn picture scaled to fit. A
 * player decodes and draws pictures on its own drawing queue while sound plays. The window
 * controller holds the edits, reacts to the timeline and inspector, records undo steps, saves and
 * runs exports. Each edit goes from a callback into edits_, then to the timeline, the history, the
 * project's saved edits and a debounced preview rebuild that gives the player a new renderer.
 * Background work returns to the main thread through queued calls checked against QPointer,
 * generation counters or the shared wanted_ flag.
 */
#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/RegularFile.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/IconButton.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"
#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "ZorvApp/recordingeditor/RecordingInspector.h"
#include "ZorvApp/recordingeditor/RecordingTimelineView.h"
#include "core/recording/RecordingMath.h"
#include "platform/engines/VideoDecoder.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace zorv {

namespace {

// Read cap for edits.json; when no text or no decodable edits come back, edits_ keeps its
// defaults.
constexpr qint64 kMaxEditsBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxOutputBytes = 64 * 1024;
// Player clock period of about 30 ticks a second; the drawing loop sleeps half of it, which is 16
// ms after integer division.
constexpr int kTickMs = 33;

QString extensionOf(RecordingFormat format)
{
    return format == RecordingFormat::gif ? QStringLiteral("gif") : QStringLiteral("mp4");
}

// The renderer draws from the canvas's own byte order about twice as fast as from the decoder's.
QImage asCanvasOrder(const RgbaImage& picture)
{
    return wrapImage(picture, true).convertToFormat(QImage::Format_RGB32);
}

QString elapsedText(double seconds)
{
    return QString::fromStdString(RecordingMath::elapsed(seconds));
}

} // namespace

// ---------------------------------------------------------------------------------------------

RecordingPreviewView::RecordingPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Recording preview"));
    // The Ignored policy lets the layout size the view freely, whatever the picture's size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(200, 150);
}

void RecordingPreviewView::setFrame(QImage frame)
{
    frame_ = std::move(frame);
    update();
}

void RecordingPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // darker(115) divides the window colour's value by 1.15, giving a slightly darker backdrop
    // behind the picture.
    painter.fillRect(rect(), palette().color(QPalette::Window).darker(115));
    if (frame_.isNull())
        return;
    // Example: an 800x600 view gives a 752x560 area. A 1920x1080 picture is scaled to 752x423 and
    // placed 68.5 px below the area's top.
    const QRectF area = QRectF(rect()).adjusted(24, 20, -24, -20);
    QSizeF size = QSizeF(frame_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

// Any press on the view is passed on; the editor uses it to toggle playback.
void RecordingPreviewView::mousePressEvent(QMouseEvent*)
{
    if (onClick)
        onClick();
}

// ---------------------------------------------------------------------------------------------

RecordingPlayer::RecordingPlayer(QString video, QObject* parent)
    : QObject(parent)
    , video_(std::move(video))
    , sound_(SoundPlayback::make(QFile::encodeName(video_).toStdString()))
{
    // The timer only advances the shown time and detects the end; pictures come from the drawing
    // queue.
    clock_.setInterval(kTickMs);
    connect(&clock_, &QTimer::timeout, this, [this] { tick(); });
}

RecordingPlayer::~RecordingPlayer()
{
    sound_->stop();
    stopDrawing();
}

// renderer_ is guarded by mutex_ because drawing tasks copy it from their own thread.
void RecordingPlayer::setRenderer(std::shared_ptr<const RecordingRenderer> renderer)
{
    {
        const std::lock_guard lock(mutex_);
        renderer_ = std::move(renderer);
    }
    // A paused picture is drawn again with the new look; a playing one picks it up at once.
    if (!playing_)
        seek(time_);
}

// Delivers a drawn picture through a queued call, so onFrame runs on the player's thread and not
// on the drawing thread.
void RecordingPlayer::post(QImage image, std::uint64_t generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, image = std::move(image), generation] {
            // A picture of an earlier seek or play never replaces a newer one.
            if (generation == generation_.load() && onFrame)
                onFrame(image);
        },
        Qt::QueuedConnection);
}

// Stops playback and bumps the generation so pictures from earlier requests are dropped. It then
// decodes and draws the single picture at t on the drawing queue.
void RecordingPlayer::seek(double t)
{
    time_ = t;
    if (playing_) {
        // pause() recomputes time_ from the clock, so t is set again after it.
        pause();
        time_ = t;
    }
    const std::uint64_t generation = ++generation_;
    std::shared_ptr<const RecordingRenderer> renderer;
    {
        const std::lock_guard lock(mutex_);
        renderer = renderer_;
    }
    // With no renderer yet nothing is drawn; setRenderer calls seek again while paused once one
    // arrives.
    if (!renderer)
        return;
    drawing_.post([this, t, renderer, generation] {
        if (overtaken(generation))
            return;
        // Each seek opens a decoder of its own, separate from the one playback uses.
        auto decoder = VideoDecoder::open(QFile::encodeName(video_).toStdString());
        if (!decoder)
            return;
        VideoDecoder& d = *decoder.value();
        auto first = d.next();
        if (!first)
            return;
        // The first picture's time is the origin that editor times count from; for example, a
        // first picture at 1.2 s and t = 3 seek to 4.2 s.
        const double origin = first->time;
        std::optional<DecodedFrame> shown = std::move(first);
        // At t = 0, or when the seek fails, the first picture is shown instead.
        if (t > 0 && d.seek(origin + t))
            shown = d.next();
        // Checked again after decoding and after drawing, because a newer seek or play may have
        // started meanwhile.
        if (!shown || overtaken(generation))
            return;
        auto image = renderer->render(asCanvasOrder(shown->image), t);
        if (image && !overtaken(generation))
            post(std::move(*image), generation);
    });
}

// Starts the wall clock at time_, then queues a drawing loop that follows its own clock, starts
// the sound from time_ to the end, and starts the tick timer.
void RecordingPlayer::play()
{
    if (playing_)
        return;
    playing_ = true;
    startedAt_ = time_;
    elapsed_.start();
    const std::uint64_t generation = ++generation_;
    drawing_.post([this, from = time_, generation] {
        auto decoder = VideoDecoder::open(QFile::encodeName(video_).toStdString());
        if (!decoder)
            return;
        VideoDecoder& d = *decoder.value();
        // A missing next time falls back to 0 as the origin.
        const auto origin = d.nextTime().value_or(0);
        d.seek(origin + from);
        DecodedFrame frame;
        bool haveFrame = false;
        const auto begun = std::chrono::steady_clock::now();
        while (!overtaken(generation)) {
            // Times follow the wall clock from the start of this loop, counted from the play
            // position from.
            const double t = from + std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            // Stops drawing 0.05 s past the end, so the last pictures before the end are still
            // drawn.
            if (t > end_.load() + 0.05)
                break;
            // Late pictures are skipped rather than queued, so a slow draw never lags the sound.
            if (d.advanceTo(origin + t, frame))
                haveFrame = true;
            else if (!haveFrame && !d.next(frame))
                break;
            else
                haveFrame = true;
            // The renderer is read again on every pass, so a look set by setRenderer shows on the
            // next picture.
            std::shared_ptr<const RecordingRenderer> renderer;
            {
                const std::lock_guard lock(mutex_);
                renderer = renderer_;
            }
            if (renderer)
                if (auto image = renderer->render(asCanvasOrder(frame.image), t))
                    post(std::move(*image), generation);
            // Each pass draws at most one picture and then sleeps 16 ms. When advanceTo fails, the
            // picture already held is drawn again; before any picture exists, a failed read ends
            // the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs / 2));
        }
    });
    // Sound plays from time_ to the end that is current now.
    sound_->start(time_, end_.load());
    clock_.start();
    if (onPlayingChanged)
        onPlayingChanged(true);
}

void RecordingPlayer::pause()
{
    if (!playing_)
        return;
    playing_ = false;
    clock_.stop();
    sound_->stop();
    // Example: started at 2 s with 3500 ms elapsed and the end at 5 s gives time_ = 5, not 5.5.
    time_ = std::min(end_.load(), startedAt_ + static_cast<double>(elapsed_.elapsed()) / 1000.0);
    stopDrawing();
    if (onPlayingChanged)
        onPlayingChanged(false);
}

void RecordingPlayer::tick()
{
    // Uses the same start time and elapsed clock as pause(), so both agree on the current time.
    const double t = startedAt_ + static_cast<double>(elapsed_.elapsed()) / 1000.0;
    const double end = end_.load();
    if (t >= end) {
        // Playback stops by itself at the trim end; the last picture drawn stays.
        playing_ = false;
        clock_.stop();
        sound_->stop();
        time_ = end;
        stopDrawing();
        if (onTime)
            onTime(end);
        if (onPlayingChanged)
            onPlayingChanged(false);
        return;
    }
    time_ = t;
    if (onTime)
        onTime(t);
}

// ---------------------------------------------------------------------------------------------

RecordingEditorWindowController::RecordingEditorWindowController(
    RecordingEditors& owner, const RecordingProject& project, const std::optional<QString>& file)
    : owner_(owner)
    , project_(project)
    , hold_(project.folder)
{
    // outputs_ maps a lowercase extension to a known output file, for example "mp4" to the file
    // given.
    if (file)
        outputs_.insert(QFileInfo(*file).suffix().toLower(), *file);
    if (const auto text = readRegularFile(project_.file("edits.json"), kMaxEditsBytes))
        if (auto decoded = RecordingEdits::decode(text->toStdString()))
            edits_ = decoded.value();
    // The history clock gives each undo step a time in seconds since the editor opened.
    historyClock_.start();
    // Single-shot, so each scheduleRefresh restarts the delay and a burst of changes yields one
    // rebuild.
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refreshPreview(false); });
    buildWindow();
}

RecordingEditorWindowController::~RecordingEditorWindowController()
{
    // Quitting, or the end of an export after the window closed.
    *wanted_ = false;
    // Cancelling before exports_ goes lets the export worker stop early rather than render to the
    // end.
    if (progress_)
        progress_->cancel();
    exports_.reset();
    // Removes an export file still sitting in the temporary folder.
    if (!rendered_.isEmpty())
        QFile::remove(rendered_);
    // Only when closed() never ran, such as on quitting with the window open, is the owner told
    // here.
    if (!closed_) {
        qApp->removeEventFilter(this);
        owner_.closed(this);
    }
    // The window is not deleted on close, so the controller deletes it.
    delete window_;
}

// Builds the window's widgets and connects their callbacks; the widget callbacks that hold a
// QPointer do nothing once the controller is gone.
void RecordingEditorWindowController::buildWindow()
{
    window_ = new QMainWindow;
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->setWindowTitle(QStringLiteral("Edit Recording"));
    // Filtering the window catches its Close event, which runs closed().
    window_->installEventFilter(this);

    preview_ = new RecordingPreviewView;
    preview_->onClick = [self = QPointer(this)] {
        if (self)
            self->togglePlay();
    };
    // The player is parented to the controller, so it lives as long as the controller rather than
    // the window.
    player_ = new RecordingPlayer(project_.file("raw.mp4"), this);
    // These three capture this directly; only the player calls them, and the controller owns the
    // player.
    player_->onFrame = [this](const QImage& image) { preview_->setFrame(image); };
    player_->onTime = [this](double t) { timeChanged(t); };
    player_->onPlayingChanged = [this](bool playing) {
        playButton_->setIcon(Symbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    };

    playButton_ = new IconButton(QStringLiteral("play.fill"), QStringLiteral("Play (Space)"), {}, QSize(30, 28));
    connect(playButton_, &QAbstractButton::clicked, this, [this] { togglePlay(); });
    timeLabel_ = new QLabel(QStringLiteral("0:00 / 0:00"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    timeLabel_->setFont(mono);
    timeLabel_->setForegroundRole(QPalette::PlaceholderText);
    progressBar_ = new QProgressBar;
    // Range 0 to 1000 matches the export's progress fraction times 1000.
    progressBar_->setRange(0, 1000);
    progressBar_->setFixedWidth(180);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelExport(); });

    auto* transport = new QWidget;
    auto* transportRow = new QHBoxLayout(transport);
    transportRow->setContentsMargins(10, 6, 16, 0);
    transportRow->setSpacing(6);
    transportRow->addWidget(playButton_);
    transportRow->addWidget(timeLabel_);
    transportRow->addStretch(1);
    transportRow->addWidget(progressBar_);
    transportRow->addWidget(cancelButton_);

    timelineSlot_ = new QWidget;
    new QVBoxLayout(timelineSlot_);
    timelineSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    timeline_ = new RecordingTimelineView;
    timelineSlot_->layout()->addWidget(timeline_);
    {
        QPointer self(this);
        // A seek from the timeline updates the time label at once, without waiting for the player.
        timeline_->onSeek = [self](double t) {
            if (!self)
                return;
            self->player_->seek(t);
            self->timeChanged(t);
        };
        timeline_->onTrimChange = [self](double start, double end) {
            if (self)
                self->trimChanged(start, end);
        };
        timeline_->onZoomsChange = [self](const std::vector<ZoomSegment>& zooms) {
            if (self)
                self->zoomsChanged(zooms);
        };
        timeline_->onSelectZoom = [self](const std::optional<ZoomSegment>& zoom) {
            if (self) {
                // A zoom picked on the timeline is remembered by ID, so reselectZoom can find it
                // again after the zooms change.
                self->selectedZoomID_ = zoom ? std::optional(zoom->id) : std::nullopt;
                self->inspector_->showSelectedZoom(zoom);
            }
        };
    }

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* left = new QWidget;
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(preview_, 1);
    column->addWidget(separator);
    column->addWidget(transport);
    column->addSpacing(4);
    column->addWidget(timelineSlot_);

    sidebar_ = new SidebarPanel;
    inspector_ = new RecordingInspector(edits_.style, owner_.backend().editGradient);
    sidebar_->setContent(inspector_);
    QPointer self(this);
    inspector_->onChange = [self](const RecordingStyle& style) {
        if (self)
            self->styleChanged(style);
    };
    inspector_->onPreview = [self](const std::optional<RecordingStyle>& style) {
        if (self)
            self->previewStyle(style);
    };
    inspector_->onSelectedZoomChange = [self](std::optional<double> depth) {
        if (self)
            self->selectedZoomChanged(depth);
    };
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left, 1);
    row->addWidget(sidebar_);
    window_->setCentralWidget(content);

    auto* toolbar = new QToolBar;
    toolbar->setObjectName(QStringLiteral("ZorvRecordingToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The expanding spacer pushes the export buttons to the right end of the toolbar.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    gifItem_ = new QToolButton;
    gifItem_->setObjectName(QStringLiteral("zorv.recording.gif"));
    gifItem_->setToolTip(KeyNames::withKey(
        QStringLiteral("Save as an animated GIF and copy it"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    connect(gifItem_, &QToolButton::clicked, this, [this] { exportAs(RecordingFormat::gif); });
    mp4Item_ = new QToolButton;
    mp4Item_->setObjectName(QStringLiteral("zorv.recording.mp4"));
    mp4Item_->setToolTip(
        KeyNames::withKey(QStringLiteral("Save as MP4 and copy it"), QKeySequence(Qt::CTRL | Qt::Key_S)));
    connect(mp4Item_, &QToolButton::clicked, this, [this] { exportAs(RecordingFormat::mp4); });
    toolbar->addWidget(gifItem_);
    toolbar->addWidget(mp4Item_);
    window_->addToolBar(Qt::TopToolBarArea, toolbar);
    // Sets the first button labels and hides the progress bar and the Cancel button.
    setExporting(std::nullopt);

    // A text field being edited takes these keys for itself first.
    undoAction_ = new QAction(QStringLiteral("Undo"), window_);
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = new QAction(QStringLiteral("Redo"), window_);
    redoAction_->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    // Both start disabled; updateUndoActions enables them as the history fills.
    for (QAction* action : { undoAction_, redoAction_ }) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        window_->addAction(action);
    }
    connect(undoAction_, &QAction::triggered, this, [this] { undo(); });
    connect(redoAction_, &QAction::triggered, this, [this] { redo(); });
    // The editors' Close key; this window has no menu bar to carry it.
    auto* closeAction = new QAction(QStringLiteral("Close"), window_);
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(closeAction);
    connect(closeAction, &QAction::triggered, window_, &QWidget::close);

    // The subtitle has no place of its own in a window title here; it follows the title.
    const auto known = outputs_.isEmpty() ? QString() : QFileInfo(outputs_.first()).fileName();
    window_->setWindowTitle(
        QStringLiteral("Edit Recording — ") + (known.isEmpty() ? QStringLiteral("Not saved yet") : known));

    // Falls back to a 1280x860 area when no screen is under the mouse.
    QRect visible(0, 0, 1280, 860);
    if (QScreen* screen = screenUnderMouse())
        visible = screen->availableGeometry();
    // Example: a 1440x900 area gives 1224x765, and a 1920x1080 area is capped at 1280x860; the
    // resize below never goes under 820x520.
    const QSize size(std::min(1280, static_cast<int>(visible.width() * 0.85)),
        std::min(860, static_cast<int>(visible.height() * 0.85)));
    window_->setMinimumSize(820, 520);
    window_->resize(size.expandedTo(QSize(820, 520)));
    // Centres the window on the chosen screen area.
    window_->move(visible.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

// Opens the raw recording to learn its duration, fills the player and timeline from the edits,
// builds the first preview synchronously and shows the window. It returns false without showing
// the window when the recording is missing or won't open.
bool RecordingEditorWindowController::load()
{
    const QString raw = project_.file("raw.mp4");
    std::optional<QString> failure;
    if (!QFileInfo(raw).isFile()) {
        failure = QStringLiteral("the recording is missing");
    } else {
        auto decoder = VideoDecoder::open(QFile::encodeName(raw).toStdString(), { std::nullopt, 1 });
        if (!decoder)
            failure = QString::fromStdString(decoder.error().description());
        else {
            duration_ = decoder.value()->duration();
            // A zero, negative or NaN duration falls back to the duration in the project info, if
            // there is one.
            if (!(duration_ > 0))
                if (const auto info = project_.info(); info && info->duration)
                    duration_ = *info->duration;
        }
    }
    if (failure) {
        logLine(QStringLiteral("couldn't open recording project: ") + *failure);
        Toast::show(QStringLiteral("Couldn't open the recording"), true);
        return false;
    }
    // The pointer track loads in the background; cursorArrived completes the zoom setup when it
    // comes.
    loadCursor();
    // No saved trim end means the trim runs to the end of the recording.
    if (!edits_.trimEnd)
        edits_.trimEnd = duration_;
    const auto [start, end] = edits_.trimRange(duration_);
    player_->setEnd(end);
    timeline_->setDuration(duration_);
    timeline_->setTrimStart(start);
    timeline_->setTrimEnd(end);
    timeline_->setZooms(edits_.zooms);
    timeline_->setNewZoomScale(edits_.style.zoomDepth);
    // Built on this thread so the seek just after has a renderer to draw with.
    refreshPreview(true);
    player_->seek(start);
    timeChanged(start);
    loadThumbnails();
    present();
    return true;
}

void RecordingEditorWindowController::present()
{
    // The application-wide key filter is installed once, however often the window is presented.
    if (!keyMonitor_) {
        qApp->installEventFilter(this);
        keyMonitor_ = true;
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    preview_->setFocus();
}

// Sees events for every object in the application. It takes only the window's Close, and Space,
// Ctrl+S or Ctrl+Shift+S pressed in this window.
bool RecordingEditorWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close) {
        closed();
        // Returning false lets the window close as usual.
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    // Keys typed in another window or a dialog are never taken.
    if (!target || target->window() != window_)
        return false;
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        // A text field being edited keeps its keys.
        if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
            return false;
        // The keypad flag is dropped so keys from the number pad match too.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool isSpace = key->key() == Qt::Key_Space && modifiers == Qt::NoModifier;
        const bool isSave = key->key() == Qt::Key_S
            && (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
        if (!isSpace && !isSave)
            return false;
        // Accepting the override makes Qt send the key on as a KeyPress instead of running a
        // shortcut with it, and the KeyPress then acts below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (isSpace)
            togglePlay();
        else
            exportAs(modifiers.testFlag(Qt::ShiftModifier) ? RecordingFormat::gif : RecordingFormat::mp4);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RecordingEditorWindowController::timeChanged(double t)
{
    const auto [start, end] = edits_.trimRange(duration_);
    timeline_->setCurrentTime(t);
    // Example: a trim from 2 to 12 s and t = 5 show 3 s elapsed of 10 s; a time before the trim
    // start shows 0.
    timeLabel_->setText(elapsedText(std::max(t - start, 0.0)) + QStringLiteral(" / ") + elapsedText(end - start));
}

void RecordingEditorWindowController::togglePlay()
{
    if (player_->isPlaying()) {
        player_->pause();
        return;
    }
    const auto [start, end] = edits_.trimRange(duration_);
    const double now = player_->currentTime();
    // A playhead within 0.05 s of the trim end, or before the trim start, moves to the start
    // before playing.
    if (now >= end - 0.05 || now < start) {
        player_->seek(start);
        timeChanged(start);
    }
    // Set again so playback stops at the current trim end.
    player_->setEnd(end);
    player_->play();
}

void RecordingEditorWindowController::save() const
{
    project_.saveEdits(edits_);
}

void RecordingEditorWindowController::recordStep(const RecordingEdits& before, RecordingEditsHistory::Kind kind)
{
    // Hands the history the edits before and after a change, with its kind and the time in seconds
    // since opening.
    history_.record(before, edits_, kind, static_cast<double>(historyClock_.elapsed()) / 1000);
    updateUndoActions();
}

void RecordingEditorWindowController::updateUndoActions()
{
    undoAction_->setEnabled(history_.canUndo());
    redoAction_->setEnabled(history_.canRedo());
}

void RecordingEditorWindowController::undo()
{
    // The history takes the current edits and returns the earlier state, if any; applyEdits then
    // pushes it everywhere without recording a new step.
    if (const auto earlier = history_.undo(edits_))
        applyEdits(*earlier);
}

void RecordingEditorWindowController::redo()
{
    if (const auto later = history_.redo(edits_))
        applyEdits(*later);
}

void RecordingEditorWindowController::applyEdits(const RecordingEdits& edits)
{
    // Replaces the whole edit state, then brings the player, timeline, inspector, selection and
    // time label in line, saves, and schedules a preview rebuild.
    edits_ = edits;
    // Zooms put back are the ones to keep, whether or not the pointer track has arrived.
    zoomsAwaitCursor_ = false;
    const auto [start, end] = edits_.trimRange(duration_);
    player_->setEnd(end);
    timeline_->setTrimStart(start);
    timeline_->setTrimEnd(end);
    timeline_->setZooms(edits_.zooms);
    timeline_->setNewZoomScale(edits_.style.zoomDepth);
    inspector_->setStyle(edits_.style);
    reselectZoom();
    timeChanged(player_->currentTime());
    updateUndoActions();
    save();
    scheduleRefresh(40);
}

void RecordingEditorWindowController::trimChanged(double start, double end)
{
    const RecordingEdits before = edits_;
    edits_.trimStart = start;
    edits_.trimEnd = end;
    // No preview rebuild is scheduled for a trim; only the player's end and the time label follow
    // it.
    player_->setEnd(edits_.trimRange(duration_).second);
    timeChanged(player_->currentTime());
    recordStep(before, RecordingEditsHistory::Kind::trim);
    save();
}

void RecordingEditorWindowController::zoomsChanged(const std::vector<ZoomSegment>& zooms)
{
    const RecordingEdits before = edits_;
    edits_.zooms = zooms;
    // Marks the zooms as edited by hand, which keeps them when automatic zoom is turned off.
    edits_.zoomsEdited = true;
    timeline_->setZooms(edits_.zooms);
    recordStep(before, RecordingEditsHistory::Kind::zooms);
    save();
    scheduleRefresh(40);
}

void RecordingEditorWindowController::styleChanged(const RecordingStyle& style)
{
    const RecordingEdits before = edits_;
    const bool oldAuto = edits_.style.autoZoom;
    const double oldDepth = edits_.style.zoomDepth;
    edits_.style = style;
    // Zooms made from the clicks replace those there were, hand-made ones too: a step of its own,
    // so that undoing it brings them back.
    auto kind = RecordingEditsHistory::Kind::style;
    // The automatic-zoom setting is unchanged here, so a new depth goes to every zoom, hand-made
    // ones included.
    if (oldAuto == style.autoZoom) {
        if (oldDepth != style.zoomDepth)
            for (ZoomSegment& zoom : edits_.zooms)
                zoom.scale = style.zoomDepth;
    } else if (!(oldAuto && edits_.zoomsEdited)) {
        // Reached when automatic zoom changes, except when it is turned off over hand-edited
        // zooms, which then stay; the zooms are rebuilt from the clicks read so far.
        edits_.regenerateZooms(cursor_.track.clicks, duration_);
        // If the pointer track hasn't arrived yet, cursorArrived rebuilds the zooms again from its
        // clicks.
        zoomsAwaitCursor_ = !cursorRead_;
        kind = RecordingEditsHistory::Kind::replacement;
    }
    recordStep(before, kind);
    // The toast waits until the clicks are known, because before that an empty result means
    // nothing yet.
    if (!oldAuto && style.autoZoom && edits_.zooms.empty() && cursorRead_)
        Toast::show(QStringLiteral("No clicks in this recording to zoom on"));
    timeline_->setZooms(edits_.zooms);
    timeline_->setNewZoomScale(style.zoomDepth);
    reselectZoom();
    save();
    scheduleRefresh(40);
}

void RecordingEditorWindowController::reselectZoom()
{
    // A selected zoom that no longer exists is let go; one that does shows its new depth.
    std::optional<ZoomSegment> selected;
    if (selectedZoomID_)
        for (const ZoomSegment& zoom : edits_.zooms)
            if (zoom.id == *selectedZoomID_)
                selected = zoom;
    selectZoom(selected);
}

void RecordingEditorWindowController::selectZoom(const std::optional<ZoomSegment>& zoom)
{
    selectedZoomID_ = zoom ? std::optional(zoom->id) : std::nullopt;
    timeline_->setSelectedZoomID(selectedZoomID_);
    inspector_->showSelectedZoom(zoom);
}

// A depth sets the selected zoom's scale, and no depth removes that zoom and clears the selection;
// either way the zooms count as edited by hand.
void RecordingEditorWindowController::selectedZoomChanged(std::optional<double> depth)
{
    if (!selectedZoomID_)
        return;
    const auto found = std::find_if(
        edits_.zooms.begin(), edits_.zooms.end(), [&](const ZoomSegment& zoom) { return zoom.id == *selectedZoomID_; });
    if (found == edits_.zooms.end())
        return;
    const RecordingEdits before = edits_;
    if (depth) {
        found->scale = *depth;
    } else {
        edits_.zooms.erase(found);
        selectZoom(std::nullopt);
    }
    edits_.zoomsEdited = true;
    timeline_->setZooms(edits_.zooms);
    recordStep(before, RecordingEditsHistory::Kind::zooms);
    save();
    scheduleRefresh(40);
}

// Gives the edits as the preview should show them: the committed ones, or the committed ones with
// a hovered style applied as styleChanged would apply it, leaving edits_ and the history alone.
RecordingEdits RecordingEditorWindowController::shownEdits() const
{
    RecordingEdits copy = edits_;
    if (!previewedStyle_)
        return copy;
    const RecordingStyle& previewed = *previewedStyle_;
    const bool committedAuto = edits_.style.autoZoom;
    copy.style = previewed;
    // Turning automatic zoom off previews no zooms unless they were edited by hand; turning it on
    // previews zooms rebuilt from the clicks.
    if (!previewed.autoZoom && committedAuto && !edits_.zoomsEdited)
        copy.zooms.clear();
    else if (previewed.autoZoom && !committedAuto)
        copy.regenerateZooms(cursor_.track.clicks, duration_);
    return copy;
}

void RecordingEditorWindowController::previewStyle(const std::optional<RecordingStyle>& style)
{
    if (style == previewedStyle_)
        return;
    previewedStyle_ = style;
    // Hovering waits 120 ms, so passing over several choices rebuilds once; ending the preview
    // restores the committed look after 40 ms.
    scheduleRefresh(style ? 120 : 40);
}

void RecordingEditorWindowController::scheduleRefresh(int delayMs)
{
    refreshTimer_.start(delayMs);
}

void RecordingEditorWindowController::refreshPreview(bool immediately)
{
    const RecordingEdits shown = shownEdits();
    // Copies are taken so the background task works on values of its own.
    const RecordingProject project = project_;
    const RecordingProject::Cursor cursor = cursor_;
    // The preview composition is capped at the preview's largest size.
    const std::optional<QSizeF> cap = QSizeF(kPreviewMaxWidth, kPreviewMaxHeight);
    // Builds on the calling thread; load() uses this path.
    if (immediately) {
        auto built = RecordingExporter::composition(project, shown, cursor, cap);
        if (!built)
            logLine(QStringLiteral("couldn't update the recording preview: ")
                + QString::fromStdString(built.error().description()));
        else
            player_->setRenderer(built.value().renderer);
        return;
    }
    // Built off the main thread; only the newest request's result is taken.
    const std::uint64_t generation = ++refreshGeneration_;
    QPointer self(this);
    // The shared wanted flag lets a queued task skip its work once the controller's destructor has
    // cleared it.
    owner_.backend().previews->start([self, project, shown, cursor, cap, generation, wanted = wanted_] {
        if (!*wanted)
            return;
        auto built = RecordingExporter::composition(project, shown, cursor, cap);
        QMetaObject::invokeMethod(
            qApp,
            [self, built = std::move(built), generation]() mutable {
                // A result is dropped when the controller is gone or closed, or when a newer
                // request was made; if requests 3 and 4 both finish, only 4 is applied.
                if (!self || self->closed_ || generation != self->refreshGeneration_)
                    return;
                if (!built)
                    logLine(QStringLiteral("couldn't update the recording preview: ")
                        + QString::fromStdString(built.error().description()));
                else
                    self->player_->setRenderer(built.value().renderer);
            },
            Qt::QueuedConnection);
    });
}

// Decodes kThumbnailCount pictures at the midpoints of equal parts of the recording; for example,
// 10 thumbnails over 60 s are taken at 3, 9, 15 and so on up to 57 s.
void RecordingEditorWindowController::loadThumbnails()
{
    QPointer self(this);
    const QString raw = project_.file("raw.mp4");
    const double duration = duration_;
    owner_.backend().thumbnails->start([self, raw, duration, wanted = wanted_] {
        std::vector<QImage> images;
        auto decoder = VideoDecoder::open(QFile::encodeName(raw).toStdString());
        if (decoder && duration > 0) {
            VideoDecoder& d = *decoder.value();
            const double origin = d.nextTime().value_or(0);
            // The wanted flag is checked on each pass, so the destructor can stop the decoding
            // early.
            for (int i = 0; i < kThumbnailCount && *wanted; ++i) {
                const double t = (i + 0.5) * duration / kThumbnailCount;
                // A failed seek or read skips that thumbnail, so fewer images may arrive.
                if (!d.seek(origin + t))
                    continue;
                auto frame = d.next();
                if (!frame)
                    continue;
                // Each picture is shrunk to fit within 240x160 while keeping its shape.
                images.push_back(wrapImage(std::move(frame->image), true)
                                     .scaled(240, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
        // The list is delivered even when empty, as when the decoder won't open.
        QMetaObject::invokeMethod(
            qApp,
            [self, images = std::move(images)] {
                if (self) {
                    self->thumbnails_ = images;
                    self->timeline_->setThumbnails(images);
                }
            },
            Qt::QueuedConnection);
    });
}

void RecordingEditorWindowController::loadCursor()
{
    QPointer self(this);
    // Reads the pointer track on the thumbnail worker and passes it to cursorArrived on the main
    // thread unless the editor has closed.
    owner_.backend().thumbnails->start([self, project = project_, wanted = wanted_] {
        if (!*wanted)
            return;
        RecordingProject::Cursor cursor = project.loadCursor();
        QMetaObject::invokeMethod(
            qApp,
            [self, cursor = std::move(cursor)]() mutable {
                if (self && !self->closed_)
                    self->cursorArrived(std::move(cursor));
            },
            Qt::QueuedConnection);
    });
}

void RecordingEditorWindowController::cursorArrived(RecordingProject::Cursor cursor)
{
    cursor_ = std::move(cursor);
    cursorRead_ = true;
    if (cursor_.tooLarge)
        Toast::show(QStringLiteral("Opened without the pointer: its track is too large"), true);
    // Zooms waiting for the clicks are rebuilt only while automatic zoom is on and no zoom was
    // edited by hand; this rebuild records no undo step.
    if (zoomsAwaitCursor_ && edits_.style.autoZoom && !edits_.zoomsEdited) {
        edits_.regenerateZooms(cursor_.track.clicks, duration_);
        timeline_->setZooms(edits_.zooms);
        selectZoom(std::nullopt);
        save();
        if (edits_.zooms.empty() && !cursor_.tooLarge)
            Toast::show(QStringLiteral("No clicks in this recording to zoom on"));
    }
    zoomsAwaitCursor_ = false;
    // Rebuilds the preview now that the pointer track is known.
    refreshPreview(false);
}

// Picks where an export goes: the existing output of this format, else a free name beside another
// existing output, else a destination in the backend's save target.
Expected<QString, QString> RecordingEditorWindowController::output(RecordingFormat format) const
{
    const QString ext = extensionOf(format);
    if (auto found = outputs_.find(ext); found != outputs_.end() && QFileInfo(found.value()).isFile())
        return found.value();
    for (const QString& other : outputs_) {
        if (!QFileInfo(other).isFile())
            continue;
        if (const std::optional<QString> name = RecordingFiles::freeNameBeside(other, ext.toStdString()))
            return *name;
    }
    const std::optional<RecordingSaveTarget> target
        = owner_.backend().saveTarget ? owner_.backend().saveTarget() : std::nullopt;
    // No save target, or no way to ask for one, ends in an error.
    if (!target)
        return Unexpected(QStringLiteral("no save folder"));
    return RecordingFiles::destination(format, *target);
}

// With a format, both export buttons are disabled, the one exporting reads "Exporting…", and
// progress and Cancel show; with none, everything goes back. Progress restarts at 0 either way.
void RecordingEditorWindowController::setExporting(std::optional<RecordingFormat> format)
{
    gifItem_->setEnabled(!format);
    mp4Item_->setEnabled(!format);
    gifItem_->setText(format == RecordingFormat::gif ? QStringLiteral("Exporting…") : QStringLiteral("Export GIF"));
    mp4Item_->setText(format == RecordingFormat::mp4 ? QStringLiteral("Exporting…") : QStringLiteral("Export MP4"));
    progressBar_->setVisible(format.has_value());
    cancelButton_->setVisible(format.has_value());
    progressBar_->setValue(0);
}

void RecordingEditorWindowController::cancelExport()
{
    // Only asks the running export to stop; its completion still reaches finishExport.
    if (progress_)
        progress_->cancel();
}

void RecordingEditorWindowController::exportAs(RecordingFormat format)
{
    // One export at a time: a request while one runs is ignored.
    if (exporting_)
        return;
    const auto destination = output(format);
    if (!destination) {
        Toast::show(QStringLiteral("Couldn't create a file in the screenshots folder"), true);
        return;
    }
    const auto folder = RecordingFiles::ensurePrivateFolder(RecordingFiles::tempFolder());
    if (!folder) {
        logLine(QStringLiteral("recording export failed: ") + folder.error());
        Toast::show(QStringLiteral("Couldn't export the recording"), true);
        return;
    }
    exporting_ = format;
    setExporting(format);
    player_->pause();
    const QString ext = extensionOf(format);
    // A fresh UUID name in the private temporary folder keeps exports from colliding with each
    // other.
    const QString rendered = QDir(*folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + "." + ext);
    progress_ = std::make_shared<ExportProgress>();
    QPointer bar(progressBar_);
    // Progress arrives on the export worker; it is forwarded to the main thread and dropped if the
    // bar is gone.
    progress_->onProgress = [bar](double fraction) {
        QMetaObject::invokeMethod(
            qApp,
            [bar, fraction] {
                if (bar)
                    bar->setValue(static_cast<int>(fraction * 1000));
            },
            Qt::QueuedConnection);
    };
    rendered_ = rendered;
    // The editor outlives its window until the export ends; quitting cancels the export and joins
    // its worker before the editor goes, so a late completion finds nobody.
    if (!exports_)
        exports_ = std::make_unique<SerialQueue>("zorv.export");
    QPointer self(this);
    // The worker gets copies of the project and edits, so edits made during the export don't
    // change it.
    exports_->post([self, format, project = project_, edits = edits_, rendered, progress = progress_,
                       target = *destination] {
        const auto failure = format == RecordingFormat::gif
            ? RecordingExporter::renderGIF(project, edits, rendered, progress.get())
            : RecordingExporter::render(project, edits, rendered, progress.get());
        std::optional<QString> error;
        // A cancel becomes an empty error text, a failure its description, and success no error;
        // finishExport tells the three apart.
        if (failure)
            error = failure->kind == RecordingError::Kind::cancelled ? QString()
                                                                     : QString::fromStdString(failure->description());
        QMetaObject::invokeMethod(
            qApp,
            [self, format, rendered, error, target] {
                // With the controller gone, the rendered file is removed here instead.
                if (self)
                    self->finishExport(format, rendered, error, target);
                else
                    QFile::remove(rendered);
            },
            Qt::QueuedConnection);
    });
}

void RecordingEditorWindowController::finishExport(RecordingFormat format, const QString& rendered,
    const std::optional<QString>& renderError, const QString& destination)
{
    std::optional<QString> error = renderError;
    QString placed;
    if (!error) {
        // The earlier output isn't overwritten: it goes to the trash, where it can be restored.
        // Only a file this recording's exports made goes; anything else (a link, a file the user
        // changed, a path a stray "output.json" names) stays, and the new file takes the next free
        // name beside it, as it does when the trash can't take the old one.
        if (project_.madeByExport(destination))
            QFile::moveToTrash(destination);
        const QFileInfo target(destination);
        // The new file keeps the destination's folder, base name and suffix, so clip.mp4 gives
        // clip and mp4 in the same folder.
        auto moved = RecordingFiles::moveInto(rendered, target.absolutePath(), target.completeBaseName().toStdString(),
            RecordingFiles::Keep::none, target.suffix().toStdString());
        if (moved)
            placed = *moved;
        else
            error = moved.error();
    }
    // The temporary file is removed whatever the outcome.
    QFile::remove(rendered);
    rendered_.clear();
    // An empty error means the export was cancelled, and nothing is shown.
    if (error && !error->isEmpty()) {
        logLine(QStringLiteral("recording export failed: ") + *error);
        Toast::show(QStringLiteral("Couldn't export the recording"), true);
    } else if (!error) {
        // The placed file becomes this format's output, so the next export of the same format
        // targets it again.
        outputs_.insert(extensionOf(format), placed);
        project_.setLastOutput(placed);
        window_->setWindowTitle(QStringLiteral("Edit Recording — ") + QFileInfo(placed).fileName());
        // The clipboard takes ownership of the mime data.
        auto* data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(placed) });
        QGuiApplication::clipboard()->setMimeData(data);
        if (Settings::boolValue(SettingsKey::playSound) && owner_.backend().playSound)
            owner_.backend().playSound();
        Toast::show(QStringLiteral("Saved and copied ") + QFileInfo(placed).fileName());
    }
    exporting_.reset();
    progress_.reset();
    // closed() left the deletion to this point while the export ran.
    if (closed_) {
        deleteLater();
        return;
    }
    setExporting(std::nullopt);
}

// Runs once when the window closes. It stops key filtering, playback and any pending refresh,
// saves, and tells the owner. It then deletes the controller later, unless an export is running,
// in which case finishExport deletes it.
void RecordingEditorWindowController::closed()
{
    if (closed_)
        return;
    closed_ = true;
    qApp->removeEventFilter(this);
    player_->pause();
    refreshTimer_.stop();
    save();
    owner_.closed(this);
    if (!exporting_)
        deleteLater();
}

} // namespace zorv
