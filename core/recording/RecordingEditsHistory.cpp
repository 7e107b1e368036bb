/*
 * Keeps undo and redo stacks of whole edits. record pushes the `before` of each new gesture and
 * clears redo, and undo and redo move values between the stacks through step. lastKind_ and
 * lastAt_ decide whether a change joins the newest step.
 */
#include "core/recording/RecordingEditsHistory.h"

namespace zorv {

void RecordingEditsHistory::record(const RecordingEdits& before, const RecordingEdits& after, Kind kind, double now)
{
    // A no-op change leaves even the redo stack alone.
    if (before == after)
        return;
    redo_.clear();
    // Joining needs the same kind, no clock step backwards and at most kJoinSeconds since the last
    // change. Style changes 0.4 s apart join; 0.7 s apart they don't. lastAt_ moves on with each
    // change, so a long drag keeps joining.
    const bool joins = lastKind_ == kind && kind != Kind::replacement && !undo_.empty() && now >= lastAt_
        && now - lastAt_ <= kJoinSeconds;
    lastKind_ = kind;
    lastAt_ = now;
    // A joined change pushes nothing; the step keeps its first `before`, so one undo reverses the
    // whole gesture.
    if (joins)
        return;
    undo_.push_back(before);
    // Past 100 steps the oldest is dropped.
    if (undo_.size() > limit)
        undo_.pop_front();
}

std::optional<RecordingEdits> RecordingEditsHistory::step(
    std::deque<RecordingEdits>& from, std::deque<RecordingEdits>& to, const RecordingEdits& current)
{
    if (from.empty())
        return std::nullopt;
    RecordingEdits taken = std::move(from.back());
    from.pop_back();
    to.push_back(current);
    // Resetting ensures the first change after an undo or redo always starts a new step.
    lastKind_.reset();
    return taken;
}

std::optional<RecordingEdits> RecordingEditsHistory::undo(const RecordingEdits& current)
{
    return step(undo_, redo_, current);
}

std::optional<RecordingEdits> RecordingEditsHistory::redo(const RecordingEdits& current)
{
    return step(redo_, undo_, current);
}

} // namespace zorv
