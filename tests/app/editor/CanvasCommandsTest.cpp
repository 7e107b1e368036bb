/*
 * Drives the canvas's commands through the shared fixture: tool keys, delete and undo, copy to the
 * clipboard hook, restyling, and the option read-outs. Most tests are table-driven. Each row
 * replaces the shared document and re-selects its own marks, so no row sees another's state. The
 * fixture's change counter checks which commands report a change.
 */
#include "CanvasFixture.h"

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::mark;

// Adds one helper on top of the shared canvas fixture, so rows can start from a known set of
// selected marks.
class CanvasCommandsTest : public CanvasViewTest {
protected:
    // Adds the marks and selects them all.
    void select(std::vector<Annotation> marks)
    {
        document.add(marks);
        // selectAll runs after add so it takes exactly the marks just added.
        canvas->selectAll();
    }
};

// A plain, Shift or Alt letter switches tool and drops the selection. With Control or Meta held,
// the key picks nothing, so the tool stays select and the mark stays selected.
TEST_F(CanvasCommandsTest, KeysPickToolsUnlessCommandIsHeld)
{
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Tool tool;
    };
    const Row rows[] = {
        { "r_rectangle", Qt::Key_R, {}, Tool::rectangle },
        { "shift_still_picks", Qt::Key_O, Qt::ShiftModifier, Tool::ellipse },
        { "alt_still_picks", Qt::Key_T, Qt::AltModifier, Tool::text },
        { "control_does_not", Qt::Key_L, Qt::ControlModifier, Tool::select },
        { "meta_does_not", Qt::Key_L, Qt::MetaModifier, Tool::select },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reassigning the document clears the previous row's mark before this row adds its own.
        document = AnnotationDocument();
        select({ mark(AnnotationKind::line, { 10, 10 }, { 90, 90 }) });
        // Every row must start on select, because select() leaves the canvas on that tool.
        ASSERT_EQ(canvas->tool(), Tool::select);
        key(row.key, row.modifiers);
        EXPECT_EQ(canvas->tool(), row.tool);
        // Picking a drawing tool empties the selection, while staying on select keeps the one
        // mark, so empty() must equal tool != select.
        EXPECT_EQ(canvas->selectedIDs().empty(), row.tool != Tool::select);
    }
}

TEST_F(CanvasCommandsTest, EditCommandsActOnlyWhenThereIsSomethingToActOn)
{
    // Deleting with nothing selected, or selecting all on an empty document, reports nothing.
    key(Qt::Key_Delete);
    canvas->selectAll();
    EXPECT_EQ(changes, 0);
    // The freshly opened canvas is on the arrow tool, and neither empty command moves it off.
    EXPECT_EQ(canvas->tool(), Tool::arrow);

    select({ mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }),
        mark(AnnotationKind::line, { 60, 60 }, { 90, 90 }) });
    key(Qt::Key_Backspace);
    EXPECT_TRUE(items().empty());
    // Removing two marks at once counts as one change.
    EXPECT_EQ(changes, 1);

    // Undo brings the marks back and clears the selection; an empty stack still reports.
    canvas->selectAll();
    canvas->undo();
    EXPECT_EQ(items().size(), 2u);
    canvas->undo();
    canvas->undo();
    EXPECT_TRUE(items().empty());
    // Every undo reports, even with nothing left to undo: 1 for the delete plus 3 undos gives 4,
    // and the later undos leave the document empty.
    EXPECT_EQ(changes, 4);
    // After the undos no mark is selected, even though selectAll ran before them.
    EXPECT_TRUE(canvas->selectedIDs().empty());
}

TEST_F(CanvasCommandsTest, CopyHandsTheExportToTheClipboardHook)
{
    canvas->copy(); // no hook: nothing happens
    std::vector<QSize> copied;
    // Only the image size is kept, so the check does not depend on pixel values.
    canvas->copyImage = [&copied](const Capture& capture) { copied.push_back(capture.image.size()); };
    document.add(mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }));
    canvas->copy();
    ASSERT_EQ(copied.size(), 1u);
    // The export is the full 400 × 300 pixel image, with the rectangle drawn in.
    EXPECT_EQ(copied[0], QSize(400, 300));
    // Copying is not an edit, so onChange never fires.
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasCommandsTest, RestylingTouchesOnlyMarksThatTakeTheStyle)
{
    const RGBA red { 1, 0, 0, 1 };
    const RGBA blue { 0, 0, 1, 0.5 };
    const RGBA faint { 1, 0, 0, 0.5 };
    Annotation arrow = mark(AnnotationKind::arrow, { 10, 10 }, { 90, 90 }, blue);
    Annotation blur = mark(AnnotationKind::blur, { 100, 100 }, { 150, 150 }, blue);
    Annotation text = mark(AnnotationKind::text, { 200, 10 }, { 200, 10 }, blue);
    text.text = "hi";
    Annotation line = mark(AnnotationKind::line, { 10, 200 }, { 90, 250 }, blue, 4);
    Annotation badge = mark(AnnotationKind::marker, { 300, 200 }, { 300, 200 }, blue);
    badge.marker = MarkerType::issue;

    struct Row {
        const char* name;
        std::function<void()> restyle;
        std::vector<Annotation> expected;
    };
    // Copies an original mark and overrides only the colour or width given, so each expected
    // result is built from the untouched originals.
    auto with = [](Annotation a, std::optional<RGBA> colour, std::optional<double> width) {
        if (colour)
            a.color = *colour;
        if (width)
            a.lineWidth = *width;
        return a;
    };
    const Row rows[] = {
        { "red_on_arrow_and_blur", [&] { canvas->applyColor(red); }, { with(arrow, red, {}), blur } },
        { "six_points_on_text_and_line", [&] { canvas->applyStrokePoints(6); }, { text, with(line, {}, 12) } },
        { "style_on_all", [&] { canvas->applyStyle(faint, 2); },
            { with(arrow, faint, 4), blur, with(text, faint, {}), with(line, faint, 4), badge } },
    };
    // selections[i] holds the original marks for rows[i], so the two lists must stay in the same
    // order.
    const std::vector<std::vector<Annotation>> selections
        = { { arrow, blur }, { text, line }, { arrow, blur, text, line, badge } };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        document = AnnotationDocument();
        changes = 0;
        select(selections[i]);
        rows[i].restyle();
        EXPECT_EQ(items(), rows[i].expected);
        // A restyle that leaves every mark equal reports nothing; otherwise it reports exactly
        // once for all marks together.
        EXPECT_EQ(changes, items() == selections[i] ? 0 : 1);
        canvas->undo();
        // A single undo restores every mark, so the restyle was one step.
        EXPECT_EQ(items(), selections[i]);
    }
    // Nothing changes: no undo step.
    document = AnnotationDocument();
    changes = 0;
    select({ blur });
    canvas->applyColor(red);
    EXPECT_EQ(changes, 0);
    // Had the no-op restyle pushed a step, this undo would take it and leave the blur; an empty
    // document shows the top step was the add.
    document.undo();
    EXPECT_TRUE(items().empty());
    // New marks take the last style, opaque.
    EXPECT_EQ(canvas->activeColor(), red);
}

TEST_F(CanvasCommandsTest, ReadOutsFollowTheSelectionThenTheTool)
{
    const Annotation counter = mark(AnnotationKind::counter, { 10, 10 }, { 10, 10 }, { 0, 1, 0, 1 });
    const Annotation rectangle = mark(AnnotationKind::rectangle, { 50, 50 }, { 90, 90 }, { 0, 0, 1, 1 }, 8);
    Annotation badge = mark(AnnotationKind::marker, { 200, 200 }, { 200, 200 });
    badge.marker = MarkerType::like;
    using Context = CanvasView::OptionsContext;
    struct Row {
        const char* name;
        std::vector<Annotation> selected;
        std::optional<Context> context;
        std::optional<AnnotationKind> kind;
        RGBA colour;
        double points;
    };
    // Mixed kinds give no single kind. The colour reads the counter's green, and 4 points is the
    // rectangle's width of 8 at scale 2. A lone marker has no options, so the colour falls back to
    // the canvas's own.
    const Row rows[] = {
        { "counter_and_rectangle", { counter, rectangle }, Context { true, true }, std::nullopt, { 0, 1, 0, 1 }, 4 },
        { "counter_only", { counter }, Context { true, false }, AnnotationKind::counter, { 0, 1, 0, 1 }, 3 },
        { "marker_only", { badge }, std::nullopt, AnnotationKind::marker, canvas->color(), 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        document = AnnotationDocument();
        select(row.selected);
        EXPECT_EQ(canvas->optionsContext(), row.context);
        EXPECT_EQ(canvas->selectedKind(), row.kind);
        EXPECT_EQ(canvas->activeColor(), row.colour);
        EXPECT_EQ(canvas->activeStrokePoints(), row.points);
    }
    // With nothing selected, the context comes from the tool: ellipse gives {true, true}, callout
    // {true, false}, and blur and crop give none.
    canvas->setSelectedIDs({});
    const std::pair<Tool, std::optional<Context>> tools[] = { { Tool::ellipse, Context { true, true } },
        { Tool::callout, Context { true, false } }, { Tool::blur, std::nullopt }, { Tool::crop, std::nullopt } };
    for (const auto& [tool, context] : tools) {
        // The tool's title labels each case in a failure message.
        SCOPED_TRACE(std::string(ToolInfo::title(tool)));
        canvas->setTool(tool);
        EXPECT_EQ(canvas->optionsContext(), context);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
