#pragma once

#include "ZorvApp/history/HistoryServices.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace zorv {

// ".zorv" project files: one history entry's image and edits in one file. Opening never edits
// the file: it becomes a new history entry opened in the editor. Failures end in an error toast.
// Main thread.
struct ProjectFiles {
    // The largest project file read.
    static constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

    // Writes the entry to a file chosen in `panel` over `from`.
    static void save(const std::string& historyID, QWidget* from, const Dialogs::SaveFile& panel);
    // Imports the file as a new entry and opens it in the editor.
    static void open(const QString& path, const HistoryServices& services);
    // Asks for a project file and opens it.
    static void openWithPanel(const HistoryServices& services);

    // The proposed name: the file-name template rendered for now, then ".zorv".
    static QString proposedName();
};

} // namespace zorv
