#pragma once

#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/recording/RecordingProject.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace zorv {

// One cell of the history window: a capture or a recording, with the texts it shows and the
// lower-cased text its search looks at, made once per reload.
struct HistoryRow {
    enum class Kind { capture, recording };
    Kind kind = Kind::capture;
    std::optional<HistoryEntry> entry;
    std::optional<RecordingProject> project;
    // None for a recording whose "info.json" can't be read: it sorts last.
    std::optional<Date> date;
    QString title;
    QString subtitle;
    // "▶ 0:43" for recordings, empty for captures.
    QString badge;
    QString thumbnailPath;
    std::string searchText;

    bool matches(const std::vector<std::string>& words) const;
};

// Building the rows from what is on disk. Main thread.
namespace HistoryRows {

// "Dec 13, 9:44 PM" in the user's locale.
QString dateText(Date date);
HistoryRow capture(const HistoryEntry& entry);
HistoryRow recording(const RecordingProject& project);
// Captures, then recordings, newest first; equal dates keep captures first.
std::vector<HistoryRow> merged(std::vector<HistoryRow> captures, std::vector<HistoryRow> recordings);

} // namespace HistoryRows
} // namespace zorv
