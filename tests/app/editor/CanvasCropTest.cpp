/*
 * Exercises the canvas's crop mode: entering it with a box, applying with Return or a
 * double-click, drag gestures on the box, the ways out, cursor hints, padding and the dimmed
 * overlay. The fixture records each onCropStateChange call in cropStates. Because open builds a
 * new canvas without that hook, watch must run again after every open.
 */
#include "CanvasFixture.h"

#include <QPainter>

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::mark;

class CanvasCropTest : public CanvasViewTest {
protected:
    void SetUp() override
    {
        CanvasViewTest::SetUp();
        watch();
    }
    void watch()
    {
        canvas->onCropStateChange = [this](bool on) { cropStates.push_back(on); };
    }
    // One entry per crop-mode change, true on entering and false on leaving, so a full
    // enter-and-apply or enter-and-leave gives {true, false}.
    std::vector<bool> cropStates;
};

TEST_F(CanvasCropTest, ApplyingRoundsOutAndStoresOnlyARealCrop)
{
    struct Row {
        const char* name;
        std::optional<Rect> canvasBefore;
        std::optional<Rect> crop; // none: apply the rectangle crop mode starts with
        std::optional<Rect> canvasAfter;
        bool undoStep;
    };
    // Rounding goes outward: 10.4 becomes 10 and 20.6 becomes 20. The right edge 110.6 becomes
    // 111, giving width 101, and the bottom 70.7 becomes 71, giving height 51. A crop equal to the
    // whole image stores no rect, but it still replaces the earlier one, so it leaves an undo
    // step.
    const Row rows[] = {
        { "return_at_once_changes_nothing", std::nullopt, std::nullopt, std::nullopt, false },
        { "rounded_out_to_whole_pixels", std::nullopt, Rect { 10.4, 20.6, 100.2, 50.1 }, Rect { 10, 20, 101, 51 },
            true },
        { "full_image_stores_none", Rect { 10, 10, 100, 100 }, Rect { 0, 0, 400, 300 }, std::nullopt, true },
        { "past_the_image_is_kept", std::nullopt, Rect { -40, 0, 440, 300 }, Rect { -40, 0, 440, 300 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorState state;
        state.canvas = row.canvasBefore;
        // Each row reopens with its own starting canvas rect, which the document takes from the
        // editor state.
        open(QSize(400, 300), 2, state);
        watch();
        cropStates.clear();
        canvas->setTool(Tool::crop);
        ASSERT_TRUE(canvas->cropRect());
        // Crop mode starts the box equal to the effective canvas.
        EXPECT_EQ(*canvas->cropRect(), canvas->effectiveCanvas());
        if (row.crop)
            canvas->setCropRect(row.crop);
        key(Qt::Key_Return);
        EXPECT_EQ(document.canvasRect(), row.canvasAfter);
        EXPECT_EQ(document.canUndo(), row.undoStep);
        EXPECT_FALSE(canvas->cropRect());
        EXPECT_EQ(canvas->tool(), Tool::select);
        // Applying also leaves crop mode and returns to the select tool.
        EXPECT_EQ(cropStates, (std::vector<bool> { true, false }));
    }
}

TEST_F(CanvasCropTest, GesturesDrawMoveAndResizeTheBox)
{
    canvas->setTool(Tool::crop);
    ASSERT_EQ(*canvas->cropRect(), (Rect { 0, 0, 400, 300 }));

    // With 16:9 the width leads: 160 right and 10 up gives 160 × 90 upwards.
    canvas->setCropAspect(16.0 / 9);
    drag({ -150, 310 }, { 10, 300 });
    EXPECT_EQ(*canvas->cropRect(), (Rect { -150, 220, 160, 90 }));
    canvas->setCropAspect(std::nullopt);

    // A box without height leaves the previous one.
    drag({ -100, 400 }, { 100, 400 });
    EXPECT_EQ(*canvas->cropRect(), (Rect { -150, 220, 160, 90 }));

    // Moving keeps the size and stays inside the viewport, 80 points × 2 around the image.
    canvas->setCropRect(Rect { 0, 0, 400, 300 });
    drag({ 200, 150 }, { 1200, 150 });
    // x stops at 160, so the box's right edge meets 400 + 160 = 560, the viewport's edge.
    EXPECT_EQ(*canvas->cropRect(), (Rect { 160, 0, 400, 300 }));

    // A handle drag follows the pointer but never closes below 8 pixels.
    canvas->setCropRect(Rect { 0, 0, 400, 300 });
    drag({ 400, 300 }, { 300, 200 });
    EXPECT_EQ(*canvas->cropRect(), (Rect { 0, 0, 300, 200 }));
    drag({ 0, 0 }, { 299, 199 });
    // Dragging the top-left corner to (299, 199) would leave 1 × 1, so it stops at 300 − 8 = 292
    // and 200 − 8 = 192.
    EXPECT_EQ(*canvas->cropRect(), (Rect { 292, 192, 8, 8 }));

    // Pointer positions are clamped to the viewport.
    canvas->setCropRect(Rect { 0, 0, 400, 300 });
    drag({ -100, -100 }, { -5000, -5000 });
    // The press lies outside the box, so it draws a new one. The far point is clamped to (−160,
    // −160), giving a 60 × 60 box.
    EXPECT_EQ(*canvas->cropRect(), (Rect { -160, -160, 60, 60 }));
    // No gesture writes to the document; only applying does.
    EXPECT_FALSE(document.canUndo());
}

TEST_F(CanvasCropTest, DoubleClickAppliesOnlyInsideTheBox)
{
    canvas->setTool(Tool::crop);
    canvas->setCropRect(Rect { 50, 50, 100, 100 });
    // A double-click outside the box leaves the box and the mode as they are.
    doubleClick({ 300, 250 });
    ASSERT_TRUE(canvas->cropRect());
    EXPECT_EQ(canvas->tool(), Tool::crop);
    canvas->setCropRect(Rect { 50, 50, 100, 100 });
    doubleClick({ 100, 100 });
    EXPECT_EQ(document.canvasRect(), (Rect { 50, 50, 100, 100 }));
    EXPECT_EQ(canvas->tool(), Tool::select);
}

TEST_F(CanvasCropTest, LeavingCropModeDropsTheBox)
{
    struct Row {
        const char* name;
        std::function<void()> leave;
        Tool toolAfter;
    };
    const Row rows[] = {
        { "escape_cancels", [this] { key(Qt::Key_Escape); }, Tool::select },
        { "another_tool_stays", [this] { canvas->setTool(Tool::arrow); }, Tool::arrow },
        { "tool_key", [this] { key(Qt::Key_A); }, Tool::arrow },
        { "cancel_command", [this] { canvas->cancelCrop(); }, Tool::select },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(QSize(400, 300), 2);
        watch();
        cropStates.clear();
        int escapes = 0;
        canvas->onEscape = [&escapes] { ++escapes; };
        document.add(mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }));
        canvas->selectAll();
        canvas->setTool(Tool::crop);
        // Entering crop mode empties the selection.
        EXPECT_TRUE(canvas->selectedIDs().empty());
        canvas->setCropRect(Rect { 20, 20, 50, 50 });
        row.leave();
        EXPECT_FALSE(canvas->cropRect());
        EXPECT_EQ(canvas->tool(), row.toolAfter);
        EXPECT_EQ(document.canvasRect(), std::nullopt);
        EXPECT_EQ(cropStates, (std::vector<bool> { true, false }));
        // None of the ways out reaches onEscape, Escape included.
        EXPECT_EQ(escapes, 0);
    }
}

TEST_F(CanvasCropTest, StartingACropCommitsTheOpenTextEntry)
{
    canvas->setTool(Tool::text);
    click({ 40, 40 });
    QTest::keyClicks(canvas->textField(), "kept");
    canvas->setTool(Tool::crop);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].text, "kept");
    // Crop mode commits the text entry with the typed text and closes the field.
    EXPECT_EQ(canvas->textField(), nullptr);
}

TEST_F(CanvasCropTest, CursorShowsWhatAPressWouldDo)
{
    canvas->setTool(Tool::crop);
    struct Row {
        const char* name;
        Point at;
        Qt::CursorShape shape;
    };
    // Edge midpoints show a one-way resize cursor, the corner here shows the cross, inside shows
    // the open hand for moving, and outside shows the cross for drawing a new box.
    const Row rows[] = {
        { "top_edge", { 200, 0 }, Qt::SizeVerCursor },
        { "bottom_edge", { 200, 300 }, Qt::SizeVerCursor },
        { "left_edge", { 0, 150 }, Qt::SizeHorCursor },
        { "corner", { 400, 300 }, Qt::CrossCursor },
        { "inside", { 100, 100 }, Qt::OpenHandCursor },
        { "outside", { -100, 100 }, Qt::CrossCursor },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hoverAt(row.at);
        EXPECT_EQ(canvas->cursor().shape(), row.shape);
    }
}

TEST_F(CanvasCropTest, PaddingAddsUpFromWhatIsOutput)
{
    canvas->addPadding(24);
    canvas->addPadding(24);
    // Each 24 points is 48 pixels per side at scale 2. Two calls give −96 and 400 + 4 × 48 = 592
    // by 300 + 4 × 48 = 492, and each call is its own step.
    EXPECT_EQ(document.canvasRect(), (Rect { -96, -96, 592, 492 }));
    EXPECT_EQ(changes, 2);
    canvas->undo();
    EXPECT_EQ(document.canvasRect(), (Rect { -48, -48, 496, 396 }));

    // The outside fill shows in the export where the canvas passes the image.
    canvas->setBackground(CanvasBackground::black);
    const std::optional<Capture> out = canvas->exportCapture();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->image.size(), QSize(496, 396));
    // Pixel (5, 5) lies in the 48-pixel padding, outside the image.
    EXPECT_TRUE(test::colourNear(out->image, 5, 5, QColor(0, 0, 0)));
    canvas->setBackground(CanvasBackground::transparent);
    EXPECT_EQ(canvas->exportCapture()->image.pixelColor(5, 5).alpha(), 0);
}

TEST_F(CanvasCropTest, OverlayDimsOutsideAndLabelsTheSize)
{
    canvas->setTool(Tool::crop);
    canvas->setCropRect(Rect { 100, 50, 200, 150 });
    // The grab holds the view's own pixels, overlay included, which the later checks read back
    // through viewPoint.
    const QImage shot = canvas->grab().toImage();
    test::keepShot(shot, "crop.png");
    // Inside the box the plain grey shows as it is; outside it is dimmed.
    const QPointF inside = canvas->viewPoint({ 120, 70 });
    const QPointF outside = canvas->viewPoint({ 50, 250 });
    EXPECT_TRUE(test::colourNear(shot, inside.x(), inside.y(), QColor(100, 100, 100), 8));
    EXPECT_LT(shot.pixelColor(outside.toPoint()).value(), 70);
    // The white outline runs along the box.
    const QPointF edge = canvas->viewPoint({ 200, 50 });
    EXPECT_GT(shot.pixelColor(edge.toPoint()).value(), 200);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
