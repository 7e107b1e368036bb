#pragma once

#include "ZorvApp/recording/WebcamBubble.h"

#include <cstddef>

namespace zorv {

// The way into the camera (Qt Multimedia).
struct WebcamModuleEntries {
    std::size_t size = sizeof(WebcamModuleEntries);
    decltype(&WebcamBubble::showForRecording) showForRecording = nullptr;
};

} // namespace zorv
