#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/capture/CaptureSettings.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/history/QuickAccessThumbnail.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/kit/Toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace zorv {
namespace {

constexpr double kMaxWidth = 240;
constexpr double kMaxHeight = 160;
constexpr int kMinWidth = 80;
constexpr int kMinHeight = 50;
constexpr int kScreenMargin = 16;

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
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

QuickAccessController& QuickAccessController::shared()
{
    // Owned by the application object, so its windows and timer go while Qt still runs.
    static QPointer<QuickAccessController> controller;
    if (!controller) {
        controller = new QuickAccessController;
        controller->setParent(QCoreApplication::instance());
    }
    return *controller;
}

QuickAccessController::QuickAccessController()
{
    dismissTimer_.setSingleShot(true);
    connect(&dismissTimer_, &QTimer::timeout, this, &QuickAccessController::dismiss);
}

QuickAccessController::~QuickAccessController()
{
    // While the application object goes, the windows go with it.
    if (QCoreApplication::closingDown())
        return;
    for (QWidget* panel : { panel_.data(), dragPanel_.data() })
        if (panel)
            delete panel;
}

QSize QuickAccessController::thumbnailSize(QSize pixels, double scale)
{
    if (!(scale > 0))
        scale = 1;
    const double w = pixels.width() / scale;
    const double h = pixels.height() / scale;
    double factor = 1;
    if (w > 0 && h > 0)
        factor = std::min({ kMaxWidth / w, kMaxHeight / h, 1.0 });
    return { std::max(static_cast<int>(std::lround(w * factor)), kMinWidth),
        std::max(static_cast<int>(std::lround(h * factor)), kMinHeight) };
}

void QuickAccessController::showPanel(const Capture& capture)
{
    dismiss();
    capture_ = capture;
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
    thumbnail_ = thumbnail;
    present(content);
}

void QuickAccessController::present(QWidget* content)
{
    auto* panel = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus);
    panel->setWindowTitle(QStringLiteral("Zorvik quick access"));
    markTransient(panel);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(content, 24.0, false));
    panel->adjustSize();

    QPointer<QuickAccessController> self(this);
    QPointer<QWidget> weakPanel(panel);
    thumbnail_->onDragStarted = [self, weakPanel] {
        if (self)
            self->dragPanel_ = weakPanel;
    };
    thumbnail_->onDragEnded = [self, weakPanel] {
        if (self)
            self->dragEnded(weakPanel);
    };

    const QSize size = panel->size();
    QRect area(QPoint(0, 0), size);
    if (QScreen* screen = screenUnderMouse())
        area = screen->availableGeometry();
    panel->move(area.x() + area.width() - size.width() - kScreenMargin,
        area.y() + area.height() - size.height() - kScreenMargin);
    panel->show();
    panel_ = panel;

    // Each panel has its own full time: nothing pauses or restarts it.
    dismissTimer_.start(dismissDelayMs);
}

void QuickAccessController::dismiss()
{
    dismissTimer_.stop();
    QWidget* panel = panel_;
    panel_ = nullptr;
    thumbnail_ = nullptr;
    // Closing the window a drag started from would pull the drag's source away under it;
    // that panel closes when its drag is over instead.
    if (panel && panel != dragPanel_)
        closeWindow(panel);
}

void QuickAccessController::dragEnded(QWidget* panel)
{
    if (panel == dragPanel_)
        dragPanel_ = nullptr;
    for (const QString& folder : std::as_const(pendingRemovals_))
        OwnFiles::removeOwnFolder(folder);
    pendingRemovals_.clear();
    // Dismissed or replaced while it was being dragged from.
    if (panel && panel != panel_)
        closeWindow(panel);
}

void QuickAccessController::closeWindow(QWidget* panel)
{
    panel->hide();
    panel->deleteLater();
}

void QuickAccessController::copy()
{
    if (capture_ && services.copyToClipboard)
        services.copyToClipboard(*capture_);
    dismiss();
    Toast::show(QStringLiteral("Copied to clipboard"));
}

void QuickAccessController::save()
{
    std::optional<QString> saved;
    if (capture_ && services.save)
        saved = services.save(*capture_);
    dismiss();
    const QString folder = abbreviatedHome(Settings::stringValue(SettingsKey::saveFolder).value_or(QString()));
    if (!saved)
        Toast::show(QStringLiteral("Couldn't save to ") + folder, true);
    else
        Toast::show(QStringLiteral("Saved to ") + folder);
}

void QuickAccessController::annotate()
{
    dismiss();
    if (capture_ && services.openEditor)
        services.openEditor(*capture_, false);
}

void QuickAccessController::beautify()
{
    dismiss();
    if (capture_ && services.openEditor)
        services.openEditor(*capture_, true);
}

void QuickAccessController::closePanel()
{
    dismiss();
}

std::optional<QString> QuickAccessController::writeTempFile(const Capture& capture)
{
    const QByteArray png = services.pngData ? services.pngData(capture) : QByteArray();
    if (png.isEmpty())
        return std::nullopt;
    const QString root = tempFolder();
    // The shared temporary directory is writable by everyone: only a private folder of ours.
    if (!OwnFiles::privateFolderReady(root)) {
        logLine(QStringLiteral("couldn't use the drag folder ") + root);
        return std::nullopt;
    }
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        return std::nullopt;

    const QString path = QDir(folder).filePath(CaptureSettings::filenameForNow() + QStringLiteral(".png"));

    if (const AtomicFile::Result written = AtomicFile::create(path, png); !written.ok()) {
        logLine(QStringLiteral("couldn't write the dragged image: ") + written.error);
        QDir().rmdir(folder);
        return std::nullopt;
    }
    tempFolder_ = folder;
    return path;
}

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
