// The camera module's entry: the bubble through Qt Multimedia.
#include "platform/engines/ModuleEntry.h"
#include "platform/engines/camera/QtCameraBubble.h"

namespace zorv {

class QtCameraEngine final : public CameraEngine {
public:
    explicit QtCameraEngine(Host* host)
        : host_(*host)
    {
    }

    // Null when no usable default camera is found; otherwise the caller owns the bubble, already
    // showing.
    std::unique_ptr<CameraBubble> show(const QRect& frame) override
    {
        auto bubble = std::make_unique<QtCameraBubble>(host_);
        if (!bubble->show(frame))
            return nullptr;
        return bubble;
    }

private:
    // Held by reference, so the host must outlive this engine and every bubble it hands out.
    Host& host_;
};

} // namespace zorv

ZORV_MODULE_ENTRY(zorv::CameraEngine, zorv::QtCameraEngine)
