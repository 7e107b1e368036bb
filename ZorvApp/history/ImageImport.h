#pragma once

#include <QImage>
#include <QString>

namespace zorv {

// Stand-in for opening image and project files and clipboard images in the editor.
struct ImageImport {
    // Asks for a file and opens it.
    static void openFile();
    // Opens an image or ".zorv" project file, given by its absolute path.
    static void open(const QString& path);
    static void open(const QImage& image);
};

} // namespace zorv
