#pragma once

#include "ZorvApp/history/HistoryServices.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace zorv {

// Opens pictures in the editor as if they had just been captured: each becomes a history entry
// first. ".zorv" files go to the project reader. Failures end in an error toast. Main thread.
struct ImageImport {
    // Asks for an image or project file and opens it.
    static void openFile(const HistoryServices& services);
    // Opens an image or ".zorv" project file, given by its absolute path: read and decoded in
    // the background (FileOpening), then stored and shown.
    static void open(const QString& path, const HistoryServices& services);
    // Opens an image already in memory (the clipboard's); its scale comes from its resolution.
    // The new history id, when the entry was stored; `pruned` receives how many older entries
    // it pushed out.
    static std::optional<std::string> open(const QImage& image, const HistoryServices& services, int* pruned = nullptr);

    // Pixels per point: the image's resolution over 72 dots per inch taken to the nearest whole
    // number when that is 1 … 3, else the screen's (2 without a screen).
    static double scaleFor(const QImage& image);
};

} // namespace zorv
