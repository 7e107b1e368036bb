#include "ZorvApp/recording/CameraBubble.h"

#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recording/RecordingSettings.h"
#include "platform/capture/WindowFilter.h"
#include "platform/modules/ModuleLoader.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

class ProgramCameraHost final : public CameraEngine::Host {
public:
    QWidget* glassRing(QWidget* content, double radius) override { return Glass::surface(content, radius, false); }
    void markBubbleWindow(std::uint32_t window) override { markOwnWindowKind(window, OwnWindowKind::webcam); }
};

} // namespace

Expected<CameraEngine*, std::string> cameraEngine()
{
    static ProgramCameraHost host;
    return openModule<CameraEngine>(&host);
}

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

QRect CameraBubble::bubbleFrame(const QRect& area, double diameter)
{
    const double shorter = std::min(area.width(), area.height());
    const int size = static_cast<int>(std::lround(std::min(shorter * 0.4, diameter)));
    const int margin = static_cast<int>(std::lround(std::min(shorter * 0.05, 24.0)));
    return QRect(area.x() + margin, area.y() + area.height() - margin - size, size, size);
}

std::unique_ptr<CameraBubble> CameraBubble::showForRecording(const QRect& area)
{
    if (const auto engine = cameraEngine()) {
        if (auto bubble = (*engine)->show(bubbleFrame(area, diameterFor(RecordingSettings::recordingWebcamSize()))))
            return bubble;
    }
    Toast::show(kNoCameraMessage, true);
    return nullptr;
}

} // namespace zorv
