#pragma once

#include "ZorvApp/capture/Capture.h"
#include "core/json/Iso8601.h"
#include "ZorvApp/editor/EditorState.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv {

// One stored capture as the history lists it.
struct HistoryEntry {
    std::string id;
    Date createdAt;
};

// Stand-in for the capture history: it keeps nothing yet.
struct HistoryStore {
    // Keeps the newest entries within the history limit.
    static void prune();
    // Stored entries, newest first.
    static std::vector<HistoryEntry> entries();
    static std::optional<std::pair<Capture, EditorState>> load(const std::string& id);
};

} // namespace zorv
