// The capture coordinator's flows that begin with a frozen screen and the selection overlay:
// area, repeat area, colour pick and the area recording's hand-over.
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/Toast.h"
#include "core/capture/PixelGeometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace zorv {
namespace {

// Long enough for the tray icon to be embedded first, short beside the time anyone takes to reach
// for a hot key after starting the app.
constexpr int kPrepareDelayMs = 250;

const QString& noPreviousArea()
{
    static const QString text = QStringLiteral("No previous area yet \u2014 capture one first");
    return text;
}

} // namespace

QList<QScreen*> CaptureCoordinator::sessionScreens()
{
    return QGuiApplication::screens();
}

void CaptureCoordinator::copyPlainText(const QString& text)
{
    // Setting the text replaces everything the clipboard held.
    QGuiApplication::clipboard()->setText(text);
}

void CaptureCoordinator::prepareAhead()
{
    QTimer::singleShot(kPrepareDelayMs, &overlay_, [this] {
        QScreen* screen = backend_.screenUnderPointer();
        if (!screen)
            return;
        // The grab readies the connection, its code and its shared memory; its picture and the
        // memory that is quick to make again are let go at once.
        ScreenCaptureService& service = backend_.captureService();
        service.captureDisplay(screen, [&service](Expected<Capture, CaptureError> warmed) {
            warmed = Unexpected(CaptureError {});
            service.releaseMemory();
        });
        overlay_.prepare(screen);
    });
}

void CaptureCoordinator::selectArea(std::function<void(Capture, QScreen*, Rect)> continuation, bool sharesCut)
{
    if (busy_)
        return;
    busy_ = true;
    run(backend_.screenUnderPointer(),
        [this, continuation = std::move(continuation), sharesCut](QScreen* screen, Capture frozen) {
            QPointer<QScreen> shown(screen);
            overlay_.present(
                frozen, screen,
                [this, shown, continuation](std::optional<Capture> cut, std::optional<Rect> rect) {
                    busy_ = false;
                    if (!cut || !rect)
                        return;
                    if (shown)
                        lastArea_ = LastArea { shown->name(), *rect };
                    continuation(std::move(*cut), shown, *rect);
                },
                sharesCut);
        });
    // While the frame is grabbed on a worker.
    overlay_.readyAhead();
}

void CaptureCoordinator::captureArea()
{
    selectArea([this](Capture capture, QScreen*, Rect) { backend_.deliver(capture); });
}

void CaptureCoordinator::repeatArea()
{
    if (!lastArea_) {
        Toast::show(noPreviousArea(), true);
        return;
    }
    QScreen* screen = nullptr;
    for (QScreen* candidate : backend_.screens()) {
        if (candidate && candidate->name() == lastArea_->screenName) {
            screen = candidate;
            break;
        }
    }
    if (!screen) {
        Toast::show(noPreviousArea(), true);
        return;
    }
    if (busy_)
        return;
    busy_ = true;
    run(screen, [this](QScreen*, Capture capture) {
        busy_ = false;
        // The same rectangle in points, cut at the screen's scale now; the part that still lies
        // on the screen, nothing when none does.
        const auto cut
            = PixelGeometry::cutRect(lastArea_->rect, capture.scale, capture.image.width(), capture.image.height());
        if (!cut)
            return;
        QImage image = capture.image.copy(cut->x, cut->y, cut->width, cut->height);
        if (image.isNull())
            return;
        backend_.deliver(Capture { std::move(image), capture.scale, std::nullopt });
    });
}

void CaptureCoordinator::pickColor()
{
    pickScreenColor([this](std::optional<RGBA> color) {
        if (!color)
            return;
        const QString text = QString::fromStdString(color->formatted(CaptureSettings::colorFormat()));
        backend_.copyText(text);
        Toast::show(QStringLiteral("Copied ") + text);
    });
}

void CaptureCoordinator::pickScreenColor(SelectionOverlay::PickCompletion completion)
{
    if (busy_) {
        completion(std::nullopt);
        return;
    }
    busy_ = true;
    run(backend_.screenUnderPointer(), [this, completion = std::move(completion)](QScreen* screen, Capture frozen) {
        overlay_.pickColor(frozen, screen, [this, completion](std::optional<RGBA> color) {
            busy_ = false;
            completion(color);
        });
    });
    overlay_.readyAhead();
}

void CaptureCoordinator::recordArea()
{
    if (!busy_ && backend_.prepareRecording)
        backend_.prepareRecording();
    selectArea([this](Capture, QScreen* screen, Rect rect) {
        if (!screen) {
            logLine(QStringLiteral("area recording: the screen is gone"));
            return;
        }
        if (backend_.startAreaRecording)
            backend_.startAreaRecording(screen, rect);
        else
            logNotAvailable(QStringLiteral("area recording"));
    });
}

} // namespace zorv
