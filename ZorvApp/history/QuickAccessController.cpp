/*
 * Builds the corner panel that follows a capture or a saved recording and keeps its lifetime in
 * order. showPanel and showRecording each dismiss the panel on screen, remember what the new one
 * shows, build a thumbnail and a row of buttons, and pass them to presentPanel and present, which
 * place a frameless window at the bottom right of the screen under the pointer and start the
 * dismiss timer. Every button and callback reaches the controller through a QPointer, so one that
 * fires after the controller is gone does nothing. The timer is held while the pointer rests on
 * the panel or its GIF is being made, and restartDismissTimer gives the full time back afterwards.
 * A capture's drag file lives in its own folder under tempFolder(), and a folder still needed by a
 * running drag waits in pendingRemovals_ until dragEnded.
 */
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/capture/CaptureSettings.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/history/QuickAccessThumbnail.h"
#include "ZorvApp/history/RevealFile.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/kit/Toast.h"
#include "platform/recording/VideoProbe.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace zorv {
namespace {

// Bounds in points: captures shrink to fit 240 × 160 and recordings are fitted up or down to it,
// then each side is raised to at least 80 × 50.
constexpr double kMaxWidth = 240;
constexpr double kMaxHeight = 160;
constexpr int kMinWidth = 80;
constexpr int kMinHeight = 50;
// The panel's gap from the right and bottom edges of the screen's available area.
constexpr int kScreenMargin = 16;

// Shortens a path under the home folder for toasts, matching only at a path-component boundary:
// with home "/home/u", "/home/u/Pictures" becomes "~/Pictures" but "/home/uv" stays. An empty or
// "/" home is left alone, since every absolute path would match it.
QString abbreviatedHome(const QString& path)
{
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// An icon button falls back to its label where the desktop has no icon theme.
PillButton* iconButton(const QString& name, const QString& label, const char* themeIcon, std::function<void()> action)
{
    const QIcon icon = QIcon::fromTheme(QLatin1String(themeIcon));
    PillButton* button = PillButton::make(icon.isNull() ? label : QString(), std::move(action), icon);
    button->setObjectName(name);
    // The label stays in the tooltip and accessible name even when only the icon is drawn.
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

// The badge over a recording's picture that says a click edits it: a pencil in a white disc.
QPixmap editBadge(double scale)
{
    // Drawn at 32 points: the pixmap has scale × 32 device pixels a side (64 at scale 2), and its
    // device pixel ratio makes it show at 32 points.
    constexpr int kSide = 32;
    QPixmap pixmap(QSize(kSide, kSide) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawEllipse(QRectF(1, 1, kSide - 2, kSide - 2));
    // The origin moves to the disc's centre and turns 45°, so the shaft and tip, drawn along the y
    // axis, come out diagonal.
    painter.translate(kSide / 2.0, kSide / 2.0);
    painter.rotate(45);
    painter.setBrush(QColor(40, 40, 45));
    painter.drawRoundedRect(QRectF(-2.5, -9, 5, 13), 1, 1); // the shaft
    QPainterPath tip;
    // The tip is a triangle just past the shaft's lower end at y 4, from y 5 down to a point at y
    // 9.5.
    tip.moveTo(-2.5, 5);
    tip.lineTo(2.5, 5);
    tip.lineTo(0, 9.5);
    tip.closeSubpath();
    painter.drawPath(tip);
    return pixmap;
}

} // namespace

QuickAccessController::QuickAccessController(Services services)
    : services_(std::move(services))
{
    // Single-shot: one start gives one dismiss, and present and restartDismissTimer start it again
    // as needed.
    dismissTimer_.setSingleShot(true);
    connect(&dismissTimer_, &QTimer::timeout, this, &QuickAccessController::dismiss);
}

QuickAccessController::~QuickAccessController()
{
    // While the application object goes, the windows go with it.
    if (QCoreApplication::closingDown())
        return;
    // Panels are top-level windows without a parent, so the controller deletes them itself.
    for (QWidget* panel : { panel_.data(), dragPanel_.data() })
        if (panel)
            delete panel;
}

// Divides pixels by the scale to get points, shrinks them to fit without enlarging, then applies
// the floor. Example: 2880 × 1800 pixels at scale 2 is 1440 × 900 points; the factor is
// min(240/1440, 160/900, 1) = 1/6, giving 240 × 150. A long strip of 3000 × 10 points gives 240 ×
// 1, raised to 240 × 50.
QSize QuickAccessController::thumbnailSize(QSize pixels, double scale)
{
    // The negated test also catches NaN, which no comparison would.
    if (!(scale > 0))
        scale = 1;
    const double w = pixels.width() / scale;
    const double h = pixels.height() / scale;
    double factor = 1;
    // With a zero or negative side the factor stays 1, and the floor decides the size.
    if (w > 0 && h > 0)
        factor = std::min({ kMaxWidth / w, kMaxHeight / h, 1.0 });
    return { std::max(static_cast<int>(std::lround(w * factor)), kMinWidth),
        std::max(static_cast<int>(std::lround(h * factor)), kMinHeight) };
}

// Unlike thumbnailSize the factor is not capped at 1, so small pictures grow: a 480 × 320 frame
// gives min(0.5, 0.5), 240 × 160, and the 32 × 32 fallback icon gives min(7.5, 5) = 5, 160 × 160.
QSize QuickAccessController::recordingThumbnailSize(QSize points)
{
    if (points.isEmpty())
        return { kMinWidth, kMinHeight };
    const double w = points.width();
    const double h = points.height();
    const double factor = std::min(kMaxWidth / std::max(w, 1.0), kMaxHeight / std::max(h, 1.0));
    return { std::max(static_cast<int>(std::lround(w * factor)), kMinWidth),
        std::max(static_cast<int>(std::lround(h * factor)), kMinHeight) };
}

QImage QuickAccessController::firstFrame(const QString& file)
{
    if (QFileInfo(file).suffix().toLower() == QLatin1String("gif")) {
        // A recording's GIF is at most a few thousand pixels a side; refuse anything huge unread.
        ImageFile::Options options;
        // 8192 × 8192 pixels at 4 bytes each, 256 MiB.
        options.budgetBytes = 8192LL * 8192 * 4;
        auto image = ImageFile::read(file, options);
        return image ? std::move(image).value() : QImage();
    }
    const std::optional<RgbaImage> frame
        = VideoProbe::frame(std::filesystem::path(QFile::encodeName(file).toStdString()), 0.1, PixelSize { 480, 320 });
    // A failure from either reader gives a null image, which showRecording replaces with the
    // file's icon.
    return frame ? wrapImage(*frame, true) : QImage();
}

void QuickAccessController::showRecording(const QString& file, const RecordingProject& project)
{
    // The old panel closes and its timer stops first; clearing capture_ makes the capture actions
    // do nothing while a recording is shown.
    dismiss();
    capture_.reset();
    recording_ = file;
    recordingProject_ = project;

    QImage picture = firstFrame(file);
    if (picture.isNull())
        picture = QFileIconProvider().icon(QFileInfo(file)).pixmap(32, 32).toImage();
    // The picture's pixels count as points here, as the first frame is made for the panel.
    picture.setDevicePixelRatio(1);
    auto* thumbnail = new QuickAccessThumbnail(picture);
    thumbnail->setFixedSize(recordingThumbnailSize(picture.size()));
    thumbnail->fileURL = file; // a drag carries the recording itself
    // Callbacks hold a weak pointer, since the thumbnail and its panel can outlive the controller.
    QPointer<QuickAccessController> self(this);
    thumbnail->onClick = [self] {
        if (self)
            self->editRecording();
    };
    // The badge lets mouse events through, so a click on it still reaches the thumbnail's onClick
    // and a press can start a drag. It is centred: on a 240 × 160 thumbnail it sits at (104, 64).
    auto* badge = new QLabel(thumbnail);
    badge->setObjectName(QStringLiteral("editBadge"));
    badge->setPixmap(editBadge(thumbnail->devicePixelRatioF()));
    badge->setAccessibleName(QStringLiteral("Edit"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->resize(32, 32);
    badge->move((thumbnail->width() - 32) / 2, (thumbnail->height() - 32) / 2);

    // Binds a member function through the weak pointer, so a button pressed after the controller
    // is gone does nothing.
    auto textButton = [self](const QString& name, const QString& title, void (QuickAccessController::*action)()) {
        PillButton* button = PillButton::make(title, [self, action] {
            if (self)
                (self.data()->*action)();
        });
        button->setObjectName(name);
        return button;
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(
        textButton(QStringLiteral("copyRecording"), QStringLiteral("Copy"), &QuickAccessController::copyRecording));
    // GIF export is offered only for an .mp4 file, in any letter case.
    if (QFileInfo(file).suffix().toLower() == QLatin1String("mp4"))
        row->addWidget(
            textButton(QStringLiteral("gif"), QStringLiteral("GIF"), &QuickAccessController::exportRecordingGIF));
    row->addWidget(textButton(
        QStringLiteral("reveal"), QStringLiteral("Show in File Manager"), &QuickAccessController::revealRecording));
    presentPanel(thumbnail, row);
}

void QuickAccessController::copyRecording()
{
    if (recording_) {
        auto* data = new QMimeData;
        // The clipboard carries the file as a local-file URL, not its contents.
        data->setUrls({ QUrl::fromLocalFile(*recording_) });
        QApplication::clipboard()->setMimeData(data);
    }
    dismiss();
    Toast::show(QStringLiteral("Copied to clipboard"));
}

void QuickAccessController::exportRecordingGIF()
{
    // The path is copied before dismiss or another panel can change recording_.
    const std::optional<QString> file = recording_;
    if (!file || !services_.exportGIF) {
        dismiss();
        return;
    }
    // Making the GIF can take longer than the panel's time: it stays until the GIF is done.
    QPointer<QWidget> panel = panel_;
    // Marking gifPanel_ keeps restartDismissTimer from restarting the timer, and disabling the
    // button prevents a second export from this panel. With no panel, nothing is marked and `done`
    // does nothing.
    if (panel) {
        gifPanel_ = panel;
        dismissTimer_.stop();
        if (auto* button = panel->findChild<PillButton*>(QStringLiteral("gif")))
            button->setEnabled(false);
    }
    QPointer<QuickAccessController> self(this);
    // `done` carries the panel it was asked from; if that panel was deleted meanwhile, nothing
    // happens.
    services_.exportGIF(*file, [self, panel] {
        if (self && panel)
            self->gifFinished(panel);
    });
}

// Only the panel still waiting for its GIF counts: dismiss clears gifPanel_, so a late answer for
// a closed panel stops at the first check. The second check stops when a different panel is
// current. The waiting panel gets its button back and its full time again.
void QuickAccessController::gifFinished(QWidget* panel)
{
    if (panel != gifPanel_)
        return;
    gifPanel_ = nullptr;
    if (panel != panel_)
        return;
    if (auto* button = panel->findChild<PillButton*>(QStringLiteral("gif")))
        button->setEnabled(true);
    restartDismissTimer();
}

// The answer carries the panel and the path as they were when asked, so revealAnswered can tell
// whether the same panel still shows the same recording.
void QuickAccessController::revealRecording()
{
    if (!recording_) {
        dismiss();
        return;
    }
    const QString path = *recording_;
    QPointer<QWidget> panel = panel_;
    QPointer<QuickAccessController> self(this);
    RevealAnswer answer = [self, panel, path](bool shown) {
        if (self)
            self->revealAnswered(panel, path, shown);
    };
    // A service from the composition root takes over, otherwise the desktop file manager is asked
    // directly.
    if (services_.reveal)
        services_.reveal(path, std::move(answer));
    else
        revealInFileManager(path, this, std::move(answer));
}

void QuickAccessController::revealAnswered(QWidget* panel, const QString& path, bool shown)
{
    // Another panel may have come meanwhile; it stays as it is.
    const bool stillShown = panel && panel == panel_ && recording_ == path;
    // Success closes only the panel that asked, and only if it still shows that recording.
    if (shown) {
        if (stillShown)
            dismiss();
        return;
    }
    // Nothing could show it: say so, and let the path be copied instead of closing silently.
    Toast::show(notShownMessage(), true);
    if (!stillShown)
        return;
    // The reveal button becomes Copy Path. Every connection from its signals is cut first, so a
    // click no longer reveals; the new one copies the path and closes the panel.
    if (auto* button = panel_->findChild<PillButton*>(QStringLiteral("reveal"))) {
        button->setObjectName(QStringLiteral("copyPath"));
        button->setText(copyPathTitle());
        QPointer<QuickAccessController> self(this);
        disconnect(button, nullptr, nullptr, nullptr);
        connect(button, &QAbstractButton::clicked, this, [self, path] {
            copyPath(path);
            if (self)
                self->dismiss();
        });
    }
    // The panel gets its full time again, so the path can still be copied.
    restartDismissTimer();
}

void QuickAccessController::editRecording()
{
    // Needs the file, its project and the service; the panel closes either way.
    if (recording_ && recordingProject_ && services_.editRecording)
        services_.editRecording(*recordingProject_, *recording_);
    dismiss();
}

void QuickAccessController::showPanel(const Capture& capture)
{
    dismiss();
    capture_ = capture;
    recording_.reset();
    // The previous capture's drag folder is deleted now, or, while a drag is running, waits in
    // pendingRemovals_ until dragEnded.
    if (!tempFolder_.isEmpty()) {
        // A drop from the replaced panel may still be reading its file.
        if (dragPanel_)
            pendingRemovals_ << tempFolder_;
        else
            OwnFiles::removeOwnFolder(tempFolder_);
        tempFolder_.clear();
    }

    auto* thumbnail = new QuickAccessThumbnail(capture.image);
    thumbnail->setFixedSize(thumbnailSize(capture.image.size(), capture.scale));
    QPointer<QuickAccessController> self(this);
    // The PNG is written only when a drag first asks for it. The capture is held by value, so the
    // file always matches this panel's picture.
    thumbnail->makeFile = [self, capture]() -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        return self->writeTempFile(capture);
    };
    thumbnail->onClick = [self] {
        if (self)
            self->annotate();
    };

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(iconButton(QStringLiteral("copy"), QStringLiteral("Copy"), "edit-copy", [self] {
        if (self)
            self->copy();
    }));
    row->addWidget(iconButton(QStringLiteral("save"), QStringLiteral("Save"), "document-save", [self] {
        if (self)
            self->save();
    }));
    PillButton* annotateButton = PillButton::make(QStringLiteral("Annotate"), [self] {
        if (self)
            self->annotate();
    });
    // Object names let the panel's buttons be found by name, as the GIF and reveal buttons are
    // elsewhere.
    annotateButton->setObjectName(QStringLiteral("annotate"));
    row->addWidget(annotateButton);
    PillButton* beautifyButton = PillButton::make(
        QStringLiteral("Beautify"),
        [self] {
            if (self)
                self->beautify();
        },
        QIcon::fromTheme(QStringLiteral("starred")));
    beautifyButton->setObjectName(QStringLiteral("beautify"));
    row->addWidget(beautifyButton);
    presentPanel(thumbnail, row);
}

void QuickAccessController::presentPanel(QuickAccessThumbnail* thumbnail, QHBoxLayout* row)
{
    QPointer<QuickAccessController> self(this);
    // Close is added last, so it ends every row.
    row->addWidget(iconButton(QStringLiteral("close"), QStringLiteral("Close"), "window-close", [self] {
        if (self)
            self->closePanel();
    }));
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(8);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(thumbnail, 0, Qt::AlignHCenter);
    stack->addLayout(row);
    // Set before present, which wires the drag callbacks onto this thumbnail.
    thumbnail_ = thumbnail;
    present(content);
}

void QuickAccessController::present(QWidget* content)
{
    // A tool window without a frame or focus, kept on top, which on X11 bypasses the window
    // manager so the panel can be placed exactly where it is moved.
    auto* panel = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus);
    panel->setWindowTitle(QStringLiteral("Zorvik quick access"));
    markTransient(panel);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    // It never becomes the active window, and its icon buttons say what they do in tooltips.
    panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(content, 24.0, false));
    panel->adjustSize();

    QPointer<QuickAccessController> self(this);
    // The drag callbacks hold the panel weakly, since a drag can outlast the panel's deletion.
    QPointer<QWidget> weakPanel(panel);
    // Recording dragPanel_ keeps dismiss from closing the window the drag comes from.
    thumbnail_->onDragStarted = [self, weakPanel] {
        if (self)
            self->dragPanel_ = weakPanel;
    };
    thumbnail_->onDragEnded = [self, weakPanel] {
        if (self)
            self->dragEnded(weakPanel);
    };

    // Bottom right of the screen under the pointer, 16 points in: a 300 × 220 panel on a 1920 ×
    // 1040 available area at the origin goes to (1604, 804).
    const QSize size = panel->size();
    QRect area(QPoint(0, 0), size);
    if (QScreen* screen = screenUnderMouse())
        area = screen->availableGeometry();
    panel->move(area.x() + area.width() - size.width() - kScreenMargin,
        area.y() + area.height() - size.height() - kScreenMargin);
    // The filter watches Enter and Leave for hover; panel_ and hovered_ are set only after the
    // window is shown.
    panel->installEventFilter(this);
    panel->show();
    panel_ = panel;
    hovered_ = false;

    // Each panel has its own full time.
    dismissTimer_.start(dismissDelayMs);
}

void QuickAccessController::dismiss()
{
    dismissTimer_.stop();
    // panel_ is cleared before the window closes, so eventFilter, gifFinished and revealAnswered
    // see no current panel.
    QWidget* panel = panel_;
    panel_ = nullptr;
    gifPanel_ = nullptr;
    hovered_ = false;
    thumbnail_ = nullptr;
    // Closing the window a drag started from would pull the drag's source away under it;
    // that panel closes when its drag is over instead.
    if (panel && panel != dragPanel_)
        closeWindow(panel);
}

bool QuickAccessController::eventFilter(QObject* watched, QEvent* event)
{
    // A panel the pointer rests on is being read or about to be used: it stays until the pointer
    // leaves, then has its full time again.
    if (watched == panel_) {
        if (event->type() == QEvent::Enter) {
            hovered_ = true;
            dismissTimer_.stop();
        } else if (event->type() == QEvent::Leave) {
            hovered_ = false;
            restartDismissTimer();
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void QuickAccessController::restartDismissTimer()
{
    // The timer is stopped rather than left alone, since a running timer would dismiss a hovered
    // or waiting panel.
    if (!panel_ || hovered_ || panel_ == gifPanel_) {
        dismissTimer_.stop();
        return;
    }
    dismissTimer_.start(dismissDelayMs);
}

void QuickAccessController::dragEnded(QWidget* panel)
{
    // A later drag from another panel keeps its own mark.
    if (panel == dragPanel_)
        dragPanel_ = nullptr;
    // All waiting folders go now, since they were kept only for the drag that just ended.
    for (const QString& folder : std::as_const(pendingRemovals_))
        OwnFiles::removeOwnFolder(folder);
    pendingRemovals_.clear();
    // Dismissed or replaced while it was being dragged from.
    if (panel && panel != panel_) {
        closeWindow(panel);
    } else if (panel) {
        // No Leave follows a drop into another program: the hover ends with the drag, unless the
        // pointer came back onto the panel.
        hovered_ = panel->frameGeometry().contains(QCursor::pos());
        restartDismissTimer();
    }
}

// deleteLater waits for the event loop, so a panel closed from one of its own button handlers is
// not destroyed under that handler.
void QuickAccessController::closeWindow(QWidget* panel)
{
    panel->hide();
    panel->deleteLater();
}

void QuickAccessController::copy()
{
    if (capture_ && services_.copyToClipboard)
        services_.copyToClipboard(*capture_);
    dismiss();
    Toast::show(QStringLiteral("Copied to clipboard"));
}

void QuickAccessController::save()
{
    // Starts as a failure with an empty reason, so a missing capture or service reports that
    // saving failed.
    Expected<QString, QString> saved = Unexpected(QString());
    if (capture_ && services_.save)
        saved = services_.save(*capture_);
    dismiss();
    // The toast names the save folder from settings, not the file, with the home folder shortened.
    const QString folder = abbreviatedHome(Settings::stringValue(SettingsKey::saveFolder).value_or(QString()));
    if (!saved)
        Toast::show(Toast::withReason(QStringLiteral("Couldn't save to ") + folder, saved.error()), true);
    else
        Toast::show(QStringLiteral("Saved to ") + folder);
}

void QuickAccessController::annotate()
{
    // Both open the editor on the capture; annotate passes false, beautify true.
    dismiss();
    if (capture_ && services_.openEditor)
        services_.openEditor(*capture_, false);
}

void QuickAccessController::beautify()
{
    dismiss();
    if (capture_ && services_.openEditor)
        services_.openEditor(*capture_, true);
}

void QuickAccessController::closePanel()
{
    dismiss();
}

std::optional<QString> QuickAccessController::writeTempFile(const Capture& capture)
{
    // No PNG means no file, and the drag does not start.
    const QByteArray png = services_.pngData ? services_.pngData(capture) : QByteArray();
    if (png.isEmpty())
        return std::nullopt;
    const QString root = tempFolder();
    // The shared temporary directory is writable by everyone: only a private folder of ours.
    if (!OwnFiles::privateFolderReady(root)) {
        logLine(QStringLiteral("couldn't use the drag folder ") + root);
        return std::nullopt;
    }
    // A fresh UUID folder per file keeps same-named files from different captures apart.
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        return std::nullopt;

    const QString path = QDir(folder).filePath(CaptureSettings::filenameForNow() + QStringLiteral(".png"));

    // On failure the empty folder is removed, and tempFolder_ changes only on success, so
    // showPanel removes just the folder actually used.
    if (const AtomicFile::Result written = AtomicFile::create(path, png); !written.ok()) {
        logLine(QStringLiteral("couldn't write the dragged image: ") + written.error);
        QDir().rmdir(folder);
        return std::nullopt;
    }
    tempFolder_ = folder;
    return path;
}

// The same path every time, shared by every controller in the program.
QString QuickAccessController::tempFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Zorv"));
}

void QuickAccessController::removeTempFiles()
{
    const QString path = tempFolder();
    // A link in its place is removed itself; what it points to is not ours to empty.
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
        return;
    }
    OwnFiles::removeOwnFolder(path);
}

} // namespace zorv
