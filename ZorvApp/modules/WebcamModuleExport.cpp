/*
 * Exports the camera module's table of entry points under an unmangled, visible symbol name.
 */
#include "ZorvApp/modules/WebcamModule.h"

extern "C" __attribute__((visibility("default"))) const zorv::WebcamModuleEntries* zorvWebcamModuleEntries()
{
    static const zorv::WebcamModuleEntries entries { sizeof(zorv::WebcamModuleEntries),
        &zorv::WebcamBubble::showForRecording };
    return &entries;
}
