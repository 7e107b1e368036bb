#pragma once

#include <QString>

namespace zorv {

// Shows a file selected in the file manager (org.freedesktop.FileManager1), else opens its folder;
// false when nothing could show it.
bool revealInFileManager(const QString& path);

} // namespace zorv
