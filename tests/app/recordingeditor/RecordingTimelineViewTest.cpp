/*
 * Drives a RecordingTimelineView inside a white-backed Parent widget with synthetic mouse and key
 * events. Each owner callback (seek, trim, zooms, select) is recorded as one text line in `calls`,
 * so a test compares the exact order of reports. SetUp gives every test a 60 s recording trimmed
 * to its full length. Helpers turn seconds into view x through a TimelineLayout built the same way
 * as the view's, and use row centres as y. The tests cover scrubbing, trim clamping, adding,
 * moving and resizing zooms, keys, owner setters, reentrant callbacks, focus and accessibility,
 * cursors, and pixels of a grabbed image.
 */
#include "ZorvApp/recordingeditor/RecordingTimelineView.h"

#include "ZorvApp/kit/Symbols.h"
#include "app/editor/RenderProbes.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A 632-point-wide view of 60 seconds, where a second is 10 points.
constexpr int kWidth = 632;
// The parent and view are exactly one layout tall, and a later test checks that the view keeps
// this height.
constexpr int kHeight = static_cast<int>(TimelineLayout::kHeight);
// Built apart from the view, so xAt matches the view only while its duration is 60 s; tests that
// change the duration map through view->layout() instead.
const TimelineLayout kLayout(kWidth, 60);
// Row centres.
const double kRulerY = kLayout.ruler().y + kLayout.ruler().height / 2;
// Pressing at this height hits the trim handles or the strip between them, depending on x.
const double kStripY = kLayout.strip().y + kLayout.strip().height / 2;
// Presses at this height add, select, move or resize zooms.
const double kTrackY = kLayout.zoomTrack().y + kLayout.zoomTrack().height / 2;

// The range comment in the zoom test gives xAt(10) = 116 and xAt(20) = 216, so a second is 10
// points from a 16-point left margin, and xAt(60) = 616.
double xAt(double t)
{
    return kLayout.x(t);
}

// Two decimals make reported times compare as exact strings even when the view yields values like
// 29.8, which becomes "29.80".
std::string seconds(double t)
{
    return QString::number(t, 'f', 2).toStdString();
}

std::string span(const ZoomSegment& zoom)
{
    return seconds(zoom.start) + "-" + seconds(zoom.end);
}

// A fresh id per segment means two zooms with equal times still compare unequal, so equality
// checks really track identity. Both focus fields stay empty, and the scale defaults to 2.
ZoomSegment zoom(double start, double end, double scale = 2)
{
    return { Uuid::generate(), start, end, scale, std::nullopt, std::nullopt };
}

// Keys the view passes on arrive here.
class Parent : public QWidget {
public:
    // Holds, in order, the codes of keys the view did not consume, so a test can tell a handled
    // key from a passed-on one.
    std::vector<int> keys;

protected:
    // Qt hands an ignored key event on to the parent widget, so only keys the view declines arrive
    // here.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class RecordingTimelineViewTest : public testing::Test {
protected:
    // The white window and black text colours, together with auto-filled background, make
    // untouched screenshot pixels white and label pixels dark for the colour checks. The view is a
    // child of `parent`, which owns it. The new-zoom scale of 2.4 is checked on zooms added by a
    // click.
    void SetUp() override
    {
        parent.resize(kWidth, kHeight);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        view = new RecordingTimelineView(&parent);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setDuration(60);
        view->setTrimStart(0);
        view->setTrimEnd(60);
        view->setNewZoomScale(2.4);
        // Each callback appends one line to `calls`; onZoomsChange also keeps the last list in
        // `reported`, and onSelectZoom keeps the last selection in `selected`, so tests can
        // compare the view's state with what it reported.
        view->onSeek = [this](double t) { calls.push_back("seek " + seconds(t)); };
        view->onTrimChange
            = [this](double start, double end) { calls.push_back("trim " + seconds(start) + " " + seconds(end)); };
        view->onZoomsChange = [this](const std::vector<ZoomSegment>& zooms) {
            std::string text = "zooms";
            for (const ZoomSegment& z : zooms)
                text += " " + span(z);
            calls.push_back(text);
            reported = zooms;
        };
        view->onSelectZoom = [this](const std::optional<ZoomSegment>& z) {
            calls.push_back(z ? "select " + span(*z) : "select none");
            selected = z;
        };
    }

    // toPoint rounds to whole points, so fractional x values such as xAt(10) + 3 land on the
    // nearest pixel.
    void press(double x, double y) { QTest::mousePress(view, Qt::LeftButton, {}, QPointF(x, y).toPoint()); }
    // The move event is built by hand so that its held buttons include the left one, which makes
    // the view treat it as a drag step rather than a hover.
    void moveHeld(double x, double y)
    {
        const QPointF at(x, y);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    // No button is held, so the view sees a plain hover; this is used for cursor checks and to
    // show that nothing is reported after a release.
    void hover(double x, double y)
    {
        const QPointF at(x, y);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(view, &move);
    }
    void release(double x, double y) { QTest::mouseRelease(view, Qt::LeftButton, {}, QPointF(x, y).toPoint()); }
    // The midpoint move gives the view one intermediate step, so a drag produces at least two
    // change reports before the release.
    void drag(double fromX, double fromY, double toX, double toY)
    {
        press(fromX, fromY);
        moveHeld((fromX + toX) / 2, (fromY + toY) / 2);
        moveHeld(toX, toY);
        release(toX, toY);
    }
    // keyClick sends both a press and a release to the view.
    void key(int code) { QTest::keyClick(view, static_cast<Qt::Key>(code)); }
    // The view on its parent's white background, in view coordinates.
    QImage shot() { return parent.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    Parent parent;
    RecordingTimelineView* view = nullptr;
    std::vector<std::string> calls;
    std::vector<ZoomSegment> reported;
    std::optional<ZoomSegment> selected;
};

using Calls = std::vector<std::string>;

// After release, the hover must add nothing, since scrubbing lasts only while the button is held.
TEST_F(RecordingTimelineViewTest, ScrubbingSeeksAtOnceAndFollowsThePointerWithinTheRecording)
{
    struct Case {
        std::string name;
        double y;
    };
    // y 3 lies on the playhead's tip at the top of the view. The moves to 700 and -30 fall past
    // xAt(60) = 616 and before the margin, so the seeks clamp to 60.00 and 0.00.
    const std::vector<Case> cases = { { "ruler", kRulerY }, { "strip_between_handles", kStripY },
        { "below_the_track", kLayout.zoomTrack().maxY() + 6 }, { "playhead_tip", 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        press(xAt(10), c.y);
        EXPECT_EQ(calls, Calls { "seek 10.00" });
        moveHeld(xAt(25), c.y);
        moveHeld(700, c.y);
        moveHeld(-30, c.y);
        release(-30, c.y);
        hover(xAt(40), c.y);
        EXPECT_EQ(calls, (Calls { "seek 10.00", "seek 25.00", "seek 60.00", "seek 0.00" }));
    }
}

// A press on a handle only grabs it; the move reports the new trim and then seeks the playhead to
// the moved edge. The expected clamps show a 0.2 s minimum gap between handles: start 10 dragged
// towards 50 stops at 30 - 0.2 = 29.80.
TEST_F(RecordingTimelineViewTest, TrimHandlesClampAndThePlayheadFollowsThem)
{
    struct Case {
        std::string name;
        double trimStart;
        double trimEnd;
        double fromX;
        double toX;
        Calls expected;
    };
    // In "handles_together", the 30–30.4 trim is 4 points wide, so the handle areas overlap and a
    // press at xAt(30) + 2 takes the start. In "tiny", the trim is shorter than the gap, and the
    // expectation keeps 0–0.1 and seeks to 0.
    const std::vector<Case> cases = {
        { "start_moves", 10, 30, xAt(10) + 3, xAt(20), { "trim 20.00 30.00", "seek 20.00" } },
        { "start_stops_before_the_end", 10, 30, xAt(10), xAt(50), { "trim 29.80 30.00", "seek 29.80" } },
        { "start_stops_at_zero", 10, 30, xAt(10), -40, { "trim 0.00 30.00", "seek 0.00" } },
        { "end_moves", 10, 30, xAt(30) - 5, xAt(45), { "trim 10.00 45.00", "seek 45.00" } },
        { "end_stops_after_the_start", 10, 30, xAt(30), xAt(2), { "trim 10.00 10.20", "seek 10.20" } },
        { "end_stops_at_the_duration", 10, 30, xAt(30), 900, { "trim 10.00 60.00", "seek 60.00" } },
        { "handles_together_move_the_start", 30, 30.4, xAt(30) + 2, xAt(20), { "trim 20.00 30.40", "seek 20.00" } },
        { "tiny_recording_keeps_its_range", 0, 0.1, xAt(0.1), xAt(0.05), { "trim 0.00 0.10", "seek 0.00" } },
    };
    // Trim is set before `calls` is cleared, because owner setters must report nothing anyway and
    // the case checks only what the drag reports.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setTrimStart(c.trimStart);
        view->setTrimEnd(c.trimEnd);
        calls.clear();
        press(c.fromX, kStripY);
        EXPECT_TRUE(calls.empty()) << "a press on a handle reports nothing";
        moveHeld(c.toX, kStripY);
        release(c.toX, kStripY);
        EXPECT_EQ(calls, c.expected);
        EXPECT_LE(view->trimStart(), view->trimEnd());
        EXPECT_GE(view->trimStart(), 0);
        EXPECT_LE(view->trimEnd(), 60);
    }
}

// A click on empty track adds a zoom from 0.5 s before the click to 2 s after: at 10 s this gives
// 9.50–12.00. The zoom is clipped at 0, at the duration and at a neighbour's start, as
// "before_a_zoom" ends at 11.00. The list is reported in time order, followed by the selection of
// the new zoom.
TEST_F(RecordingTimelineViewTest, AClickOnTheZoomTrackAddsAZoomAroundIt)
{
    struct Case {
        std::string name;
        double duration;
        std::vector<ZoomSegment> zooms;
        double t;
        Calls expected;
    };
    const std::vector<Case> cases = {
        { "empty_track", 60, {}, 10, { "zooms 9.50-12.00", "select 9.50-12.00" } },
        { "near_the_start", 60, {}, 0.2, { "zooms 0.00-2.50", "select 0.00-2.50" } },
        { "near_the_end", 60, {}, 59.8, { "zooms 59.00-60.00", "select 59.00-60.00" } },
        { "before_a_zoom", 60, { zoom(11, 13) }, 10, { "zooms 9.50-11.00 11.00-13.00", "select 9.50-11.00" } },
        { "between_zooms_in_order", 60, { zoom(2, 4), zoom(40, 45) }, 20,
            { "zooms 2.00-4.00 19.50-22.00 40.00-45.00", "select 19.50-22.00" } },
        // At 60 points a second a 0.45 s gap is wider than both zooms' grab areas.
        { "gap_too_short", 10, { zoom(2, 4.8), zoom(5.25, 8) }, 5.025, {} },
        { "recording_too_short", 0.4, {}, 0.2, {} },
    };
    // Each case resets duration, zooms and selection, so no case inherits state from the one
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setDuration(c.duration);
        view->setZooms(c.zooms);
        view->setSelectedZoomID(std::nullopt);
        calls.clear();
        // The case's own duration is used, because kLayout assumes 60 s; with 10 s a second spans
        // 60 points.
        const double x = view->layout().x(c.t);
        press(x, kTrackY);
        release(x, kTrackY);
        EXPECT_EQ(calls, c.expected);
        // When nothing is expected, the click must leave both the list and the selection
        // untouched.
        if (c.expected.empty()) {
            EXPECT_EQ(view->zooms(), c.zooms);
            EXPECT_FALSE(view->selectedZoomID());
            continue;
        }
        // A new zoom takes the scale set with setNewZoomScale, has no focus point, becomes the
        // view's selection, and the view's list equals the one it reported.
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->scale, 2.4);
        EXPECT_FALSE(selected->focusX || selected->focusY);
        EXPECT_EQ(view->selectedZoomID(), selected->id);
        EXPECT_EQ(view->zooms(), reported);
    }
}

// The press at 10 s adds 9.50–12.00. Holding and moving to 16 s stretches the end to 16. Moving to
// 40 s stops the end at 30, where the next zoom starts. Each step reports the list, then the
// stretched zoom.
TEST_F(RecordingTimelineViewTest, DraggingOnFromTheClickStretchesTheNewZoom)
{
    view->setZooms({ zoom(30, 35) });
    press(xAt(10), kTrackY);
    moveHeld(xAt(16), kTrackY);
    moveHeld(xAt(40), kTrackY);
    release(xAt(40), kTrackY);
    EXPECT_EQ(calls,
        (Calls { "zooms 9.50-12.00 30.00-35.00", "select 9.50-12.00", "zooms 9.50-16.00 30.00-35.00",
            "select 9.50-16.00", "zooms 9.50-30.00 30.00-35.00", "select 9.50-30.00" }));
}

// A body drag shifts both ends by the pointer's travel: from 15 to 12 turns 10–20 into 7–17. Edge
// grabs reach a few points on both sides of an edge (xAt(10) + 3 and xAt(10) - 2 both take the
// start). Edges stop half a second from the other end, at a neighbour, at 0 or at the duration.
TEST_F(RecordingTimelineViewTest, ZoomsMoveAndResizeUpToTheirNeighbours)
{
    // 10–20 s spans x 116–216 and 25–30 s x 266–316.
    struct Case {
        std::string name;
        double fromX;
        double toX;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "move_keeps_the_length", xAt(15), xAt(12), "zooms 7.00-17.00 25.00-30.00" },
        { "move_stops_at_the_neighbour", xAt(15), xAt(40), "zooms 15.00-25.00 25.00-30.00" },
        { "move_stops_at_zero", xAt(15), 0, "zooms 0.00-10.00 25.00-30.00" },
        { "start_edge_out", xAt(10) + 3, xAt(4), "zooms 4.00-20.00 25.00-30.00" },
        { "start_edge_in_keeps_half_a_second", xAt(10) - 2, xAt(35), "zooms 19.50-20.00 25.00-30.00" },
        { "end_edge_stops_at_the_neighbour", xAt(20) + 5, xAt(28), "zooms 10.00-25.00 25.00-30.00" },
        { "end_edge_in_keeps_half_a_second", xAt(20) - 4, xAt(1), "zooms 10.00-10.50 25.00-30.00" },
        { "last_zoom_end_stops_at_the_duration", xAt(30), 800, "zooms 10.00-20.00 25.00-60.00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setZooms({ zoom(10, 20), zoom(25, 30) });
        calls.clear();
        drag(c.fromX, kTrackY, c.toX, kTrackY);
        ASSERT_GE(calls.size(), 3u);
        // rfind with position 0 returns 0 only when the string starts with the prefix, which makes
        // it a starts-with test.
        EXPECT_EQ(calls.front().rfind("select ", 0), 0u) << "the press selects";
        // The last report but one is the final list, since the drag's final step reports the list
        // and then the changed zoom.
        EXPECT_EQ(calls[calls.size() - 2], c.expected);
        EXPECT_EQ(calls.back().rfind("select ", 0), 0u) << "each step reports the changed zoom";
        EXPECT_EQ(view->zooms(), reported);
        EXPECT_EQ(view->selectedZoomID(), selected->id);
    }
}

// A press on an existing zoom that does not move must report only the selection and leave the list
// as it was.
TEST_F(RecordingTimelineViewTest, AClickOnAZoomOnlySelectsIt)
{
    const std::vector<ZoomSegment> zooms = { zoom(10, 20), zoom(25, 30) };
    view->setZooms(zooms);
    press(xAt(27), kTrackY);
    release(xAt(27), kTrackY);
    EXPECT_EQ(calls, Calls { "select 25.00-30.00" });
    EXPECT_EQ(view->selectedZoomID(), zooms[1].id);
    EXPECT_EQ(view->zooms(), zooms);
}

// Delete and Backspace both remove the selected zoom, report the shortened list and then "select
// none", and consume the key, so the parent receives nothing.
TEST_F(RecordingTimelineViewTest, DeleteRemovesTheSelectedZoomAndOtherKeysPassOn)
{
    for (int code : { int(Qt::Key_Delete), int(Qt::Key_Backspace) }) {
        SCOPED_TRACE(code);
        const std::vector<ZoomSegment> zooms = { zoom(10, 20), zoom(25, 30) };
        view->setZooms(zooms);
        view->setSelectedZoomID(zooms[0].id);
        calls.clear();
        parent.keys.clear();
        key(code);
        EXPECT_EQ(calls, (Calls { "zooms 25.00-30.00", "select none" }));
        EXPECT_FALSE(view->selectedZoomID());
        EXPECT_EQ(view->zooms(), std::vector<ZoomSegment> { zooms[1] });
        EXPECT_TRUE(parent.keys.empty());

        // Nothing selected now: the key goes on to the parent and the zooms stay.
        calls.clear();
        key(code);
        key(Qt::Key_A);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(view->zooms(), std::vector<ZoomSegment> { zooms[1] });
        EXPECT_EQ(parent.keys, (std::vector<int> { code, Qt::Key_A }));
    }
}

// Every setter here is an owner change, so none of them may report back; each getter must return
// the value just set.
TEST_F(RecordingTimelineViewTest, TheOwnersChangesNeverCallBack)
{
    const std::vector<ZoomSegment> zooms = { zoom(1, 3) };
    view->setDuration(90);
    view->setCurrentTime(12);
    view->setTrimStart(5);
    view->setTrimEnd(80);
    view->setZooms(zooms);
    view->setSelectedZoomID(zooms[0].id);
    view->setThumbnails({ test::plainImage(16, 9) });
    view->setNewZoomScale(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(view->duration(), 90);
    EXPECT_EQ(view->currentTime(), 12);
    EXPECT_EQ(view->trimStart(), 5);
    EXPECT_EQ(view->trimEnd(), 80);
    EXPECT_EQ(view->zooms(), zooms);
    EXPECT_EQ(view->selectedZoomID(), zooms[0].id);
    EXPECT_EQ(view->thumbnails().size(), 1u);
    EXPECT_EQ(view->newZoomScale(), 3);
}

// The press grabs the 10–20 zoom, and then the owner empties the list. Later drag steps must
// report nothing and must not bring the removed zoom back.
TEST_F(RecordingTimelineViewTest, AZoomTheOwnerRemovesMidDragIsLeftAlone)
{
    view->setZooms({ zoom(10, 20) });
    press(xAt(15), kTrackY);
    view->setZooms({});
    calls.clear();
    moveHeld(xAt(30), kTrackY);
    release(xAt(30), kTrackY);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view->zooms().empty());
}

// The callback feeds the list straight back through setZooms during the drag. The move from 15 to
// 25 still shifts 10–20 by 10 s, leaving exactly one zoom that starts at 20.
TEST_F(RecordingTimelineViewTest, TheOwnerCanSetTheListBackFromInsideTheCallback)
{
    view->onZoomsChange = [this](const std::vector<ZoomSegment>& zooms) { view->setZooms(zooms); };
    view->setZooms({ zoom(10, 20) });
    drag(xAt(15), kTrackY, xAt(25), kTrackY);
    ASSERT_EQ(view->zooms().size(), 1u);
    EXPECT_DOUBLE_EQ(view->zooms()[0].start, 20);
}

// Focus needs a shown, active window, so the test waits for both before a ruler click must give
// the view the keyboard.
TEST_F(RecordingTimelineViewTest, AClickTakesTheKeyboardAndTheViewIsAnAccessibleGroup)
{
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, test::kPatience));
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent, test::kPatience));
    press(xAt(5), kRulerY);
    release(xAt(5), kRulerY);
    EXPECT_TRUE(view->hasFocus());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Timeline"));
    EXPECT_EQ(view->height(), kHeight);
}

// Handles and zoom edges show the horizontal resize cursor a few points to either side of their
// edge; bodies and the strip show the arrow.
TEST_F(RecordingTimelineViewTest, TheResizePointerShowsOverHandlesAndZoomEdges)
{
    view->setTrimStart(10);
    view->setTrimEnd(30);
    view->setZooms({ zoom(40, 50) });
    struct Case {
        std::string name;
        double x;
        double y;
        Qt::CursorShape expected;
    };
    const std::vector<Case> cases = {
        { "start_handle", xAt(10) + 2, kStripY, Qt::SizeHorCursor },
        { "strip", xAt(20), kStripY, Qt::ArrowCursor },
        { "end_handle", xAt(30) - 4, kStripY, Qt::SizeHorCursor },
        { "zoom_start", xAt(40) - 3, kTrackY, Qt::SizeHorCursor },
        { "zoom_body", xAt(45), kTrackY, Qt::ArrowCursor },
        { "zoom_end", xAt(50) + 3, kTrackY, Qt::SizeHorCursor },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hover(c.x, c.y);
        EXPECT_EQ(view->cursor().shape(), c.expected);
    }
    // The areas follow the trim the owner sets under a still pointer.
    hover(xAt(20), kStripY);
    // The pointer stays at 20 s while the owner moves the start handle under it; the cursor must
    // change with no new mouse event.
    view->setTrimStart(20);
    EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
}

// A frame of one hue per thumbnail, so the strip shows which frame each tile took.
QColor frameColour(int index, int count)
{
    // Integer division spreads the hues evenly: with 8 frames they step by 45 degrees, from 0 to
    // 315.
    return QColor::fromHsv(index * 360 / count, 200, 230);
}

std::vector<QImage> hueFrames(int count)
{
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(test::plainImage(160, 90, frameColour(i, count)));
    return frames;
}

// A scene with thumbnails, a 6–48 s trim, one selected zoom, one narrow zoom and one unselected
// zoom, then checked by sampling pixels and counting pixels near given colours.
TEST_F(RecordingTimelineViewTest, DrawsTheRowsWithoutOverlapOrClipping)
{
    view->setThumbnails(hueFrames(8));
    view->setTrimStart(6);
    view->setTrimEnd(48);
    const std::vector<ZoomSegment> zooms = { zoom(8, 14, 2), zoom(20, 20.1, 1.5), zoom(30, 31.2, 3) };
    view->setZooms(zooms);
    view->setSelectedZoomID(zooms[0].id);
    view->setCurrentTime(26);
    const QImage shot = this->shot();
    test::keepShot(shot, "recording-timeline.png");

    // Frames tile the strip in time order: a 160×90 frame is 71 points wide at 40 high, so the
    // fourth tile (x 229–300) shows the frame of its left edge, the third.
    EXPECT_TRUE(test::colourNear(shot, xAt(25), 34, frameColour(2, 8), 12));
    // Outside the trim the frames are darkened, inside they are not.
    const auto dimmed = [](QColor c) { return QColor(c.red() * 0.45, c.green() * 0.45, c.blue() * 0.45); };
    // 2 s and 59 s lie outside the 6–48 s trim, so these pixels show the first and last frames at
    // 45% brightness.
    EXPECT_TRUE(test::colourNear(shot, xAt(2), kStripY, dimmed(frameColour(0, 8)), 12));
    EXPECT_TRUE(test::colourNear(shot, xAt(59), kStripY, dimmed(frameColour(7, 8)), 12));
    // The trim frame and its handles in yellow; the handle's grip darker.
    EXPECT_TRUE(test::colourNear(shot, xAt(6) + 2, 40, Symbols::systemYellow, 12));
    EXPECT_TRUE(test::colourNear(shot, xAt(48) - 2, 60, Symbols::systemYellow, 12));
    // Strip y + 1 is the top edge of the trim frame, which runs across the strip between the
    // handles. A larger tolerance allows for antialiasing on this thin line.
    EXPECT_TRUE(test::colourNear(shot, xAt(30), kLayout.strip().y + 1, Symbols::systemYellow, 30));
    // Four points inside the start edge lies on the handle's darker grip, which must not match the
    // frame yellow.
    EXPECT_FALSE(test::colourNear(shot, xAt(6) + 4, kStripY, Symbols::systemYellow, 30));

    // The selected zoom carries a white ring; the narrow zoom is still 4 points of indigo.
    EXPECT_TRUE(test::colourNear(shot, xAt(11), kLayout.zoomTrack().y + 1.5, QColor(255, 255, 255), 40));
    // The middle of the unselected 30–31.2 s zoom gives its fill colour, which is mostly blue. The
    // 20–20.1 s zoom is only 1 point wide by time, yet it must match that colour 2 points in and
    // not 6 points in.
    const QColor unselected = shot.pixelColor(int(xAt(30.6)), 85);
    EXPECT_GT(unselected.blue(), unselected.red() + 40);
    EXPECT_TRUE(test::colourNear(shot, xAt(20) + 2, 85, unselected, 6));
    EXPECT_FALSE(test::colourNear(shot, xAt(20) + 6, 85, unselected, 40));
    // A label is drawn only where it fits: white text inside the wide zoom, none in the narrow ones.
    EXPECT_GT(test::countNear(shot, QRect(110, 80, 32, 18), QColor(255, 255, 255), 40), 5);
    EXPECT_EQ(test::countNear(shot, QRect(int(xAt(30)) + 1, 80, 10, 18), QColor(255, 255, 255), 40), 0);
    EXPECT_EQ(test::countNear(shot, QRect(int(xAt(20)), 80, 4, 18), QColor(255, 255, 255), 40), 0);

    // The playhead crosses every row in the label colour, its tip at the top.
    for (double y : { kRulerY, kStripY, kTrackY, kLayout.zoomTrack().maxY() - 2 })
        EXPECT_TRUE(test::colourNear(shot, std::round(xAt(26)), y, Qt::black, 40)) << y;
    EXPECT_TRUE(test::colourNear(shot, std::round(xAt(26)) + 3, 7, Qt::black, 60));

    // Ruler labels sit above the strip: some dark pixels in the ruler, none between it and the strip.
    EXPECT_GT(test::countNear(shot, QRect(int(xAt(10)) + 3, 7, 20, 12), QColor(170, 170, 170), 60), 3);
    // Across the two rows between ruler and strip, exactly one dark pixel per row is expected: the
    // playhead line, 1 column by 2 rows.
    EXPECT_EQ(test::countNear(shot, QRect(0, int(kLayout.ruler().maxY()) + 1, kWidth, 2), QColor(0, 0, 0), 100), 1 * 2);
    // "1:00" at the very end would be cut off right of its tick, so it stands left of it.
    EXPECT_GT(test::countNear(shot, QRect(590, 7, 24, 12), QColor(170, 170, 170), 60), 3);
    // The 60 s tick is at x 616, so its label must sit in 590–614 and leave 618–632 free of label
    // pixels.
    EXPECT_EQ(test::countNear(shot, QRect(618, 7, 14, 12), QColor(170, 170, 170), 60), 0);
}

TEST_F(RecordingTimelineViewTest, AnEmptyTrackInvitesAClick)
{
    const QImage empty = shot();
    test::keepShot(empty, "recording-timeline-empty.png");
    // The hint sits mid-track, where the empty zoom track shows grey text that disappears once any
    // zoom exists.
    const QRect hint(216, 80, 200, 18);
    EXPECT_GT(test::countNear(empty, hint, QColor(150, 150, 150), 70), 20);
    view->setZooms({ zoom(40, 50) });
    const QImage withZoom = shot();
    EXPECT_EQ(test::countNear(withZoom, hint, QColor(150, 150, 150), 70), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
