#pragma once

#include <QString>

namespace zorv {

// Shows a file selected in the file manager (org.freedesktop.FileManager1), else opens its folder;
// false when nothing could show it.
bool revealInFileManager(const QString& path);

// When nothing could show a file, the user is told so and offered its path instead; every
// place that reveals says and does the same.
QString notShownMessage();
QString copyPathTitle();
// Puts `path` on the clipboard as text, and says so.
void copyPath(const QString& path);

} // namespace zorv
