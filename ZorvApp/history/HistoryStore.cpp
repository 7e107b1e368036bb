#include "ZorvApp/history/HistoryStore.h"

#include "ZorvApp/shell/Log.h"

namespace zorv {

void HistoryStore::prune()
{
    logNotAvailable("history pruning");
}

std::vector<HistoryEntry> HistoryStore::entries()
{
    return {};
}

std::optional<std::pair<Capture, EditorState>> HistoryStore::load(const std::string&)
{
    logNotAvailable("loading history");
    return std::nullopt;
}

} // namespace zorv
