/*
 * Exercises the selection overlay on the real primary screen, with mouse and key events sent
 * straight to its view. Each showing takes a frame and a callback. The tests check that the
 * callback runs once, after the window is hidden, with the cut and its rectangle, an empty result
 * on cancel, or a picked colour. One window is kept across showings, so later tests read its back
 * buffer to see that each new frame is painted. They read both its pixels and, through mincore,
 * which of its memory pages are resident, to see that the buffer stays in memory while hidden.
 */
#include "ZorvApp/capture/SelectionOverlay.h"
#include "ZorvApp/capture/SelectionView.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A screen-sized frame of one colour for the primary screen, so any pixel of a cut shows that
// colour.
Capture frame(QColor color = Qt::darkCyan)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage image(screen->geometry().size(), QImage::Format_RGB32);
    image.fill(color);
    return { image, 1, {} };
}

// Sends the press and release at one point synchronously, so checks made right after this returns
// see the view's reaction.
void click(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Press at `from`, a single move to `to` with the left button held, then release there. The
// selection is the rectangle between the two points.
void drag(QWidget* w, QPointF from, QPointF to)
{
    QMouseEvent down(
        QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// What the caller of the overlay sees, and whether the overlay was already closed by then.
struct AreaResult {
    int calls = 0;
    bool closedFirst = false;
    std::optional<Capture> cut;
    std::optional<Rect> rect;
};

TEST(SelectionOverlay, CoversTheScreenAboveEverythingAndClosesBeforeReporting)
{
    SelectionOverlay overlay;
    AreaResult result;
    overlay.present(
        frame(), QGuiApplication::primaryScreen(), [&](std::optional<Capture> cut, std::optional<Rect> rect) {
            ++result.calls;
            result.closedFirst = !overlay.isShown();
            result.cut = std::move(cut);
            result.rect = rect;
        });
    ASSERT_TRUE(overlay.isShown());
    QPointer<SelectionView> view = overlay.view();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), QGuiApplication::primaryScreen()->geometry());
    const Qt::WindowFlags flags = view->windowFlags();
    EXPECT_TRUE(flags & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(view->pickOnly());

    // Dragging from (100, 100) to (300, 250) selects 200 by 150 pixels at (100, 100).
    drag(view, { 100, 100 }, { 300, 250 });
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.closedFirst);
    ASSERT_TRUE(result.cut);
    EXPECT_EQ(result.cut->image.size(), QSize(200, 150));
    EXPECT_EQ(result.rect, (Rect { 100, 100, 200, 150 }));
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(overlay.isShown());
    EXPECT_FALSE(view.isNull()) << "the window is kept for the next showing";
}

TEST(SelectionOverlay, IsReusedForEveryShowingAndCancelsAStrayEarlierOne)
{
    SelectionOverlay overlay;
    int firstCalls = 0;
    // Starts as a value, so the check below shows that the cancel reset it to no capture.
    std::optional<Capture> firstCut = Capture {};
    overlay.present(frame(), nullptr, [&](std::optional<Capture> cut, std::optional<Rect>) {
        ++firstCalls;
        firstCut = std::move(cut);
    });
    SelectionView* first = overlay.view();

    int secondCalls = 0;
    overlay.present(frame(), nullptr, [&](std::optional<Capture>, std::optional<Rect>) { ++secondCalls; });
    EXPECT_EQ(firstCalls, 1) << "the earlier showing ended as a cancel";
    EXPECT_FALSE(firstCut);
    ASSERT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.view(), first) << "one window, shown again";
    EXPECT_FALSE(overlay.view()->hasEnded()) << "as fresh as a new view";

    // A right click ends the second showing; its callback runs once and the overlay hides.
    click(overlay.view(), { 10, 10 }, Qt::RightButton);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_FALSE(overlay.isShown());

    // And again, now in colour-pick mode.
    std::optional<RGBA> picked;
    int pickCalls = 0;
    overlay.pickColor(frame(QColor(0x12, 0x34, 0x56)), nullptr, [&](std::optional<RGBA> color) {
        ++pickCalls;
        picked = color;
    });
    ASSERT_TRUE(overlay.isShown());
    EXPECT_TRUE(overlay.view()->pickOnly());
    // In pick mode, one click reports the frame's colour under the point, and here that colour is
    // the same everywhere.
    click(overlay.view(), { 40, 40 });
    EXPECT_EQ(pickCalls, 1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->hexString(), "#123456");
    EXPECT_FALSE(overlay.isShown());
}

TEST(SelectionOverlay, APreparedWindowShowsTheNextFrameWholeAndUndimmedOnlyInsideTheSelection)
{
    SelectionOverlay overlay;
    overlay.prepare(QGuiApplication::primaryScreen());
    EXPECT_FALSE(overlay.isShown());
    std::optional<Capture> cut;
    overlay.present(frame(QColor(200, 100, 50)), QGuiApplication::primaryScreen(),
        [&](std::optional<Capture> c, std::optional<Rect>) { cut = std::move(c); });
    ASSERT_TRUE(overlay.isShown());
    SelectionView* view = overlay.view();
    const QImage shown = view->grab().toImage();
    // Outside any selection the frame shows dimmed: 65 % of each channel.
    const QColor dimmed = shown.pixelColor(shown.width() - 5, shown.height() - 5);
    // At 65 %, the values 200, 100 and 50 become 130, 65 and 32.5, each allowed to be 3 off for
    // rounding.
    EXPECT_NEAR(dimmed.red(), 200 * 0.65, 3);
    EXPECT_NEAR(dimmed.green(), 100 * 0.65, 3);
    EXPECT_NEAR(dimmed.blue(), 50 * 0.65, 3);
    drag(view, { 100, 100 }, { 300, 250 });
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->image.pixelColor(10, 10), QColor(200, 100, 50)) << "the cut is of the frame, not of the dimming";
}

// What the window's back buffer holds near its bottom-right corner, not a fresh rendering.
QColor onScreen(QWidget* view)
{
    QBackingStore* store = view->backingStore();
    // The pixels can be read only when the backing store's paint device is a QImage; otherwise an
    // invalid colour is returned.
    const auto* buffer = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    return buffer && !buffer->isNull() ? buffer->pixelColor(buffer->width() - 5, buffer->height() - 5) : QColor();
}

// Whether the back buffer comes to show `colour` as it is outside any selection: at 65 %.
bool showsDimmed(QWidget* view, QColor colour)
{
    // Polls because the window paints some time after it is shown. The corner sample is far from
    // any selection.
    return QTest::qWaitFor(
        [&] {
            const QColor shown = onScreen(view);
            return std::abs(shown.red() - colour.red() * 0.65) <= 3
                && std::abs(shown.green() - colour.green() * 0.65) <= 3
                && std::abs(shown.blue() - colour.blue() * 0.65) <= 3;
        },
        test::kPatience);
}

// The overlay's window while it is hidden too.
SelectionView* overlayWindow()
{
    // topLevelWidgets includes hidden windows, so this finds the prepared view before any showing.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<SelectionView*>(window))
            return view;
    return nullptr;
}

TEST(SelectionOverlay, APreparedWindowPaintsTheNewFrameOnScreenAndLetsItGoOnceClosed)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    SelectionOverlay overlay;
    overlay.prepare(screen);
    bool done = false;
    overlay.present(
        frame(QColor(200, 100, 50)), screen, [&](std::optional<Capture>, std::optional<Rect>) { done = true; });
    QPointer<SelectionView> view = overlay.view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, test::kPatience));
    // The one painted ahead of the press showed a blank frame there.
    EXPECT_TRUE(showsDimmed(view, QColor(200, 100, 50))) << "shown: " << onScreen(view).name().toStdString();

    // While shown, the view holds the frame. Cancelling ends the showing, runs the callback and
    // drops the image.
    EXPECT_FALSE(view->capture().image.isNull());
    view->cancel();
    ASSERT_TRUE(done);
    EXPECT_TRUE(view->capture().image.isNull()) << "the frame's memory goes back once the showing is over";

    // Shown again, it paints the next frame, not the one before.
    overlay.present(frame(QColor(20, 40, 240)), screen, [](std::optional<Capture>, std::optional<Rect>) {});
    // This is the same window as before, now expected to show the blue frame dimmed.
    ASSERT_EQ(overlay.view(), view.data());
    EXPECT_TRUE(showsDimmed(view, QColor(20, 40, 240))) << "shown: " << onScreen(view).name().toStdString();
    view->cancel();
}

// The window's back buffer: its size, and how many of its bytes are in memory now.
struct BackBuffer {
    QSize size;
    std::size_t bytes = 0;
    std::size_t resident = 0;
};

BackBuffer backBuffer(QWidget* view)
{
    QBackingStore* store = view->backingStore();
    const auto* image = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    // Returns zeros when the store has no readable image or mincore fails, and holdsAScreen
    // rejects zeros.
    if (!image || image->isNull())
        return {};
    // Rounds the image's byte range out to whole pages. For example, with 4096-byte pages, a start
    // of 4112 and 8000 bytes span 4096 to 16384, which is three pages. mincore sets the low bit of
    // each page's byte when that page is in memory, and resident adds a whole page for each such
    // bit, so it can exceed bytes.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t from = start / page * page;
    const std::uintptr_t to = (start + static_cast<std::size_t>(image->sizeInBytes()) + page - 1) / page * page;
    std::vector<unsigned char> pages((to - from) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0)
        return {};
    BackBuffer buffer { store->size(), static_cast<std::size_t>(image->sizeInBytes()), 0 };
    for (const unsigned char in : pages)
        buffer.resident += (in & 1) ? page : 0;
    return buffer;
}

TEST(SelectionOverlay, KeepsItsBackBufferInMemoryWhileHiddenAndPaintsEachShowingWhole)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    SelectionOverlay overlay;
    overlay.prepare(screen);
    QPointer<SelectionView> view = overlayWindow();
    ASSERT_TRUE(view);
    ASSERT_NE(view->backingStore(), nullptr);
    // Fresh pages for a screen of pixels cost a press after a quiet spell more than its paint:
    // the buffer is made ahead and stays, pages and all.
    const auto holdsAScreen = [&] {
        const BackBuffer buffer = backBuffer(view);
        return buffer.size == view->size() && buffer.bytes > 0 && buffer.resident >= buffer.bytes * 7 / 8;
    };
    EXPECT_TRUE(holdsAScreen()) << "painted ahead of the first press";

    // Each round readies the window and shows a new colour. It then checks that the colour is
    // painted in the same window and that the buffer is still resident after cancelling.
    for (const QColor colour : { QColor(200, 100, 50), QColor(20, 40, 240), QColor(90, 200, 30) }) {
        overlay.readyAhead();
        overlay.present(frame(colour), screen, [](std::optional<Capture>, std::optional<Rect>) {});
        EXPECT_EQ(overlay.view(), view.data());
        EXPECT_TRUE(showsDimmed(view, colour)) << "shown: " << onScreen(view).name().toStdString();
        view->cancel();
        EXPECT_TRUE(holdsAScreen()) << "kept while hidden";
    }
}

TEST(SelectionOverlay, ACancelledPickReportsNoColour)
{
    SelectionOverlay overlay;
    int calls = 0;
    std::optional<RGBA> picked = RGBA {};
    overlay.pickColor(frame(), nullptr, [&](std::optional<RGBA> color) {
        ++calls;
        picked = color;
    });
    // Escape ends a pick with no colour. picked starts as a value so the reset can be seen.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(overlay.view(), &escape);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(picked);
    EXPECT_FALSE(overlay.isShown());
}

TEST(SelectionOverlay, GivesTheKeyboardBackToTheWindowThatHadIt)
{
    QWidget editor;
    editor.setWindowTitle("editor");
    editor.resize(300, 200);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, test::kPatience));

    SelectionOverlay overlay;
    bool done = false;
    overlay.present(frame(), nullptr, [&](std::optional<Capture>, std::optional<Rect>) { done = true; });
    // As a platform that activates every shown window would.
    overlay.view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(overlay.view(), test::kPatience));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(overlay.view(), &escape);
    ASSERT_TRUE(done);
    // Focus goes back to the editor that was active before the overlay appeared.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == editor.windowHandle(); }, test::kPatience));

    // A window closed meanwhile is left alone.
    overlay.present(frame(), nullptr, [&](std::optional<Capture>, std::optional<Rect>) {});
    // The editor is hidden while the overlay shows, and ending the showing must not make it
    // visible again.
    editor.hide();
    overlay.view()->cancel();
    EXPECT_FALSE(editor.isVisible());
}

TEST(SelectionOverlay, GoingAwayWhileShownClosesTheWindowWithoutReporting)
{
    QPointer<SelectionView> view;
    int calls = 0;
    {
        SelectionOverlay overlay;
        // Destroying the overlay while it is shown never calls back. Its window is hidden or
        // already gone, and is deleted once events are processed.
        overlay.present(frame(), nullptr, [&](std::optional<Capture>, std::optional<Rect>) { ++calls; });
        view = overlay.view();
    }
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(view.isNull() || !view->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, test::kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
