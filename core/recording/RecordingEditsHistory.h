#pragma once

#include "core/recording/RecordingEdits.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace zorv {

// Undo and redo of a recording's edits, each step the whole edits as they were (a few hundred
// bytes). One gesture is one step: a change of the same kind as the one before that follows it
// within kJoinSeconds (a slider or a handle dragged on) joins that step. A change that replaces
// the zooms wholesale (zooming on clicks turned on or off, a preset picked) is always a step of
// its own, so that undoing it brings back the zooms it threw away.
class RecordingEditsHistory {
public:
    enum class Kind { trim, zooms, style, replacement };
    // Steps kept for undo; the oldest goes first.
    static constexpr std::size_t limit = 100;
    static constexpr double kJoinSeconds = 0.6;

    // A change of `kind` made at `now` (seconds of any steady clock) turned `before` into `after`.
    // Nothing is recorded when it changed nothing. Clears what could be redone.
    void record(const RecordingEdits& before, const RecordingEdits& after, Kind kind, double now);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The edits to go back to from `current` (kept for redo); nothing when there is no step.
    std::optional<RecordingEdits> undo(const RecordingEdits& current);
    // The edits to go forward to from `current` (kept for undo); nothing when there is none.
    std::optional<RecordingEdits> redo(const RecordingEdits& current);

private:
    // Takes the newest of `from`, keeping `current` on `to`: undo and redo are this, mirrored.
    std::optional<RecordingEdits> step(
        std::deque<RecordingEdits>& from, std::deque<RecordingEdits>& to, const RecordingEdits& current);

    std::deque<RecordingEdits> undo_;
    std::deque<RecordingEdits> redo_;
    // What the newest step was and when it last grew; none after an undo or redo.
    std::optional<Kind> lastKind_;
    double lastAt_ = 0;
};

} // namespace zorv
