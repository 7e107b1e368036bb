/*
 * Tests RecordingEditsHistory, an undo history of whole RecordingEdits states. record takes the
 * state before and after a change, with its kind and time. undo and redo take the current state
 * and return the one to move to, or nothing when there is none. Close changes of one kind join
 * into one step, replacements never join, and only the newest limit steps are kept.
 */
#include "core/recording/RecordingEditsHistory.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Kind = RecordingEditsHistory::Kind;

RecordingEdits withPadding(double padding)
{
    RecordingEdits edits;
    edits.style.background.padding = padding;
    return edits;
}

// Edits 0 → 1 → 2 (padding 0, 1, 2) as two changes of the given kinds and times: one step
// when they join, two when they don't.
TEST(RecordingEditsHistory, AGestureIsOneStepAndAReplacementAlwaysItsOwn)
{
    struct Row {
        const char* name;
        Kind first;
        double firstAt;
        Kind second;
        double secondAt;
        bool joined;
    };
    // Two changes of style or of trim 0.2 or 0.5 s apart join, but 1.0 s apart they do not, and a
    // second time earlier than the first never joins.
    const Row rows[] = {
        { "slider_dragged_on", Kind::style, 1.0, Kind::style, 1.2, true },
        { "trim_dragged_on", Kind::trim, 1.0, Kind::trim, 1.5, true },
        { "same_kind_after_a_pause", Kind::style, 1.0, Kind::style, 2.0, false },
        { "another_kind", Kind::trim, 1.0, Kind::zooms, 1.1, false },
        { "replacement_after_a_change", Kind::style, 1.0, Kind::replacement, 1.1, false },
        { "change_after_a_replacement", Kind::replacement, 1.0, Kind::style, 1.1, false },
        { "two_replacements", Kind::replacement, 1.0, Kind::replacement, 1.1, false },
        { "clock_going_back", Kind::style, 1.0, Kind::style, 0.9, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEditsHistory history;
        EXPECT_FALSE(history.canUndo());
        history.record(withPadding(0), withPadding(1), row.first, row.firstAt);
        history.record(withPadding(1), withPadding(2), row.second, row.secondAt);
        // A joined pair undoes straight back to padding 0 and leaves nothing more to undo.
        const auto back = history.undo(withPadding(2));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, withPadding(row.joined ? 0 : 1));
        EXPECT_EQ(history.canUndo(), !row.joined);
        // Redo is handed the state undo returned and must lead back to padding 2.
        const auto forward = history.redo(*back);
        ASSERT_TRUE(forward);
        EXPECT_EQ(*forward, withPadding(2));
        EXPECT_FALSE(history.canRedo());
    }
}

TEST(RecordingEditsHistory, UndoRedoAndWhatClearsThem)
{
    RecordingEditsHistory history;
    // A change that changes nothing is no step.
    history.record(withPadding(0), withPadding(0), Kind::style, 0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.undo(withPadding(0)));

    // Both replacements share kind and time, yet each stays its own step.
    history.record(withPadding(0), withPadding(1), Kind::replacement, 0);
    history.record(withPadding(1), withPadding(2), Kind::replacement, 0);
    EXPECT_EQ(history.undo(withPadding(2)), withPadding(1));
    EXPECT_TRUE(history.canRedo());
    // A step after an undo never joins the step before it, and drops what could be redone.
    history.record(withPadding(1), withPadding(5), Kind::replacement, 0);
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo(withPadding(5)));
    EXPECT_EQ(history.undo(withPadding(5)), withPadding(1));
    EXPECT_EQ(history.undo(withPadding(1)), withPadding(0));
    EXPECT_FALSE(history.undo(withPadding(0)));
    EXPECT_EQ(history.redo(withPadding(0)), withPadding(1));
    EXPECT_EQ(history.redo(withPadding(1)), withPadding(5));

    // Only the newest steps are kept.
    RecordingEditsHistory longSession;
    // Recording limit + 5 steps and undoing all the way gets back only limit of them. It ends at
    // padding 5 because the first five steps were dropped.
    for (std::size_t i = 0; i < RecordingEditsHistory::limit + 5; ++i)
        longSession.record(
            withPadding(static_cast<double>(i)), withPadding(static_cast<double>(i + 1)), Kind::replacement, 0);
    std::size_t steps = 0;
    RecordingEdits current = withPadding(static_cast<double>(RecordingEditsHistory::limit + 5));
    while (auto back = longSession.undo(current)) {
        current = *back;
        ++steps;
    }
    EXPECT_EQ(steps, RecordingEditsHistory::limit);
    EXPECT_EQ(current, withPadding(5));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
