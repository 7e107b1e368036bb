#pragma once

#include <QString>

#include <functional>

class QObject;

namespace zorv {

// Told once, on the main thread, whether something showed the file.
using RevealAnswer = std::function<void(bool shown)>;
// Shows a file in the file manager and answers; what the windows call, replaced in tests.
using Reveal = std::function<void(const QString& path, RevealAnswer answer)>;

// Shows a file selected by the desktop's file manager service (org.freedesktop.FileManager1
// ShowItems) where one answers on the session bus, else opens its folder with xdg-open, whose
// exit status says whether that worked, however long it takes to come. Returns at once; `answer`
// runs on the main thread, and never once `context` is gone. Main thread.
void revealInFileManager(const QString& path, QObject* context, RevealAnswer answer);

// Opens a folder with xdg-open, whose start says nothing: its exit status says whether something
// opened it, however long that takes to come. Returns at once; `answer` runs on the main thread,
// and never once `context` is gone. Main thread.
void openFolderInFileManager(const QString& folder, QObject* context, RevealAnswer answer);

// When nothing could show a file, the user is told so and offered its path instead; every
// place that reveals says and does the same.
QString notShownMessage();
QString copyPathTitle();
// Puts `path` on the clipboard as text, and says so.
void copyPath(const QString& path);

} // namespace zorv
