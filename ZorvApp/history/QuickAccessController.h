#pragma once

#include <QString>

namespace zorv {

// The corner thumbnail after a capture. Only its temporary folder is handled so far.
struct QuickAccessController {
    // "Zorv" in the temporary folder: thumbnails dragged out of quick access.
    static QString tempFolder();
    // Deletes that folder; errors are ignored.
    static void removeTempFiles();
};

} // namespace zorv
