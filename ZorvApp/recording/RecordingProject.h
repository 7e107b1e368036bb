#pragma once

#include <QString>
#include <vector>

namespace zorv {

// One recording folder under "Zorv/Recordings". Stand-in: none are listed yet.
struct RecordingProject {
    QString folder;

    // Keeps the newest recordings within the recording-history limit.
    static void prune();
    // Project folders that hold a recording, newest first.
    static std::vector<RecordingProject> all();
    // "info.json" of the project.
    QString infoFile() const;
};

} // namespace zorv
