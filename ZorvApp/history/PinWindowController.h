#pragma once

#include "ZorvApp/base/Capture.h"

#include <vector>

namespace zorv {

// Stand-in for floating pinned images: none can be opened yet.
class PinWindowController {
public:
    static void pin(const Capture& capture);
    static void closeAll();
    static const std::vector<PinWindowController*>& pins();
    // Click-through pins let the pointer reach the windows beneath.
    void setIgnoresMouseEvents(bool ignores);
};

} // namespace zorv
