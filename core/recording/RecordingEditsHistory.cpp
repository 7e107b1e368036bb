#include "core/recording/RecordingEditsHistory.h"

namespace zorv {

void RecordingEditsHistory::record(const RecordingEdits& before, const RecordingEdits& after, Kind kind, double now)
{
    if (before == after)
        return;
    redo_.clear();
    const bool joins = lastKind_ == kind && kind != Kind::replacement && !undo_.empty() && now >= lastAt_
        && now - lastAt_ <= kJoinSeconds;
    lastKind_ = kind;
    lastAt_ = now;
    if (joins)
        return;
    undo_.push_back(before);
    if (undo_.size() > limit)
        undo_.pop_front();
}

std::optional<RecordingEdits> RecordingEditsHistory::undo(const RecordingEdits& current)
{
    if (undo_.empty())
        return std::nullopt;
    RecordingEdits back = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(current);
    lastKind_.reset();
    return back;
}

std::optional<RecordingEdits> RecordingEditsHistory::redo(const RecordingEdits& current)
{
    if (redo_.empty())
        return std::nullopt;
    RecordingEdits forward = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(current);
    lastKind_.reset();
    return forward;
}

} // namespace zorv
