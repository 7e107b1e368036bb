/*
 * Tests for AnnotationDocument, which holds an ordered list of annotations plus an optional canvas
 * rectangle and records each change as an undo step. Most tests drive a table of rows through a
 * fresh document and check the items, whether undo and redo are available, the next counter and
 * marker numbers, or the canvas the document grows to around its marks. The helpers build marks
 * with fixed styling, so only kind, geometry, number and the growth flag vary between rows. A
 * further test checks CanvasLimits, which must keep the grown canvas allocatable and drops or
 * trims marks that cannot be drawn.
 */
#include "core/annotation/AnnotationDocument.h"

#include "core/annotation/CanvasLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a mark with a fresh id on each call, so two marks with the same geometry are still told
// apart by id; colour and the other styling arguments are the same in every test.
Annotation mark(AnnotationKind kind, Point start, Point end, std::int64_t number = 0,
    std::optional<bool> ignoresCanvasGrowth = std::nullopt)
{
    return Annotation::make(
        Uuid::generate(), kind, start, end, RGBA::red, 4, 20, "", number, std::nullopt, ignoresCanvasGrowth);
}

// Zero-size mark at the origin whose only distinguishing value is its number, for rows where only
// numbering matters.
Annotation numbered(AnnotationKind kind, std::int64_t number)
{
    return mark(kind, { 0, 0 }, { 0, 0 }, number);
}

// A default document has empty history and starts both counter and marker numbering at 1. With no
// canvas rectangle and no marks, its effective canvas is just the image size at the origin, and
// the margin of 10 adds nothing.
TEST(AnnotationDocument, NewDocument)
{
    const AnnotationDocument document;
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(document.nextCounterNumber(), 1);
    EXPECT_EQ(document.nextMarkerNumber(), 1);
    EXPECT_EQ(document.effectiveCanvas(100, 50, 10), (Rect { 0, 0, 100, 50 }));
}

TEST(AnnotationDocument, UndoRedoOfAdd)
{
    AnnotationDocument document;
    const Annotation a = mark(AnnotationKind::arrow, { 0, 0 }, { 10, 10 });
    const Annotation b = mark(AnnotationKind::line, { 0, 0 }, { 10, 10 });
    document.add(a);
    document.undo();
    EXPECT_TRUE(document.items().empty());
    EXPECT_TRUE(document.canRedo());
    EXPECT_FALSE(document.canUndo());
    document.redo();
    EXPECT_EQ(document.items(), std::vector<Annotation> { a });
    EXPECT_TRUE(document.canUndo());
    EXPECT_FALSE(document.canRedo());

    // Adding after an undo discards the redo branch, so a is gone for good and b alone is stored.
    document.undo();
    document.add(b);
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(document.items(), std::vector<Annotation> { b });

    // Undo and redo past either end do nothing.
    document.redo();
    document.undo();
    // The second undo finds no step left, so it leaves the list empty and keeps the redo of b
    // available.
    document.undo();
    EXPECT_TRUE(document.items().empty());
    EXPECT_TRUE(document.canRedo());
}

// Each row runs one operation on a document holding only stored. A row marked true must leave
// exactly one undo step, and undoing it must restore stored alone; a row marked false must leave
// no step. The table expects a single replace with an equal value, and setting the same empty
// canvas, to still record a step, while the list forms that change nothing record none.
TEST(AnnotationDocument, OperationsThatChangeNothingRecordNothing)
{
    const Annotation stored = mark(AnnotationKind::rectangle, { 0, 0 }, { 10, 10 });
    const Annotation stranger = mark(AnnotationKind::rectangle, { 0, 0 }, { 10, 10 });
    struct Row {
        const char* name;
        std::function<void(AnnotationDocument&)> operation;
        bool records;
    };
    Annotation recoloured = stored;
    recoloured.color = RGBA { 0, 0, 1, 1 };
    const Row rows[] = {
        { "add_empty_list", [](AnnotationDocument& d) { d.add(std::vector<Annotation> {}); }, false },
        { "add_list",
            [&](AnnotationDocument& d) {
                d.add(std::vector<Annotation> { stranger, stranger });
            },
            true },
        { "replace_unknown_id", [&](AnnotationDocument& d) { d.replace(stranger); }, false },
        { "replace_with_equal_value", [&](AnnotationDocument& d) { d.replace(stored); }, true },
        { "replace_list_all_equal", [&](AnnotationDocument& d) { d.replace(std::vector<Annotation> { stored }); },
            false },
        { "replace_list_unknown_ids", [&](AnnotationDocument& d) { d.replace(std::vector<Annotation> { stranger }); },
            false },
        { "replace_list_one_changed",
            [&](AnnotationDocument& d) {
                d.replace(std::vector<Annotation> { stranger, recoloured });
            },
            true },
        { "remove_unknown_id", [&](AnnotationDocument& d) { d.remove(stranger.id); }, false },
        { "remove_unknown_ids",
            [&](AnnotationDocument& d) {
                d.remove({ stranger.id, Uuid::generate() });
            },
            false },
        { "remove_stored",
            [&](AnnotationDocument& d) {
                d.remove({ stranger.id, stored.id });
            },
            true },
        { "set_same_canvas", [](AnnotationDocument& d) { d.setCanvas(std::nullopt); }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Constructing with items and a canvas creates no undo step, so any step seen here comes
        // from the row's operation.
        AnnotationDocument document({ stored }, std::nullopt);
        row.operation(document);
        EXPECT_EQ(document.canUndo(), row.records);
        if (document.canUndo()) {
            document.undo();
            EXPECT_EQ(document.items(), std::vector<Annotation> { stored });
            // Operations on lists, such as adding two marks or removing two ids, must collapse
            // into one step rather than one per item.
            EXPECT_FALSE(document.canUndo()) << "more than one step recorded";
        }
    }
}

// The growth flag set on a stored mark survives a replacement that changes only styling. Any
// change of geometry, whether moving one end or translating the whole mark, resets it to unset,
// and the single and list forms of replace must agree.
TEST(AnnotationDocument, ReplacingKeepsOrClearsTheGrowthFlag)
{
    const Annotation stored = mark(AnnotationKind::arrow, { 0, 0 }, { 10, 10 }, 0, true);
    Annotation recoloured = stored;
    recoloured.color = RGBA { 0, 1, 0, 1 };
    Annotation moved = stored;
    moved.end = { 20, 10 };
    Annotation translated = stored;
    translated.translate(1, 0);

    struct Row {
        const char* name;
        Annotation value;
        std::optional<bool> flag;
    };
    const Row rows[] = {
        { "colour_change_keeps_flag", recoloured, true },
        { "moved_end_clears_flag", moved, std::nullopt },
        { "translation_clears_flag", translated, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnnotationDocument single({ stored }, std::nullopt);
        single.replace(row.value);
        EXPECT_EQ(single.items()[0].ignoresCanvasGrowth, row.flag);
        EXPECT_EQ(single.items()[0].color, row.value.color);

        AnnotationDocument several({ stored }, std::nullopt);
        several.replace(std::vector<Annotation> { row.value });
        EXPECT_EQ(several.items()[0].ignoresCanvasGrowth, row.flag);
    }
}

// Replacing a list updates each mark in place at its stored index, whatever order the list is
// given in. Removing several marks keeps the remaining ones in order, and undoing the removal puts
// a2 and c2 back at their original indices.
TEST(AnnotationDocument, ReplaceListKeepsPositionsAndRemoveKeepsOrder)
{
    const Annotation a = mark(AnnotationKind::arrow, { 0, 0 }, { 1, 1 });
    const Annotation b = mark(AnnotationKind::line, { 0, 0 }, { 1, 1 });
    const Annotation c = mark(AnnotationKind::blur, { 0, 0 }, { 1, 1 });
    AnnotationDocument document({ a, b, c }, std::nullopt);
    Annotation c2 = c;
    c2.lineWidth = 9;
    Annotation a2 = a;
    a2.lineWidth = 9;
    document.replace(std::vector<Annotation> { c2, a2 });
    EXPECT_EQ(document.items(), (std::vector<Annotation> { a2, b, c2 }));
    document.remove({ a.id, c.id });
    EXPECT_EQ(document.items(), std::vector<Annotation> { b });
    document.undo();
    EXPECT_EQ(document.items(), (std::vector<Annotation> { a2, b, c2 }));
}

// Geometry edits of the same set of marks, made one after another, merge into one undo step. A
// colour change, an add, an undo or a change in which marks are edited ends the run. Each row's
// steps counts how many undos it takes to get back to the original a and b.
TEST(AnnotationDocument, ConsecutiveMovesAndResizesOfTheSameMarksAreOneStep)
{
    const Annotation a = mark(AnnotationKind::rectangle, { 0, 0 }, { 10, 10 });
    const Annotation b = mark(AnnotationKind::arrow, { 20, 20 }, { 30, 30 });
    const auto moved = [](Annotation m, double dx) {
        m.translate(dx, 0);
        return m;
    };
    const auto resized = [](Annotation m) {
        m.end = { m.end.x + 5, m.end.y + 5 };
        return m;
    };
    const auto recoloured = [](Annotation m) {
        m.color = RGBA { 0, 0, 1, 1 };
        return m;
    };
    using Edit = std::function<void(AnnotationDocument&)>;
    // Returns an edit that moves a and b together by dx from their original positions, so
    // replaceBoth(2) after replaceBoth(1) is a second move of the same group.
    const auto replaceBoth = [&](double dx) -> Edit {
        return [=](AnnotationDocument& d) { d.replace(std::vector<Annotation> { moved(a, dx), moved(b, dx) }); };
    };
    struct Row {
        const char* name;
        std::vector<Edit> edits;
        // Undo steps back to the start.
        std::size_t steps;
    };
    const Row rows[] = {
        { "moves_of_one_mark",
            { [&](AnnotationDocument& d) { d.replace(moved(a, 1)); },
                [&](AnnotationDocument& d) { d.replace(moved(a, 2)); },
                [&](AnnotationDocument& d) { d.replace(moved(a, 3)); } },
            1 },
        { "move_then_resize_of_one_mark",
            { [&](AnnotationDocument& d) { d.replace(moved(a, 1)); },
                [&](AnnotationDocument& d) { d.replace(resized(moved(a, 1))); } },
            1 },
        { "moves_of_a_group", { replaceBoth(1), replaceBoth(2) }, 1 },
        { "moves_of_different_marks",
            { [&](AnnotationDocument& d) { d.replace(moved(a, 1)); },
                [&](AnnotationDocument& d) { d.replace(moved(b, 1)); } },
            2 },
        { "group_then_one_of_it", { replaceBoth(1), [&](AnnotationDocument& d) { d.replace(moved(moved(b, 1), 1)); } },
            2 },
        { "recolour_between_moves",
            { [&](AnnotationDocument& d) { d.replace(moved(a, 1)); },
                [&](AnnotationDocument& d) { d.replace(recoloured(moved(a, 1))); },
                [&](AnnotationDocument& d) { d.replace(recoloured(moved(a, 2))); } },
            3 },
        { "add_between_moves",
            { [&](AnnotationDocument& d) { d.replace(moved(a, 1)); },
                [&](AnnotationDocument& d) {
                    // This add interrupts the run of moves, so the later move of a becomes a step
                    // of its own, giving three undos in all.
                    d.add(mark(AnnotationKind::line, { 0, 0 }, { 1, 1 }));
                },
                [&](AnnotationDocument& d) { d.replace(moved(a, 2)); } },
            3 },
        { "undo_between_moves",
            { [&](AnnotationDocument& d) { d.replace(moved(b, 1)); },
                [&](AnnotationDocument& d) { d.replace(moved(a, 1)); }, [](AnnotationDocument& d) { d.undo(); },
                [&](AnnotationDocument& d) { d.replace(moved(a, 2)); } },
            2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnnotationDocument document({ a, b }, std::nullopt);
        for (const Edit& edit : row.edits)
            edit(document);
        std::size_t steps = 0;
        while (document.canUndo()) {
            document.undo();
            ++steps;
        }
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(document.items(), (std::vector<Annotation> { a, b }));
    }

    // The joined step redoes to where the last move left the mark.
    AnnotationDocument document({ a, b }, std::nullopt);
    document.replace(moved(a, 1));
    // The two moves merge: undo returns a to its start, and redo jumps straight to offset 4,
    // skipping offset 1.
    document.replace(moved(a, 4));
    document.undo();
    document.redo();
    EXPECT_EQ(document.items(), (std::vector<Annotation> { moved(a, 4), b }));
    EXPECT_FALSE(document.canRedo());
}

// Adding undoLimit + 20 marks keeps only the newest undoLimit steps. The 20 oldest adds can no
// longer be undone, so 20 marks remain after undoing everything, and redoing every step restores
// the full count.
TEST(AnnotationDocument, UndoKeepsTheNewestStepsOnly)
{
    AnnotationDocument document;
    const std::size_t added = AnnotationDocument::undoLimit + 20;
    for (std::size_t i = 0; i < added; ++i)
        document.add(mark(AnnotationKind::line, { 0, 0 }, { double(i), 1 }));
    std::size_t undone = 0;
    while (document.canUndo()) {
        document.undo();
        ++undone;
    }
    EXPECT_EQ(undone, AnnotationDocument::undoLimit);
    // The oldest steps are the ones let go: what is left is the first marks.
    EXPECT_EQ(document.items().size(), added - AnnotationDocument::undoLimit);

    std::size_t redone = 0;
    while (document.canRedo()) {
        document.redo();
        ++redone;
    }
    EXPECT_EQ(redone, AnnotationDocument::undoLimit);
    EXPECT_EQ(document.items().size(), added);
}

// Each next number is one more than the highest number among marks of that kind. Counters and
// markers are counted separately, other kinds are ignored, gaps are not reused and list order does
// not matter. With no marks both start at 1, a counter at -3 gives -2, and a counter at the int64
// maximum gives the maximum again instead of overflowing.
TEST(AnnotationDocument, NextNumbers)
{
    struct Row {
        const char* name;
        std::vector<Annotation> items;
        std::int64_t counter;
        std::int64_t marker;
    };
    const Row rows[] = {
        { "none", {}, 1, 1 },
        { "gaps_not_filled",
            { numbered(AnnotationKind::counter, 1), numbered(AnnotationKind::counter, 2),
                numbered(AnnotationKind::counter, 5), numbered(AnnotationKind::marker, 9) },
            6, 10 },
        { "highest_not_last", { numbered(AnnotationKind::marker, 4), numbered(AnnotationKind::marker, 2) }, 1, 5 },
        { "other_kinds_ignored", { numbered(AnnotationKind::text, 40), numbered(AnnotationKind::arrow, 7) }, 1, 1 },
        { "negative_numbers", { numbered(AnnotationKind::counter, -3) }, -2, 1 },
        { "largest_stored_number_does_not_overflow",
            { numbered(AnnotationKind::counter, std::numeric_limits<std::int64_t>::max()) },
            std::numeric_limits<std::int64_t>::max(), 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AnnotationDocument document(row.items, std::nullopt);
        EXPECT_EQ(document.nextCounterNumber(), row.counter);
        EXPECT_EQ(document.nextMarkerNumber(), row.marker);
    }

    // The next number follows the current items, not a running tally, so removing counter 2 lowers
    // the next counter from 3 back to 2.
    AnnotationDocument document({ numbered(AnnotationKind::counter, 1) }, std::nullopt);
    const Annotation second = numbered(AnnotationKind::counter, 2);
    document.add(second);
    EXPECT_EQ(document.nextCounterNumber(), 3);
    document.remove(second.id);
    EXPECT_EQ(document.nextCounterNumber(), 2);
}

// Each row gives marks and an optional canvas rect for a 100 by 100 image with margin 10. The
// result is the base rect (the canvas rect, or else the image at the origin) pushed out on each
// side a mark crosses, to that mark's edge plus the margin. Marks flagged to ignore growth,
// measure and spotlight marks, and marks with NaN or out-of-reach coordinates leave it alone; a
// flag set explicitly to false grows the canvas like no flag.
TEST(AnnotationDocument, EffectiveCanvas)
{
    const Point left { -20, 50 };
    const Point inside { 50, 50 };
    struct Row {
        const char* name;
        std::vector<Annotation> items;
        std::optional<Rect> canvas;
        Rect expected;
    };
    // In arrow_crossing_left_edge the arrow starts at x -20, so the left edge moves to -20 - 10 =
    // -30 while the right edge stays at 100, giving width 130. No mark crosses the top or bottom,
    // so y and height stay 0 and 100.
    const Row rows[] = {
        { "arrow_crossing_left_edge", { mark(AnnotationKind::arrow, left, inside) }, std::nullopt,
            { -30, 0, 130, 100 } },
        { "flagged_arrow_ignored", { mark(AnnotationKind::arrow, left, inside, 0, true) }, std::nullopt,
            { 0, 0, 100, 100 } },
        { "flag_false_grows", { mark(AnnotationKind::arrow, left, inside, 0, false) }, std::nullopt,
            { -30, 0, 130, 100 } },
        { "measure_ignored", { mark(AnnotationKind::measure, left, inside) }, std::nullopt, { 0, 0, 100, 100 } },
        { "spotlight_ignored", { mark(AnnotationKind::spotlight, left, inside) }, std::nullopt, { 0, 0, 100, 100 } },
        { "inside_touching_edges", { mark(AnnotationKind::rectangle, { 0, 0 }, { 100, 100 }) }, std::nullopt,
            { 0, 0, 100, 100 } },
        { "margin_only_on_crossed_side", { mark(AnnotationKind::rectangle, { 90, 90 }, { 100.5, 95 }) }, std::nullopt,
            { 0, 0, 111, 100 } },
        { "every_side",
            { mark(AnnotationKind::line, { -1, -2 }, { 50, 50 }),
                mark(AnnotationKind::line, { 50, 50 }, { 103, 104.2 }) },
            std::nullopt, { -11, -12, 124, 127 } },
        { "furthest_item_wins",
            { mark(AnnotationKind::line, { -40, 50 }, { 50, 50 }), mark(AnnotationKind::line, { -5, 50 }, { 50, 50 }) },
            std::nullopt, { -50, 0, 150, 100 } },
        { "base_is_canvas_rect", { mark(AnnotationKind::arrow, { 5, 50 }, { 50, 50 }) }, Rect { 10, 10, 80, 80 },
            { -5, 10, 95, 80 } },
        { "compared_with_base_not_grown_edges",
            { mark(AnnotationKind::line, { -40, 50 }, { 50, 50 }),
                mark(AnnotationKind::line, { -45, 50 }, { 50, 50 }) },
            std::nullopt, { -55, 0, 155, 100 } },
        { "canvas_larger_than_image_never_shrinks", {}, Rect { -50, -50, 200, 200 }, { -50, -50, 200, 200 } },
        { "counter_bounds_used", { mark(AnnotationKind::counter, { 100, 50 }, { 100, 50 }) }, std::nullopt,
            { 0, 0, 125, 100 } },
        // Marks that are never drawn grow nothing.
        { "not_a_number_ignored", { mark(AnnotationKind::arrow, { std::nan(""), 0 }, inside) }, std::nullopt,
            { 0, 0, 100, 100 } },
        { "beyond_drawable_reach_ignored", { mark(AnnotationKind::rectangle, { -2e6, 0 }, inside) }, std::nullopt,
            { 0, 0, 100, 100 } },
    };
    // In every_side the left edge becomes -1 - 10 = -11 and the top -2 - 10 = -12. The right edge
    // is 103 + 10 = 113, so width 113 + 11 = 124; the bottom is 104.2 + 10 = 114.2, rounded up to
    // 115, so height 115 + 12 = 127. In margin_only_on_crossed_side the right edge is 100.5 + 10 =
    // 110.5, rounded up to 111, while uncrossed sides get no margin.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In compared_with_base_not_grown_edges the result is -55, not -50: the -45 line is not
        // treated as inside the -50 edge the first line produced. In counter_bounds_used a counter
        // whose point is at x 100 reaches 125, so its drawn bounds, not its point, decide the
        // growth.
        const AnnotationDocument document(row.items, row.canvas);
        EXPECT_EQ(document.effectiveCanvas(100, 100, 10), row.expected);
        // Marks not stored yet, such as one being typed, grow it alike.
        EXPECT_EQ(AnnotationDocument({}, row.canvas).effectiveCanvas(100, 100, 10, row.items), row.expected);
    }
}

// Each row is out of range in one way: a distant mark, marks at the ends of the double range, a
// huge canvas rect, or an image 4e9 wide. Every result must still pass CanvasLimits::allows.
TEST(AnnotationDocument, EffectiveCanvasStaysAllocatable)
{
    // Sizes and positions read from a stored file must not turn into a gigantic bitmap.
    struct Row {
        const char* name;
        std::vector<Annotation> items;
        std::optional<Rect> canvas;
        double imageWidth;
    };
    const Row rows[] = {
        { "mark_far_away", { mark(AnnotationKind::arrow, { 0, 0 }, { 1e12, 1e12 }) }, std::nullopt, 100 },
        { "mark_at_the_end_of_doubles", { mark(AnnotationKind::arrow, { -1.7e308, 0 }, { 1.7e308, 1 }) }, std::nullopt,
            100 },
        { "huge_canvas", {}, Rect { 0, 0, 1e9, 1e9 }, 100 },
        { "huge_image", {}, std::nullopt, 4e9 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect canvas = AnnotationDocument(row.items, row.canvas).effectiveCanvas(row.imageWidth, 100, 10);
        EXPECT_TRUE(CanvasLimits::allows(canvas.width, canvas.height)) << canvas.width << " x " << canvas.height;
    }
}

// CanvasLimits::drawable returns no mark when a coordinate is infinite or too far out, such as y
// at -1e7. Otherwise it returns the mark with its line width capped at maxStrokeOrFont and a
// negative font size raised to 0. A NaN font size makes the mark undrawable even though its
// geometry is fine.
TEST(CanvasLimits, DrawableRefusesUnplaceableMarksAndCutsSizes)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(CanvasLimits::drawable(mark(AnnotationKind::line, { 0, 0 }, { inf, 1 })));
    EXPECT_FALSE(CanvasLimits::drawable(mark(AnnotationKind::line, { 0, -1e7 }, { 1, 1 })));
    Annotation thick = mark(AnnotationKind::line, { 0, 0 }, { 1e6, 1 });
    thick.lineWidth = 1e9;
    thick.fontSize = -3;
    const std::optional<Annotation> cut = CanvasLimits::drawable(thick);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->lineWidth, CanvasLimits::maxStrokeOrFont);
    EXPECT_EQ(cut->fontSize, 0);
    thick.fontSize = std::nan("");
    EXPECT_FALSE(CanvasLimits::drawable(thick));
}

// Setting the canvas rounds it outward to whole units: 0.5 drops to 0 on the near sides, and 0.5 +
// 99.2 = 99.7 rises to 100 on the far sides. It also sets the growth flag on every stored mark.
// Marks added afterwards stay unflagged, and one undo reverses both the rect and the flags.
TEST(AnnotationDocument, SetCanvasFlagsItemsAndUndoRestoresThem)
{
    const Annotation flagged = mark(AnnotationKind::arrow, { 0, 0 }, { 1, 1 }, 0, false);
    const Annotation plain = mark(AnnotationKind::line, { 0, 0 }, { 1, 1 });
    AnnotationDocument document({ flagged, plain }, Rect { 5, 5, 10, 10 });
    document.setCanvas(Rect { 0.5, 0.5, 99.2, 99.2 });
    EXPECT_EQ(document.canvasRect(), (Rect { 0, 0, 100, 100 }));
    for (const Annotation& item : document.items())
        EXPECT_EQ(item.ignoresCanvasGrowth, true);

    const Annotation later = mark(AnnotationKind::arrow, { 0, 0 }, { 1, 1 });
    document.add(later);
    EXPECT_EQ(document.items().back().ignoresCanvasGrowth, std::nullopt);

    // The first undo removes later; the second undoes setCanvas, bringing back the old rect and
    // flagged's explicit false.
    document.undo();
    document.undo();
    EXPECT_EQ(document.canvasRect(), (Rect { 5, 5, 10, 10 }));
    EXPECT_EQ(document.items(), (std::vector<Annotation> { flagged, plain }));

    // Clearing the canvas to none still flags the stored marks, including plain, which had no flag
    // before.
    document.setCanvas(std::nullopt);
    EXPECT_EQ(document.canvasRect(), std::nullopt);
    EXPECT_EQ(document.items()[1].ignoresCanvasGrowth, true);
}

// hitTest returns the topmost mark, meaning the later one in the list, that lies within the
// tolerance of the point. ids returns, in document order, every mark that meets the rectangle.
TEST(AnnotationDocument, MarqueeAndHitTest)
{
    const Annotation low = mark(AnnotationKind::rectangle, { 0, 0 }, { 50, 50 });
    const Annotation high = mark(AnnotationKind::rectangle, { 25, 25 }, { 75, 75 });
    const Annotation far = mark(AnnotationKind::rectangle, { 200, 200 }, { 210, 210 });
    const AnnotationDocument document({ low, high, far }, std::nullopt);

    // The point (30, 30) lies in both low and high; high comes later in the list, so it wins.
    EXPECT_EQ(document.hitTest({ 30, 30 }, 0), high.id);
    EXPECT_EQ(document.hitTest({ 10, 10 }, 0), low.id);
    EXPECT_EQ(document.hitTest({ 150, 150 }, 0), std::nullopt);
    // The point (197, 205) is 3 left of far's edge at x 200, so a tolerance of 3 just reaches it.
    EXPECT_EQ(document.hitTest({ 197, 205 }, 3), far.id);

    // This rect only touches low's corner at (50, 50), yet low is included, so touching counts as
    // meeting.
    EXPECT_EQ(document.ids(Rect { 50, 50, 10, 10 }), (std::vector<Uuid> { low.id, high.id }));
    // This rect starts at x 76, one past high's right edge at 75, so no mark meets it.
    EXPECT_EQ(document.ids(Rect { 76, 0, 10, 10 }), std::vector<Uuid> {});
    EXPECT_EQ(document.ids(Rect { 0, 0, 1000, 1000 }), (std::vector<Uuid> { low.id, high.id, far.id }));
}

// presentationDocument keeps only blur and pixelate marks and drops arrows and text. It keeps the
// canvas rect and starts with no undo history, even though the source document has a recorded add.
TEST(AnnotationDocument, PresentationDocumentKeepsRedactionsOnly)
{
    const Annotation arrow = mark(AnnotationKind::arrow, { 0, 0 }, { 1, 1 });
    const Annotation blur = mark(AnnotationKind::blur, { 0, 0 }, { 1, 1 });
    const Annotation pixelate = mark(AnnotationKind::pixelate, { 0, 0 }, { 1, 1 });
    AnnotationDocument document({ arrow, blur, pixelate }, Rect { 1, 2, 3, 4 });
    document.add(mark(AnnotationKind::text, { 0, 0 }, { 0, 0 }));
    const AnnotationDocument presented = document.presentationDocument();
    EXPECT_EQ(presented.items(), (std::vector<Annotation> { blur, pixelate }));
    EXPECT_EQ(presented.canvasRect(), (Rect { 1, 2, 3, 4 }));
    EXPECT_FALSE(presented.canUndo());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
