#pragma once

#include "ZorvApp/capture/Capture.h"

#include <QString>

namespace zorv {

// The corner thumbnail after a capture. Only its temporary folder is handled so far.
struct QuickAccessController {
    // "Zorv" in the temporary folder: thumbnails dragged out of quick access.
    static QString tempFolder();
    // Deletes that folder; errors are ignored.
    static void removeTempFiles();
    // Shows the thumbnail of a capture that carries its history id. Not built yet: says so in
    // the log. Main thread only.
    static void show(const Capture& capture);
};

} // namespace zorv
