/*
 * Places and shows the round webcam bubble for a recording. showForRecording takes a size from the
 * settings and fits a square frame into the recorded area's lower-left corner. If the camera
 * module has already loaded or failed, it shows the camera at once through showOrSayNoCamera;
 * otherwise it returns a LoadingCameraBubble that stands in until the load reports. Both paths use
 * the one ProgramCameraHost, which lends the engine the glass ring, marks the bubble's window as
 * the program's webcam window and routes its log text.
 */
#include "platform/engines/CameraEngine.h"

#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/RecordingSettings.h"
#include "core/util/Log.h"
#include "platform/capture/WindowFilter.h"
#include "platform/engines/ContextRelay.h"
#include "platform/engines/ModuleLoader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zorv {

namespace {

class ProgramCameraHost final : public CameraEngine::Host {
public:
    QWidget* glassRing(QWidget* content, double radius) override { return Glass::surface(content, radius, false); }
    void markBubbleWindow(std::uint32_t window) override { markOwnWindowKind(window, OwnWindowKind::webcam); }
    void log(std::string_view text) override { logText(text); }
};

// A function-local static, so every load and open of the camera module gets the same host object,
// built on first use and kept until the program exits.
ProgramCameraHost* cameraHost()
{
    static ProgramCameraHost host;
    return &host;
}

// Returns the shown bubble, or null after telling the user why. A failed load toasts the loader's
// own error text, and a loaded engine that shows nothing toasts kNoCameraMessage; both toasts are
// flagged as errors.
std::unique_ptr<CameraBubble> showOrSayNoCamera(const Expected<CameraEngine*, EngineError>& engine, const QRect& frame)
{
    if (!engine) {
        // The loader's reason: "no camera" would send the user looking for one.
        Toast::show(
            QStringLiteral("The camera couldn't be loaded (%1)").arg(QString::fromStdString(engine.error().text())),
            true);
        return nullptr;
    }
    if (auto bubble = (*engine)->show(frame))
        return bubble;
    Toast::show(CameraBubble::kNoCameraMessage, true);
    return nullptr;
}

// The bubble while the camera module loads: the real one shows once the module is in, unless the
// recording has hidden it by then.
class LoadingCameraBubble final : public CameraBubble {
public:
    // Members are built in declaration order, so context_ already exists when relay_ is made from
    // it; moving relay_ above context_ would hand it a null object.
    explicit LoadingCameraBubble(const QRect& frame)
        : frame_(frame)
        , context_(std::make_unique<QObject>())
        , relay_(context_.get())
    {
        loadModule<CameraEngine>(
            cameraHost(), [post = relay_.poster(), this](const Expected<CameraEngine*, EngineError>& engine) {
                // Dropped when the bubble is gone first.
                post([this, engine] { shown_ = showOrSayNoCamera(engine, frame_); });
            });
    }
    // hide closes the relay and drops the real bubble before any member is destroyed.
    ~LoadingCameraBubble() override { hide(); }

    // Closing the relay first means a load that settles later shows nothing, so a hidden bubble
    // stays hidden. A repeat call finds shown_ already null.
    void hide() override
    {
        relay_.close();
        if (shown_)
            shown_->hide();
        shown_.reset();
    }
    // Until the real bubble exists there is no panel and it reports not running.
    QWidget* panel() const override { return shown_ ? shown_->panel() : nullptr; }
    bool isRunning() const override { return shown_ && shown_->isRunning(); }

private:
    QRect frame_;
    std::unique_ptr<CameraBubble> shown_;
    std::unique_ptr<QObject> context_;
    ContextRelay relay_;
};

} // namespace

Expected<CameraEngine*, EngineError> cameraEngine()
{
    return openModule<CameraEngine>(cameraHost());
}

// Choices 0, 1 and 2 give 120, 180 and 260. Out-of-range values are clamped first, so -3 gives 120
// and 7 gives 260.
double CameraBubble::diameterFor(int sizeChoice)
{
    switch (std::clamp(sizeChoice, 0, 2)) {
    case 0:
        return 120;
    case 2:
        return 260;
    default:
        return 180;
    }
}

// The bubble is square, at most 40 % of the area's shorter side, and inset from the bottom-left
// corner by 5 % of that side, at most 24. Example: a 1920×1080 area with diameter 260 has shorter
// side 1080, so size is min(432, 260) = 260 and margin is min(54, 24) = 24, giving (x+24, y+796,
// 260, 260).
QRect CameraBubble::bubbleFrame(const QRect& area, double diameter)
{
    const double shorter = std::min(area.width(), area.height());
    const int size = static_cast<int>(std::lround(std::min(shorter * 0.4, diameter)));
    const int margin = static_cast<int>(std::lround(std::min(shorter * 0.05, 24.0)));
    return QRect(area.x() + margin, area.y() + area.height() - margin - size, size, size);
}

std::unique_ptr<CameraBubble> CameraBubble::showForRecording(const QRect& area)
{
    const QRect frame = bubbleFrame(area, diameterFor(RecordingSettings::recordingWebcamSize()));
    // At once when the module has been loaded (or has failed) before; else shown once it is in.
    if (const auto settled = loadedModule<CameraEngine>())
        return showOrSayNoCamera(*settled, frame);
    // Returned as a CameraBubble, so the caller hides or drops it the same way whether or not the
    // camera is in yet.
    return std::make_unique<LoadingCameraBubble>(frame);
}

} // namespace zorv
