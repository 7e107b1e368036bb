#pragma once

#include "core/json/Iso8601.h"

#include <QString>

#include <optional>
#include <vector>

namespace zorv {

// One recording folder under "Zorv/Recordings": "raw.mp4", "info.json", and once made
// "edits.json", "output.json" (the last export's path) and "thumb.png".
struct RecordingProject {
    QString folder;

    // The recording's facts in "info.json".
    struct Info {
        int fps = 0;
        bool showsCursor = false;
        bool showsClicks = false;
        Date created {};
        std::optional<double> duration;
    };

    static QString rootFolder();
    // Keeps the newest recordings within the recording-history limit.
    static void prune();
    // Real folders under the root that hold "raw.mp4", hidden ones skipped, newest first (by
    // name, descending); empty without the root.
    static std::vector<RecordingProject> all();

    QString infoFile() const;
    QString file(const char* name) const;
    // "info.json" decoded; nothing when it can't be read.
    std::optional<Info> info() const;
    // The last exported file, when "output.json" names one that still exists.
    std::optional<QString> lastExport() const;
    // Removes the folder; never follows a link out of the root.
    void remove() const;
};

} // namespace zorv
