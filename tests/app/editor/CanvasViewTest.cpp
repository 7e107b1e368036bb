/*
 * Tests CanvasView through the shared fixture. The checks cover mapping between image and view
 * coordinates, the marks each tool makes, selection and moving and resizing with undo and redo,
 * key handling and how markers and callouts are placed. Further tests cover exports with and
 * without presentation mode, partial screen redraws compared against a full drawing, and the look
 * of every mark kind. One test reduces a large image on a worker thread, using a reduction the
 * test can hold and stop. A standalone test compares CanvasView::reduceForDrawing with Qt's smooth
 * scaling and checks that it stops when asked.
 */
#include "ZorvApp/editor/CanvasView.h"

#include "CanvasFixture.h"
#include "RenderProbes.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::mark;

TEST_F(CanvasViewTest, CoordinatesFollowTheViewportAndItsGutter)
{
    // A 1000 by 600 capture at scale 2 is 500 by 300 points; adding 80 points on each side gives
    // the 660 by 460 viewport.
    open(QSize(1000, 600), 2);
    EXPECT_EQ(canvas->viewportPoints(), QSizeF(660, 460));
    canvas->resize(660, 460);
    // At factor 0.5, one image pixel takes half a view pixel.
    EXPECT_DOUBLE_EQ(canvas->factor(), 0.5);
    EXPECT_EQ(canvas->zoomPercent(), 100);
    EXPECT_EQ(canvas->sizeDescription(), QStringLiteral("1000×600px")) << "image pixels, not points";
    const Point corner = canvas->imagePoint(QPointF(0, 0));
    // The view origin lies 80 gutter points before the image, which is 160 image pixels at scale
    // 2.
    EXPECT_DOUBLE_EQ(corner.x, -160);
    EXPECT_DOUBLE_EQ(corner.y, -160);
    // 1000 × 0.5 + 80 = 580 and 600 × 0.5 + 80 = 380.
    EXPECT_EQ(canvas->viewPoint({ 1000, 600 }), QPointF(580, 380));
    EXPECT_EQ(canvas->viewRect({ 0, 0, 100, 50 }), QRectF(80, 80, 50, 25));

    // A rectangle 100 pixels past the right edge widens the canvas by that and 24 points.
    document.add(mark(AnnotationKind::rectangle, { 900, 100 }, { 1100, 200 }));
    // The 24 points of margin are 48 image pixels at scale 2, giving 1100 + 48 = 1148.
    EXPECT_EQ(canvas->effectiveCanvas().width, 1100 + 48);
    document.add(mark(AnnotationKind::spotlight, { -300, 0 }, { 10, 10 }));
    // A spotlight reaching to x -300 does not move the canvas's left edge below 0.
    EXPECT_EQ(canvas->effectiveCanvas().x, 0);
}

TEST_F(CanvasViewTest, EachDragToolAddsItsMarkWithTheCanvasStyle)
{
    // Seven drag tools, each expected to add exactly one mark.
    const Tool tools[]
        = { Tool::arrow, Tool::line, Tool::rectangle, Tool::ellipse, Tool::pixelate, Tool::blur, Tool::spotlight };
    for (Tool tool : tools) {
        SCOPED_TRACE(std::string(ToolInfo::title(tool)));
        canvas->setTool(tool);
        const std::size_t before = items().size();
        drag({ 50, 60 }, { 150, 120 });
        ASSERT_EQ(items().size(), before + 1);
        const Annotation& made = items().back();
        EXPECT_EQ(made.kind, ToolInfo::kind(tool));
        // The mark's ends match the drag's ends to within half a pixel.
        EXPECT_NEAR(made.start.x, 50, 0.5);
        EXPECT_NEAR(made.start.y, 60, 0.5);
        EXPECT_NEAR(made.end.x, 150, 0.5);
        EXPECT_NEAR(made.end.y, 120, 0.5);
        // Every new mark takes the canvas style: width 6, font size 36 and the canvas colour.
        EXPECT_EQ(made.lineWidth, 6);
        EXPECT_EQ(made.fontSize, 36);
        EXPECT_EQ(made.color, canvas->color());
    }
    // Seven marks give seven change notifications, one for each mark added.
    EXPECT_EQ(changes, 7);
}

TEST_F(CanvasViewTest, TinyDragsAddNothing)
{
    canvas->setTool(Tool::rectangle);
    click({ 100, 100 });
    drag({ 100, 100 }, { 102, 102 });
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(document.canUndo());
    // Only marks under 3 pixels on both axes are dropped.
    drag({ 100, 100 }, { 103, 100 });
    EXPECT_EQ(items().size(), 1u);
    canvas->setTool(Tool::arrow);
    // A click with the arrow tool adds nothing either.
    click({ 200, 200 });
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(CanvasViewTest, ShiftSnapsArrowsAndLinesToFortyFiveDegrees)
{
    canvas->setTool(Tool::arrow);
    drag({ 100, 100 }, { 200, 140 }, Qt::ShiftModifier);
    ASSERT_EQ(items().size(), 1u);
    // The drag's angle is about 21.8°, which snaps to 0°; the end keeps the drag's length,
    // hypot(100, 40) ≈ 107.7, and lands at about (207.7, 100).
    EXPECT_NEAR(items()[0].end.x, 100 + std::hypot(100.0, 40.0), 1);
    EXPECT_NEAR(items()[0].end.y, 100, 1e-6);

    canvas->setTool(Tool::line);
    drag({ 100, 100 }, { 160, 150 }, Qt::ShiftModifier);
    const Annotation& line = items().back();
    // An angle of about 39.8° snaps to 45°, so the run in x equals the run in y.
    EXPECT_NEAR(line.end.x - line.start.x, line.end.y - line.start.y, 1e-6);

    // Shift changes nothing for boxes.
    canvas->setTool(Tool::rectangle);
    drag({ 10, 10 }, { 60, 30 }, Qt::ShiftModifier);
    EXPECT_NEAR(items().back().end.y, 30, 0.5);
}

TEST_F(CanvasViewTest, CountersNumberOnFromTheLargest)
{
    // N picks the counter tool and V the select tool, as the later asserts confirm.
    key(Qt::Key_N);
    ASSERT_EQ(canvas->tool(), Tool::counter);
    click({ 50, 50 });
    click({ 100, 50 });
    click({ 150, 50 });
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(items()[0].number, 1);
    EXPECT_EQ(items()[1].number, 2);
    EXPECT_EQ(items()[2].number, 3);
    // Counters use a font size of 28, not the canvas's 36.
    EXPECT_EQ(items()[2].fontSize, 28);

    key(Qt::Key_V);
    click({ 100, 50 });
    ASSERT_EQ(canvas->selectedIDs().size(), 1u);
    key(Qt::Key_Delete);
    ASSERT_EQ(items().size(), 2u);
    key(Qt::Key_N);
    click({ 200, 50 });
    // With numbers 1 and 3 left after the delete, the next counter is 4: one past the largest, not
    // a fill for the gap.
    EXPECT_EQ(items().back().number, 4);
}

TEST_F(CanvasViewTest, SelectsByClickAndMarqueeAndMovesTheGroupInOneStep)
{
    document.add(
        { mark(AnnotationKind::rectangle, { 20, 20 }, { 80, 80 }), mark(AnnotationKind::line, { 120, 50 }, { 200, 50 }),
            mark(AnnotationKind::ellipse, { 250, 20 }, { 320, 90 }) });
    const std::vector<Annotation> before = items();
    canvas->setTool(Tool::select);

    // (50, 20) lies on the rectangle's top edge.
    click({ 50, 20 });
    EXPECT_EQ(canvas->selectedIDs(), std::unordered_set<Uuid>({ before[0].id }));
    // A Shift-click on the line adds it to the selection instead of replacing it.
    click({ 160, 51 }, Qt::ShiftModifier);
    EXPECT_EQ(canvas->selectedIDs().size(), 2u);
    // A plain drag on empty canvas replaces the selection with what it touches.
    drag({ 235, 2 }, { 330, 100 });
    EXPECT_EQ(canvas->selectedIDs(), std::unordered_set<Uuid>({ before[2].id }));
    // A Shift drag adds to it.
    drag({ 2, 2 }, { 210, 60 }, Qt::ShiftModifier);
    EXPECT_EQ(canvas->selectedIDs().size(), 3u);

    // Dragging one of the selected marks moves all three in one undo step.
    changes = 0;
    // The press lands on the selected line, so the whole selection moves by (10, 30).
    drag({ 160, 50 }, { 170, 80 });
    ASSERT_EQ(items().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(items()[i].start.x, before[i].start.x + 10);
        EXPECT_DOUBLE_EQ(items()[i].start.y, before[i].start.y + 30);
    }
    // The move of three marks counts as one change.
    EXPECT_EQ(changes, 1);
    // Undo restores the positions exactly and also clears the selection.
    canvas->undo();
    EXPECT_EQ(items(), before);
    EXPECT_TRUE(canvas->selectedIDs().empty());

    // A mark not selected is selected alone and moved alone.
    canvas->setSelectedIDs({ before[0].id, before[1].id });
    // The press is on the ellipse's top edge, outside the current selection.
    drag({ 285, 20 }, { 285, 40 });
    EXPECT_EQ(canvas->selectedIDs(), std::unordered_set<Uuid>({ before[2].id }));
    EXPECT_EQ(items()[0], before[0]);
    EXPECT_DOUBLE_EQ(items()[2].start.y, 40);
}

TEST_F(CanvasViewTest, ResizesByAHandleAndUndoRedoRestoreExactly)
{
    document.add(mark(AnnotationKind::rectangle, { 100, 100 }, { 200, 160 }));
    const Annotation original = items()[0];
    canvas->setTool(Tool::select);
    // The click hits the rectangle's top edge and selects it.
    click({ 150, 100 });
    ASSERT_EQ(canvas->selectedIDs().size(), 1u);

    // Bottom-right corner (handle 2) dragged out; the top-left corner stays.
    drag({ 200, 160 }, { 260, 210 });
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].id, original.id);
    // The top-left corner stays at (100, 100) while the far corner moves to (260, 210), giving 160
    // by 110.
    EXPECT_EQ(Rect::spanning(items()[0].start, items()[0].end), (Rect { 100, 100, 160, 110 }));
    const std::vector<Annotation> resized = items();

    // Backspace deletes the selected mark.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(items().empty());
    // Undo reverses the delete and then the resize; redo applies them again in the same order.
    canvas->undo();
    EXPECT_EQ(items(), resized);
    canvas->undo();
    EXPECT_EQ(items(), std::vector<Annotation>({ original }));
    canvas->redo();
    EXPECT_EQ(items(), resized);
    canvas->redo();
    EXPECT_TRUE(items().empty());
}

TEST_F(CanvasViewTest, EscapeClearsTheSelectionBeforeItReachesTheEditor)
{
    int escapes = 0;
    // Counts the Escapes that get past the canvas to the editor.
    canvas->onEscape = [&escapes] { ++escapes; };
    document.add({ mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }),
        mark(AnnotationKind::line, { 60, 60 }, { 90, 90 }) });
    // selectAll also switches to the select tool, as the next check shows.
    canvas->selectAll();
    EXPECT_EQ(canvas->tool(), Tool::select);
    EXPECT_EQ(canvas->selectedIDs().size(), 2u);
    // The first Escape only clears the selection; the second one, with nothing selected, reaches
    // onEscape.
    key(Qt::Key_Escape);
    EXPECT_TRUE(canvas->selectedIDs().empty());
    EXPECT_EQ(escapes, 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    // Ctrl+R is no tool key.
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(canvas->tool(), Tool::select);
    // Shift+C picks the crop tool.
    key(Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(canvas->tool(), Tool::crop);
}

TEST_F(CanvasViewTest, TextEntryMakesTextAndTypedLettersPickNoTool)
{
    canvas->setTool(Tool::text);
    click({ 40, 40 });
    QLineEdit* field = canvas->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type…"));
    // Letters typed into the field go to the text and do not switch tools.
    QTest::keyClicks(field, "ra");
    EXPECT_EQ(canvas->tool(), Tool::text);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].kind, AnnotationKind::text);
    EXPECT_EQ(items()[0].text, "ra");
    EXPECT_EQ(items()[0].fontSize, 36);
    // Committing closes the field.
    EXPECT_EQ(canvas->textField(), nullptr);

    // Empty or cancelled entries add nothing.
    click({ 40, 100 });
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    click({ 40, 160 });
    QTest::keyClicks(canvas->textField(), "gone");
    QTest::keyClick(canvas->textField(), Qt::Key_Escape);
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(CanvasViewTest, MarkersAndCalloutsArePlacedByTheirGesture)
{
    // A plain click with the idea marker at (200, 300) on a scale-2 capture: the entry opens up
    // and to the right, pointing at the click.
    open(QSize(800, 600), 2);
    canvas->setTool(Tool::markerIdea);
    click({ 200, 300 });
    ASSERT_NE(canvas->textField(), nullptr);
    EXPECT_EQ(canvas->textField()->placeholderText(), QStringLiteral("Idea note…"));
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(items().size(), 1u);
    const Annotation badge = items()[0];
    EXPECT_EQ(badge.kind, AnnotationKind::marker);
    EXPECT_EQ(badge.marker, MarkerType::idea);
    // The badge sits 72 pixels right of and 80 pixels above the click, while the tip stays at the
    // click.
    EXPECT_EQ(badge.start, (Point { 272, 220 }));
    EXPECT_EQ(badge.end, (Point { 200, 300 }));
    EXPECT_EQ(badge.number, 1);
    // A marker takes its type's colour, not the canvas colour.
    EXPECT_EQ(badge.color, color(MarkerType::idea));
    EXPECT_TRUE(badge.text.empty());

    // A press while a note is still being typed commits it first, so numbers stay consecutive.
    click({ 600, 300 });
    ASSERT_NE(canvas->textField(), nullptr);
    click({ 600, 400 });
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1].number, 2);
    QTest::keyClick(canvas->textField(), Qt::Key_Escape);
    ASSERT_EQ(items().size(), 2u);
    canvas->undo();

    // A drag places the badge at the release with its tip at the press; the note is kept.
    canvas->setTool(Tool::markerIssue);
    // The badge is placed at the release (x 400) and the tip at the press (x 500).
    drag({ 500, 300 }, { 400, 200 });
    QTest::keyClicks(canvas->textField(), "Broken");
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(items().size(), 2u);
    // After the undo, the next badge again takes number 2.
    EXPECT_EQ(items()[1].number, 2);
    EXPECT_NEAR(items()[1].start.x, 400, 1);
    EXPECT_NEAR(items()[1].end.x, 500, 1);
    EXPECT_EQ(items()[1].text, "Broken");

    // Alt-clicking with the callout tool puts the bubble at the click, pointing at it.
    canvas->setTool(Tool::callout);
    click({ 300, 500 }, Qt::AltModifier);
    QTest::keyClicks(canvas->textField(), "Here");
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(items()[2].kind, AnnotationKind::callout);
    // With Alt, tip and bubble both start at the click.
    EXPECT_EQ(items()[2].start, items()[2].end);
    EXPECT_EQ(items()[2].fontSize, 28);
    // An empty callout disappears with its tip.
    drag({ 100, 100 }, { 200, 50 });
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    EXPECT_EQ(items().size(), 3u);
}

TEST_F(CanvasViewTest, ExportsLeaveMarkupOutOfPresentMode)
{
    // A yellow arrow 10 wide along y 150, and a blur region.
    document.add({ mark(AnnotationKind::arrow, { 10, 150 }, { 390, 150 }, { 1, 1, 0, 1 }, 10),
        mark(AnnotationKind::blur, { 0, 0 }, { 100, 100 }) });
    // A mark being drawn is in neither output.
    canvas->setTool(Tool::rectangle);
    // A rectangle is still being drawn: it counts among the displayed marks, but the export taken
    // before release leaves it out.
    press({ 200, 20 });
    moveHeld({ 300, 80 });
    ASSERT_EQ(canvas->displayedMarks().size(), 3u);
    const std::optional<Capture> edit = canvas->exportCapture();
    release({ 300, 80 });
    ASSERT_TRUE(edit);
    // The export is at the image's own pixel size, not the view's size.
    EXPECT_EQ(edit->image.size(), QSize(400, 300));
    EXPECT_GT(test::countNear(edit->image, QRect(0, 140, 400, 20), QColor(255, 255, 0)), 100);
    // No pure red pixels appear where the rectangle in progress lies.
    EXPECT_EQ(test::countNear(edit->image, QRect(195, 15, 110, 70), QColor(255, 0, 0)), 0);

    changes = 0;
    // Clearing a presentation that is not set sends no change; setting one sends one; setting an
    // equal one again sends none.
    canvas->setPresentation(std::nullopt);
    EXPECT_EQ(changes, 0);
    canvas->setPresentation(Presentation {});
    EXPECT_EQ(changes, 1);
    canvas->setPresentation(Presentation {});
    EXPECT_EQ(changes, 1);
    const std::optional<Capture> present = canvas->exportCapture();
    ASSERT_TRUE(present);
    // In present mode the export holds none of the arrow's yellow, so the markup is left out.
    EXPECT_EQ(test::countNear(present->image, present->image.rect(), QColor(255, 255, 0)), 0);
    EXPECT_EQ(canvas->state().presentation, Presentation {});
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Something like a window: a title bar, text-like rows and a coloured panel.
QImage windowLikeImage(int width, int height)
{
    // Light background, a title bar 40 high, twelve bars like lines of text and a gradient panel.
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor(246, 246, 248));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 40, QColor(222, 224, 230));
    // Bar widths vary with the row: row 3 is 200 + 291 = 491 wide, and row 5 is 200 + 485 % 420 =
    // 265.
    for (int row = 0; row < 12; ++row)
        painter.fillRect(40, 70 + row * 34, 200 + (row * 97) % 420, 12, QColor(60 + row * 9, 70, 90));
    // The gradient runs across the panel's diagonal, from (600, 80) to (860, 380).
    QLinearGradient gradient(600, 80, 860, 380);
    gradient.setColorAt(0, QColor(40, 120, 230));
    gradient.setColorAt(1, QColor(230, 80, 160));
    painter.fillRect(600, 80, 260, 300, gradient);
    return image;
}

// What is on screen after the canvas drew only what changed, against a fresh full drawing.
void expectScreenMatchesFullDrawing(CanvasView& canvas, const std::string& step)
{
    SCOPED_TRACE(step);
    // Flushes pending partial repaints so that the screen shows what the canvas has drawn so far.
    QApplication::processEvents();
    // grabWindow reads what is on screen, while grab() below renders the whole widget afresh.
    const QImage screen = canvas.screen()->grabWindow(canvas.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), full.size());
    int differing = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            differing += screen.pixel(x, y) != full.pixel(x, y);
    // Not one pixel may differ: any area a change touched but the canvas did not redraw shows up
    // here.
    EXPECT_EQ(differing, 0);
}

TEST_F(CanvasViewTest, PointerMovesRedrawEverythingTheyChange)
{
    open(QSize(900, 560), 1, EditorState {}, windowLikeImage(900, 560));
    // The window must be exposed before the screen can be grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get(), test::kPatience));
    // A note with a long text that runs far to the left of its badge, and below it a callout with
    // wide letters, both drawn well beyond their anchor points.
    Annotation note = mark(AnnotationKind::marker, { 400, 300 }, { 480, 300 }, color(MarkerType::idea), 3, 14,
        "A long note that runs far to the left", 1);
    note.marker = MarkerType::idea;
    document.add(
        { note, mark(AnnotationKind::callout, { 100, 400 }, { 150, 330 }, { 0, 0.5, 0, 1 }, 3, 14, "WWWWWWWWWW"),
            mark(AnnotationKind::rectangle, { 600, 100 }, { 800, 200 }) });
    canvas->update();

    canvas->setTool(Tool::arrow);
    press({ 100, 100 });
    // Each move, including moves back toward the start, must repaint both the area the arrow
    // leaves and the area it enters.
    for (Point p : std::vector<Point> { { 300, 120 }, { 200, 300 }, { 120, 110 }, { 450, 60 } }) {
        moveHeld(p);
        expectScreenMatchesFullDrawing(*canvas, "arrow");
    }
    release({ 450, 60 });

    canvas->setTool(Tool::pixelate);
    press({ 50, 450 });
    for (Point p : std::vector<Point> { { 250, 520 }, { 90, 470 }, { 300, 540 } }) {
        moveHeld(p);
        expectScreenMatchesFullDrawing(*canvas, "pixelate region with its label");
    }
    release({ 300, 540 });

    canvas->setTool(Tool::select);
    // Index 0 is the note and index 1 the callout; the arrow and the pixelate region are added
    // after the rectangle.
    canvas->setSelectedIDs({ items()[0].id, items()[1].id });
    // The press lands on the note's badge, so both selected marks move together.
    press({ 400, 300 });
    for (Point p : std::vector<Point> { { 500, 250 }, { 350, 420 }, { 620, 150 } }) {
        moveHeld(p);
        expectScreenMatchesFullDrawing(*canvas, "moving badge and callout");
    }
    release({ 620, 150 });

    // Selects the rectangle alone by its top edge; the press that follows lands on its
    // bottom-right corner handle.
    click({ 700, 100 });
    press({ 800, 200 });
    for (Point p : std::vector<Point> { { 850, 260 }, { 700, 150 } }) {
        moveHeld(p);
        expectScreenMatchesFullDrawing(*canvas, "resizing by a handle");
    }
    release({ 700, 150 });

    canvas->setTool(Tool::spotlight);
    press({ 500, 400 });
    moveHeld({ 600, 480 });
    expectScreenMatchesFullDrawing(*canvas, "spotlight");
    release({ 600, 480 });
}

TEST_F(CanvasViewTest, ShowsEveryKindOfMarkWithSelectionAndRegionLabel)
{
    open(QSize(900, 560), 1, EditorState {}, windowLikeImage(900, 560));
    canvas->setColor({ 0.95, 0.23, 0.19, 1 });
    const RGBA red { 0.95, 0.23, 0.19, 1 };
    const RGBA blue { 0.2, 0.45, 0.95, 1 };
    Annotation note
        = mark(AnnotationKind::marker, { 470, 300 }, { 540, 360 }, color(MarkerType::issue), 3, 14, "Misaligned", 1);
    note.marker = MarkerType::issue;
    Annotation idea = mark(AnnotationKind::marker, { 120, 480 }, { 120, 480 }, color(MarkerType::idea), 3, 14, {}, 2);
    idea.marker = MarkerType::idea;
    document.add({
        mark(AnnotationKind::spotlight, { 590, 70 }, { 870, 390 }, red, 3, 18),
        mark(AnnotationKind::pixelate, { 40, 100 }, { 300, 150 }),
        mark(AnnotationKind::blur, { 40, 200 }, { 300, 260 }),
        mark(AnnotationKind::arrow, { 380, 120 }, { 580, 200 }, red, 4),
        mark(AnnotationKind::line, { 380, 240 }, { 560, 240 }, blue, 3),
        mark(AnnotationKind::rectangle, { 600, 420 }, { 860, 520 }, red, 3),
        mark(AnnotationKind::ellipse, { 330, 400 }, { 520, 520 }, blue, 3),
        mark(AnnotationKind::text, { 40, 290 }, { 40, 290 }, red, 3, 24, "Zorvik marks"),
        mark(AnnotationKind::counter, { 330, 80 }, { 330, 80 }, red, 3, 14, {}, 1),
        mark(AnnotationKind::counter, { 360, 80 }, { 360, 80 }, { 1, 0.8, 0, 1 }, 3, 14, {}, 2),
        note,
        idea,
        mark(AnnotationKind::measure, { 40, 540 }, { 300, 540 }, blue, 2, 12, "260 px"),
        mark(AnnotationKind::callout, { 250, 420 }, { 160, 360 }, { 0.2, 0.7, 0.3, 1 }, 3, 14, "Check this"),
    });
    // Images are saved only when ZORV_SCREENSHOT_DIR is set.
    const QByteArray folder = qgetenv("ZORV_SCREENSHOT_DIR");
    canvas->setTool(Tool::select);
    // (730, 420) lies on the top edge of the red rectangle.
    click({ 730, 420 });
    ASSERT_EQ(canvas->selectedIDs().size(), 1u);
    const QImage selected = canvas->grab().toImage();
    if (!folder.isEmpty())
        selected.save(QString::fromLocal8Bit(folder) + QStringLiteral("/canvas-selection.png"));
    // The selection's handles: white squares on the rectangle's corners.
    EXPECT_EQ(selected.pixelColor(canvas->viewPoint({ 600, 420 }).toPoint()), QColor(Qt::white));

    // A blur region being drawn shows its label.
    canvas->setTool(Tool::blur);
    press({ 620, 20 });
    moveHeld({ 700, 60 });
    const QImage shot = canvas->grab().toImage();
    if (!folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/canvas-every-mark.png"));
    release({ 700, 60 });

    EXPECT_EQ(shot.size(), canvas->size());
    const auto at = [this, &shot](Point p) { return shot.pixelColor(canvas->viewPoint(p).toPoint()); };
    // Outside the spotlight the light window is dimmed; inside it is not.
    EXPECT_LT(at({ 500, 60 }).lightness(), 130);
    EXPECT_GT(at({ 595, 75 }).lightness(), 200);
    // 8 pixels above the issue badge's point, the badge's colour must show, within a distance of
    // 20.
    EXPECT_TRUE(test::colourNear(shot, canvas->viewPoint({ 470, 300 }).x(), canvas->viewPoint({ 470, 300 }).y() - 8,
        toQColor(color(MarkerType::issue)), 20));
}

// Stands in for the canvas's reduction and holds it until released: where it ran, and whether
// it was told to stop. Thread-safe.
class HeldReduction {
public:
    // The closure captures this, so the HeldReduction must outlive every reduction the canvas
    // starts; the test keeps it alive past canvas.reset().
    CanvasView::Reduce reduce()
    {
        return [this](const QImage& image, QSize size, const std::function<bool()>& stopped) -> std::optional<QImage> {
            // The thread and the count of starts are recorded under the lock, so the test's
            // queries see them consistently.
            std::unique_lock lock(mutex_);
            ranOn_ = QThread::currentThread();
            ++started_;
            // The guard only ends a test that hangs; the release or the stop is what ends the wait.
            const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
            while (!released_ && !stopped() && std::chrono::steady_clock::now() < guard)
                changed_.wait_for(lock, std::chrono::milliseconds(10));
            // Checked again after the loop so that a stop also wins over a release that arrived at
            // the same time.
            if (stopped()) {
                ++stopped_;
                return std::nullopt;
            }
            // The lock is dropped before the real reduction, so release() and the queries do not
            // block while it runs.
            lock.unlock();
            return CanvasView::reduceForDrawing(image, size, stopped);
        };
    }
    // Passing false holds the reductions that start from then on.
    void release(bool released)
    {
        std::lock_guard lock(mutex_);
        released_ = released;
        changed_.notify_all();
    }
    int started()
    {
        std::lock_guard lock(mutex_);
        return started_;
    }
    int stopped()
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    QThread* ranOn()
    {
        std::lock_guard lock(mutex_);
        return ranOn_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Whether a reduction may go on, guarded by mutex_ and signalled through changed_.
    bool released_ = false;
    int started_ = 0;
    int stopped_ = 0;
    QThread* ranOn_ = nullptr;
};

TEST_F(CanvasViewTest, ALargeImageIsReducedOffTheMainThreadShowingARoughOneMeanwhile)
{
    const QColor colour(40, 160, 90);
    // Just over what is reduced in place.
    open(QSize(2600, 1700), 1, {}, test::plainImage(2600, 1700, colour));
    HeldReduction held;
    canvas->reduceImage = held.reduce();
    // Shrinking the widget forces a zoom that needs a reduced image; the repaint starts that
    // reduction.
    canvas->resize(650, 425);
    canvas->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, test::kPatience));
    // The reduction runs on a thread other than the test's main thread.
    EXPECT_NE(held.ranOn(), QThread::currentThread());
    EXPECT_TRUE(canvas->isRescaling());
    // The main thread goes on serving events and painting while the reduction is held.
    bool served = false;
    // The timer can fire only if the main thread is still handling events while the reduction
    // waits.
    QTimer::singleShot(0, canvas.get(), [&] { served = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return served; }, test::kPatience));
    const QPoint centre = canvas->viewPoint({ 1300, 850 }).toPoint();
    const auto shows = [&](const QImage& shot) {
        // The point is scaled by the grab's device pixel ratio to hit the same spot in image
        // pixels.
        const QColor shown = shot.pixelColor(centre * shot.devicePixelRatio());
        return std::abs(shown.red() - colour.red()) <= 2 && std::abs(shown.green() - colour.green()) <= 2
            && std::abs(shown.blue() - colour.blue()) <= 2;
    };
    // While the reduction is held, the canvas still shows the image at the centre, within 2 per
    // channel.
    EXPECT_TRUE(shows(canvas->grab().toImage()));

    held.release(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->isRescaling(); }, test::kPatience));
    EXPECT_TRUE(shows(canvas->grab().toImage()));

    // Another zoom while one is held stops it; so does closing the canvas, without waiting.
    held.release(false);
    // The second zoom's reduction is held. The third zoom stops it (stopped 1) and starts a third
    // (started 3). Destroying the canvas stops that one too, so stopped reaches 2.
    canvas->resize(520, 340);
    canvas->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 2; }, test::kPatience));
    canvas->resize(390, 255);
    canvas->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.stopped() == 1; }, test::kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 3; }, test::kPatience));
    canvas.reset();
    EXPECT_EQ(held.stopped(), 2);
}

TEST(CanvasReduction, MatchesASmoothScaleAndStopsWhenAsked)
{
    struct Row {
        const char* name;
        QSize source;
        QSize target;
        QImage::Format format;
    };
    // The rows cover whole factors, sides not divisible by the target, translucency, a factor
    // under 2, one pixel high and packed RGB.
    const Row rows[] = {
        { "whole_factor", { 1600, 1200 }, { 400, 300 }, QImage::Format_RGB32 },
        { "sides_not_divisible", { 1601, 1203 }, { 397, 251 }, QImage::Format_RGB32 },
        { "translucent", { 1200, 900 }, { 310, 233 }, QImage::Format_ARGB32 },
        { "under_twice_the_size", { 700, 500 }, { 400, 300 }, QImage::Format_ARGB32_Premultiplied },
        { "one_pixel_high", { 3000, 1 }, { 100, 1 }, QImage::Format_RGB32 },
        { "packed_rgb", { 1500, 1000 }, { 301, 199 }, QImage::Format_RGB888 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Smooth gradients with a translucent band: what a screen or a photo holds.
        QImage image(row.source, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Only the ARGB32 row gets translucent bands: rows where y % 200 < 60 have alpha
                // 90.
                const int alpha = row.format == QImage::Format_ARGB32 && y % 200 < 60 ? 90 : 255;
                image.setPixelColor(x, y,
                    QColor((x * 255) / image.width(), (y * 255) / std::max(1, image.height() - 1),
                        ((x + y) / 7) % 256 < 128 ? 40 : 200, alpha));
            }
        image = image.convertToFormat(row.format);
        // reduceForDrawing is called without a stop function.
        const std::optional<QImage> reduced = CanvasView::reduceForDrawing(image, row.target);
        ASSERT_TRUE(reduced);
        ASSERT_EQ(reduced->size(), row.target);
        // The result is premultiplied ARGB32 whatever the source format.
        EXPECT_EQ(reduced->format(), QImage::Format_ARGB32_Premultiplied);
        const QImage plain = image.scaled(row.target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        double difference = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb a = plain.pixel(x, y);
                const QRgb b = reduced->pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                    + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        // The mean difference per channel, on the 0 to 255 scale, must stay under 6.
        EXPECT_LT(difference / (4.0 * plain.width() * plain.height()), 6.0);

        // A stop function that returns true at once yields no image.
        EXPECT_FALSE(CanvasView::reduceForDrawing(image, row.target, [] { return true; }));
    }
    // A null image and a zero-width target both yield no image.
    EXPECT_FALSE(CanvasView::reduceForDrawing(QImage(), { 10, 10 }));
    EXPECT_FALSE(CanvasView::reduceForDrawing(test::plainImage(20, 20), { 0, 10 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
