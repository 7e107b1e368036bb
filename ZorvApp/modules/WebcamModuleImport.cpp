// The executable's own definition of the camera's entry point: it opens the module on first use
// and hands over to it; without the module, the recording goes on without the camera, as it does
// when none is found.
#include "ZorvApp/modules/WebcamModule.h"

#include "ZorvApp/kit/Toast.h"
#include "platform/modules/StubLoader.h"

extern "C" const zorv::ModuleStubs zorv_webcam_stubs;

namespace zorv {

std::unique_ptr<WebcamBubble> WebcamBubble::showForRecording(const QRect& area)
{
    const auto* m = StubLoader::entries<WebcamModuleEntries>(zorv_webcam_stubs, nullptr);
    if (!m) {
        Toast::show(kNoCameraMessage, true);
        return nullptr;
    }
    return m->showForRecording(area);
}

} // namespace zorv
