/*
 * Drives a SelectionView with synthetic mouse and key events and checks what it reports through
 * onFinish and onPick. Each view is built over a frame whose pixels encode their own coordinates,
 * so a cut or a picked colour can be traced back to the exact frame pixel it came from. The
 * helpers send events synchronously, so every effect is visible as soon as a helper returns. The
 * Finished and Picked recorders count calls and keep the last values. The tests cover cuts at
 * different scales, cancelling, keyboard moves and nudges, the pointer read-outs and where they
 * are placed, colour picking, and partial repaints matching a full one.
 */
#include "ZorvApp/capture/SelectionView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A frozen frame whose every pixel tells where it is: red = x mod 256, green = y mod 256,
// blue = x / 256 * 16 + y / 256. Any misplaced cut shows in its first pixel.
QImage positionedFrame(int width, int height)
{
    // Format_RGB32 stores one 32-bit QRgb per pixel, so each scan line can be written as a QRgb
    // array instead of calling setPixel for every pixel.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // scanLine returns the start of row y; the cast holds only because of the 32-bit format
        // chosen above.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
    }
    return image;
}

// Must match the formula in positionedFrame exactly, since it gives the expected colour of a frame
// pixel. For example, positioned(1919, 1079) is red 127, green 55, blue 7 * 16 + 4 = 116, so blue
// tells apart pixels that are 256 columns or rows away.
QRgb positioned(int x, int y)
{
    return qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
}

// The global position is derived from the local one with mapToGlobal so the two agree; sendEvent
// delivers at once, unlike postEvent.
void send(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
// A press reports its button both as the cause of the event and as held.
void press(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonPress, at, button, button);
}
// A move with the left button held, as during a drag.
void dragTo(QWidget& w, QPointF at)
{
    send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
// A move with no button held, so the view treats it as hovering.
void hoverTo(QWidget& w, QPointF at)
{
    send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
// After a release no button is held any more, hence NoButton for the held set.
void release(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    send(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}
// With down false this sends a KeyRelease, which the Space test uses to end a move.
void key(QWidget& w, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool down = true)
{
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(&w, &event);
}

// Collects what onFinish reports: calls counts every report, while cut and rect hold the values of
// the latest one; both stay empty when the selection was cancelled.
struct Finished {
    int calls = 0;
    std::optional<Capture> cut;
    std::optional<Rect> rect;
};

// Collects what onPick reports in colour-pick mode, in the same way.
struct Picked {
    int calls = 0;
    std::optional<RGBA> color;
};

void record(SelectionView& view, Finished& finished)
{
    // The lambda holds a reference, so the recorder must outlive every event sent to the view.
    view.onFinish = [&finished](std::optional<Capture> cut, std::optional<Rect> rect) {
        ++finished.calls;
        finished.cut = std::move(cut);
        finished.rect = rect;
    };
}

void record(SelectionView& view, Picked& picked)
{
    view.onPick = [&picked](std::optional<RGBA> color) {
        ++picked.calls;
        picked.color = color;
    };
}

TEST(SelectionView, ADragCutsExactlyTheSelectedPixels)
{
    // from and to are in points; rect is the expected selection in points, and pixels is the
    // expected region of the frame in pixels after scaling.
    struct Row {
        const char* name;
        int frameWidth;
        int frameHeight;
        double scale;
        QPointF from;
        QPointF to;
        Rect rect;
        QRect pixels;
    };
    // At 2× a 3 × 3 point drag from (10, 10) cuts 6 × 6 pixels at (20, 20). A quarter-point origin
    // of 10.25 becomes 20.5 and lands on pixel 21, while 10 points of width become 20 pixels. A
    // drag ending beyond a 400 × 300 frame keeps only the 50 × 50 inside it, and a drag up and to
    // the left gives the same rectangle as one down and to the right.
    const Row rows[] = {
        { "drag_at_1x", 1920, 1080, 1, { 100, 100 }, { 300, 250 }, { 100, 100, 200, 150 }, { 100, 100, 200, 150 } },
        { "drag_up_left_at_1x", 1920, 1080, 1, { 300, 250 }, { 100, 100 }, { 100, 100, 200, 150 },
            { 100, 100, 200, 150 } },
        { "three_points_at_2x", 800, 600, 2, { 10, 10 }, { 13, 13 }, { 10, 10, 3, 3 }, { 20, 20, 6, 6 } },
        { "quarter_points_at_2x", 800, 600, 2, { 10.25, 5 }, { 20.25, 15 }, { 10.25, 5, 10, 10 }, { 21, 10, 20, 20 } },
        { "past_the_edge_is_clipped", 400, 300, 1, { 350, 250 }, { 500, 400 }, { 350, 250, 50, 50 },
            { 350, 250, 50, 50 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The frame carries a history ID so the test can check that the cut does not inherit it;
        // false keeps the view in selection mode rather than colour-pick mode.
        SelectionView view(Capture { positionedFrame(row.frameWidth, row.frameHeight), row.scale, "old-id" }, false);
        Finished finished;
        record(view, finished);
        press(view, row.from);
        // A move at the midpoint makes the drag pass through more than one position before it
        // reaches its end.
        dragTo(view, (row.from + row.to) / 2);
        dragTo(view, row.to);
        release(view, row.to);

        ASSERT_EQ(finished.calls, 1);
        ASSERT_TRUE(finished.cut);
        EXPECT_EQ(finished.rect, row.rect);
        const QImage& cut = finished.cut->image;
        EXPECT_EQ(cut.size(), row.pixels.size());
        EXPECT_EQ(finished.cut->scale, row.scale);
        EXPECT_FALSE(finished.cut->historyID) << "a cut is a new capture";
        // QRect::right() and bottom() are left + width − 1 and top + height − 1, so these two
        // checks pin both the origin and the size of the cut in frame pixels.
        EXPECT_EQ(cut.pixel(0, 0), positioned(row.pixels.left(), row.pixels.top()));
        EXPECT_EQ(cut.pixel(cut.width() - 1, cut.height() - 1), positioned(row.pixels.right(), row.pixels.bottom()));
    }
}

TEST(SelectionView, ClicksTinyDragsEscapeAndRightClicksCancel)
{
    struct Row {
        const char* name;
        // Each action must end the selection without a cut: onFinish is called once, with neither
        // an image nor a rectangle.
        std::function<void(SelectionView&)> act;
    };
    // A drag only 2 pixels wide is cancelled even when it is 200 pixels tall, so being narrow in
    // one direction is enough to cancel.
    const Row rows[] = {
        { "plain_click",
            [](SelectionView& v) {
                press(v, { 100, 100 });
                release(v, { 100, 100 });
            } },
        { "two_pixel_drag",
            [](SelectionView& v) {
                press(v, { 100, 100 });
                dragTo(v, { 102, 102 });
                release(v, { 102, 102 });
            } },
        { "two_by_two_hundred_drag",
            [](SelectionView& v) {
                press(v, { 100, 100 });
                dragTo(v, { 102, 300 });
                release(v, { 102, 300 });
            } },
        { "escape_before_a_drag", [](SelectionView& v) { key(v, Qt::Key_Escape); } },
        { "escape_during_a_drag",
            [](SelectionView& v) {
                press(v, { 100, 100 });
                dragTo(v, { 300, 300 });
                key(v, Qt::Key_Escape);
            } },
        { "right_click",
            [](SelectionView& v) {
                press(v, { 100, 100 }, Qt::RightButton);
            } },
        { "right_click_during_a_drag",
            [](SelectionView& v) {
                press(v, { 100, 100 });
                dragTo(v, { 300, 300 });
                // A right press while the left button is still held cancels; the left release that
                // follows must not report a second time.
                press(v, { 300, 300 }, Qt::RightButton);
                release(v, { 300, 300 });
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SelectionView view(Capture { positionedFrame(640, 480), 1, {} }, false);
        Finished finished;
        record(view, finished);
        row.act(view);
        EXPECT_EQ(finished.calls, 1);
        EXPECT_FALSE(finished.cut);
        EXPECT_FALSE(finished.rect);
        EXPECT_TRUE(view.hasEnded());
    }
}

TEST(SelectionView, KeysThatDoNotEndTheSelection)
{
    SelectionView view(Capture { positionedFrame(640, 480), 1, {} }, false);
    Finished finished;
    record(view, finished);
    // A release whose press came before the overlay opened is not a click in it.
    release(view, { 50, 50 });
    // Return, Enter and other keys do nothing while selecting, before or during a drag; only the
    // left release below finishes the selection.
    key(view, Qt::Key_Return);
    key(view, Qt::Key_Enter);
    key(view, Qt::Key_A);
    press(view, { 100, 100 });
    dragTo(view, { 200, 200 });
    key(view, Qt::Key_Return);
    EXPECT_EQ(finished.calls, 0);
    release(view, { 200, 200 });
    EXPECT_EQ(finished.calls, 1);
    // The rectangle runs from the press at (100, 100) to the release at (200, 200).
    EXPECT_EQ(finished.rect, (Rect { 100, 100, 100, 100 }));
    // Nothing reports twice.
    key(view, Qt::Key_Escape);
    press(view, { 10, 10 }, Qt::RightButton);
    EXPECT_EQ(finished.calls, 1);
}

TEST(SelectionView, SpaceMovesTheSelectionAndArrowsNudgeTheCorner)
{
    SelectionView view(Capture { positionedFrame(640, 480), 1, {} }, false);
    Finished finished;
    record(view, finished);
    press(view, { 100, 100 });
    dragTo(view, { 200, 150 });
    // While Space is held, pointer moves shift the whole selection instead of its corner. Moving
    // from (200, 150) to (250, 200) shifts the 100 × 50 rectangle by (50, 50), from (100, 100) to
    // (150, 150).
    key(view, Qt::Key_Space);
    dragTo(view, { 250, 200 });
    EXPECT_EQ(view.selectionState().selection(), (Rect { 150, 150, 100, 50 }));
    key(view, Qt::Key_Space, Qt::NoModifier, false);
    // Shift with an arrow moves the corner by 10 pixels and a plain arrow by 1, so the width grows
    // from 100 to 110 and the height from 50 to 51.
    key(view, Qt::Key_Right, Qt::ShiftModifier);
    key(view, Qt::Key_Down);
    EXPECT_EQ(view.selectionState().selection(), (Rect { 150, 150, 110, 51 }));
    // The size read-out is the width, a multiplication sign, then the height, with single spaces
    // between.
    EXPECT_EQ(view.sizeText(), QString::fromUtf8("110 \u00D7 51"));
    // The release lands on the nudged corner (150 + 110, 150 + 51), so the reported rectangle
    // keeps the nudges.
    release(view, { 260, 201 });
    EXPECT_EQ(finished.rect, (Rect { 150, 150, 110, 51 }));
    EXPECT_EQ(finished.cut->image.pixel(0, 0), positioned(150, 150));
}

TEST(SelectionView, ReadOutsFollowThePointer)
{
    SelectionView view(Capture { positionedFrame(1920, 1080), 1, {} }, false);
    // The fractional pointer is floored to frame pixel (412, 77), and that pixel's colour and
    // coordinates make up the info text.
    hoverTo(view, { 412.6, 77.2 });
    const QRgb under = positioned(412, 77);
    const QString hex = QString::asprintf("#%02X%02X%02X", qRed(under), qGreen(under), qBlue(under));
    EXPECT_EQ(view.infoText(), hex + "  412, 77");
    EXPECT_EQ(view.loupeCenter(), (PixelPoint { 412, 77 }));
    // The lens sits 24 points right of and below the pointer, 412.6 + 24 = 436.6 and 77.2 + 24 =
    // 101.2, and it is 130 points square.
    EXPECT_EQ(view.lensFrame(), QRectF(436.6, 101.2, 130, 130));
    // The info chip starts 6 points below the lens, at 101.2 + 130 + 6.
    EXPECT_EQ(view.infoChipFrame().top(), 101.2 + 130 + 6);
    EXPECT_TRUE(view.sizeChipFrame().isEmpty()) << "no size chip before a drag";

    // Near the bottom-right corner the lens and the chip move to the other side of the pointer so
    // they stay on screen.
    hoverTo(view, { 1900, 1070 });
    EXPECT_LT(view.lensFrame().right(), 1900) << "left of the pointer near the right edge";
    EXPECT_LT(view.infoChipFrame().bottom(), 1070) << "above the pointer near the bottom edge";

    press(view, { 100, 10 });
    dragTo(view, { 300, 110 });
    EXPECT_EQ(view.sizeText(), QString::fromUtf8("200 \u00D7 100"));
    // The 200 × 100 selection ends at y = 110, so a chip top at 116 is 6 points below it.
    EXPECT_EQ(view.sizeChipFrame().top(), 116) << "below the selection when it is near the top";
    dragTo(view, { 300, 40 });
    // A selection from (100, 100) to (300, 300) leaves room above it, and the chip top sits 30
    // points above the selection's top.
    press(view, { 100, 100 });
    dragTo(view, { 300, 300 });
    EXPECT_EQ(view.sizeChipFrame().top(), 70) << "above it otherwise";

    // On a 2× frame the size is in pixels and the colour read at floor(point × 2).
    SelectionView retina(Capture { positionedFrame(800, 600), 2, {} }, false);
    hoverTo(retina, { 10.75, 20.25 });
    // 10.75 × 2 = 21.5 and 20.25 × 2 = 40.5 are both floored, giving (21, 40).
    EXPECT_EQ(retina.loupeCenter(), (PixelPoint { 21, 40 }));
    press(retina, { 10, 10 });
    dragTo(retina, { 13, 13 });
    // A 3 × 3 point drag on the 2× frame reads 6 × 6, the size in frame pixels.
    EXPECT_EQ(retina.sizeText(), QString::fromUtf8("6 \u00D7 6"));
}

TEST(SelectionView, ColourPickTakesThePixelOnPressOrReturn)
{
    struct Row {
        const char* name;
        double scale;
        std::function<void(SelectionView&)> act;
        std::optional<QRgb> expected; // nothing: cancelled
    };
    // In pick mode a press picks at once. The point is floored after scaling, so (150.5, 100.75)
    // at 2× becomes (301, 201.5) and picks pixel (301, 201). Shift+Left moves the pointer 10 to
    // the left, so Enter picks at (30, 30) instead of (40, 30).
    const Row rows[] = {
        { "press_picks_at_1x", 1,
            [](SelectionView& v) {
                press(v, { 300.9, 200.1 });
            },
            positioned(300, 200) },
        { "press_picks_floor_at_2x", 2,
            [](SelectionView& v) {
                press(v, { 150.5, 100.75 });
            },
            positioned(301, 201) },
        { "return_picks_under_the_pointer", 1,
            [](SelectionView& v) {
                hoverTo(v, { 40, 30 });
                key(v, Qt::Key_Return);
            },
            positioned(40, 30) },
        { "keypad_enter_after_a_nudge", 1,
            [](SelectionView& v) {
                hoverTo(v, { 40, 30 });
                key(v, Qt::Key_Left, Qt::ShiftModifier);
                key(v, Qt::Key_Enter);
            },
            positioned(30, 30) },
        { "escape_cancels", 1, [](SelectionView& v) { key(v, Qt::Key_Escape); }, std::nullopt },
        { "right_click_cancels", 1,
            [](SelectionView& v) {
                press(v, { 10, 10 }, Qt::RightButton);
            },
            std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // true puts the view in colour-pick mode.
        SelectionView view(Capture { positionedFrame(640, 480), row.scale, {} }, true);
        Finished finished;
        Picked picked;
        record(view, finished);
        record(view, picked);
        row.act(view);
        // Nothing more happens after the first result, and a drag never selects.
        release(view, { 20, 20 });
        press(view, { 30, 30 });
        if (row.expected) {
            EXPECT_EQ(picked.calls, 1);
            EXPECT_EQ(finished.calls, 0);
            ASSERT_TRUE(picked.color);
            // The picked colour must match the frame pixel, written as a #RRGGBB string built from
            // its channels.
            EXPECT_EQ(picked.color->hexString(),
                QString::asprintf("#%02X%02X%02X", qRed(*row.expected), qGreen(*row.expected), qBlue(*row.expected))
                    .toStdString());
            EXPECT_EQ(picked.color->a, 1);
        } else {
            EXPECT_EQ(picked.calls, 0);
            // Cancelling a pick reports once through onFinish, and onPick is never called.
            EXPECT_EQ(finished.calls, 1);
        }
    }
}

TEST(SelectionView, APixelOutsideTheFrameHasNoColour)
{
    SelectionView view(Capture { positionedFrame(64, 48), 1, {} }, true);
    // Coordinates are valid only for 0 ≤ x < width and 0 ≤ y < height; (63, 47) is the last pixel
    // of a 64 × 48 frame.
    EXPECT_FALSE(view.pixelColor(-1, 0));
    EXPECT_FALSE(view.pixelColor(64, 0));
    EXPECT_FALSE(view.pixelColor(0, 48));
    EXPECT_TRUE(view.pixelColor(63, 47));
    hoverTo(view, { -5, 10 });
    // Off the frame, the info text shows a dash and two spaces where the hex colour would be.
    EXPECT_TRUE(view.infoText().startsWith(QString::fromUtf8("\u2014  ")));
}

// The view repaints only what a change touches; painting just those regions, step after step,
// must give the same picture as painting everything.
TEST(SelectionView, PartialRepaintsMatchAFullRepaint)
{
    // incremental starts as a full render, and after that it receives only the repainted regions.
    SelectionView view(Capture { positionedFrame(1024, 768), 1, {} }, false);
    QImage incremental(view.size(), QImage::Format_RGB32);
    view.render(&incremental);

    struct Step {
        const char* name;
        std::function<void(SelectionView&)> act;
    };
    const std::vector<Step> steps = {
        { "hover",
            [](SelectionView& v) {
                hoverTo(v, { 200, 200 });
            } },
        { "hover_far",
            [](SelectionView& v) {
                hoverTo(v, { 900, 700 });
            } },
        { "hover_near_edge",
            [](SelectionView& v) {
                hoverTo(v, { 1020, 10 });
            } },
        { "press",
            [](SelectionView& v) {
                press(v, { 100, 100 });
            } },
        { "drag_grow",
            [](SelectionView& v) {
                dragTo(v, { 400, 300 });
            } },
        { "drag_shrink",
            [](SelectionView& v) {
                dragTo(v, { 250, 120 });
            } },
        { "drag_across_anchor",
            [](SelectionView& v) {
                dragTo(v, { 20, 30 });
            } },
        { "move_with_space",
            [](SelectionView& v) {
                key(v, Qt::Key_Space);
                dragTo(v, { 300, 400 });
            } },
        { "nudge", [](SelectionView& v) { key(v, Qt::Key_Left, Qt::ShiftModifier); } },
        { "selection_at_top",
            [](SelectionView& v) {
                dragTo(v, { 500, 5 });
            } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(view);
        const QRegion dirty = view.lastDirtyRegion();
        {
            QPainter painter(&incremental);
            // Using the region's bounding top-left as the target offset puts each repainted pixel
            // back at its own position in incremental.
            view.render(&painter, dirty.boundingRect().topLeft(), dirty, QWidget::DrawChildren);
        }
        QImage full(view.size(), QImage::Format_RGB32);
        view.render(&full);
        // ASSERT rather than EXPECT, because after one mismatch the incremental image is wrong for
        // every later step.
        ASSERT_EQ(incremental, full);
        // A pointer move never repaints anywhere near the whole screen.
        if (std::string_view(step.name).starts_with("hover")) {
            qint64 area = 0;
            // A QRegion's rectangles do not overlap, so summing their areas gives the region's
            // true area; qint64 keeps the products from overflowing.
            for (const QRect& r : dirty)
                area += qint64(r.width()) * r.height();
            EXPECT_LT(area, qint64(view.width()) * view.height() / 10);
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
