/*
 * Checks the window list read from the running X server: stacking order, owners, frames, window
 * kinds, restoring a minimised window, toolkit-drawn shadows, the fallback when the stacking hint
 * is gone, and calls on a window that has closed. Each test shows Qt windows or starts xmessage
 * peers, then polls the list until the server's state settles, since the window manager answers
 * asynchronously. The fixture connects one XcbWindowList and an xcb display capture before every
 * test, and the WindowGrab helpers built on both are checked against the same windows.
 */
#include "platform/x11/XcbWindowList.h"
#include "display/support/DisplayTools.h"
#include "platform/capture/DisplayCapture.h"
#include "platform/recording/ScreenRecorder.h"
#include "platform/x11/XcbDisplayCapture.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <future>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A top-level window filled with one known colour at a fixed client place and size, so a test can
// find it by id and compare captured pixels byte for byte with that colour.
class Painted : public QWidget {
public:
    explicit Painted(QColor color)
        : color_(color)
    {
        setWindowTitle("Zorvik window-list probe");
        setGeometry(420, 260, 360, 240);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// Linear search by id that returns the first window with that id in the list's order, or nothing
// when the window is absent.
std::optional<ScreenWindow> find(const std::vector<ScreenWindow>& windows, std::uint32_t id)
{
    for (const ScreenWindow& w : windows)
        if (w.id == id)
            return w;
    return std::nullopt;
}

// Several windows can share an instance name; the first one in the list's order is returned.
std::optional<ScreenWindow> findClass(const std::vector<ScreenWindow>& windows, const std::string& instance)
{
    for (const ScreenWindow& w : windows)
        if (w.instanceName == instance)
            return w;
    return std::nullopt;
}

class XcbWindowListTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends the test before its body runs, so no test ever sees a null list or
    // capture.
    void SetUp() override
    {
        std::string failure;
        list = XcbWindowList::connect(&failure);
        ASSERT_TRUE(list) << failure;
        display = makeDisplayCapture();
        // The tests rely on XCB frames and XcbDisplayCapture, so a session served by another
        // capture backend fails here rather than later with confusing pixel mismatches.
        ASSERT_EQ(display->backendName(), "xcb");
    }

    // Waits until the list holds a window for which `match` holds.
    std::optional<ScreenWindow> waitFor(const std::function<bool(const ScreenWindow&)>& match)
    {
        std::optional<ScreenWindow> found;
        // The caller checks what was found; the wait's own answer says the same.
        (void)QTest::qWaitFor(
            [&] {
                // A listing that fails counts as no match this round, so a brief error just polls
                // again until the patience runs out.
                const auto windows = list->windows();
                if (windows)
                    for (const ScreenWindow& w : *windows)
                        if (match(w)) {
                            found = w;
                            return true;
                        }
                return false;
            },
            test::kDisplayPatience);
        // Stays empty when nothing matched in time, which the caller's ASSERT then reports.
        return found;
    }

    std::unique_ptr<XcbWindowList> list;
    std::unique_ptr<DisplayCapture> display;
};

TEST_F(XcbWindowListTest, ListsWindowsWithTheirOwnersFramesAndKindsFrontToBack)
{
    Painted ours(QColor(10, 200, 90));
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours, test::kPatience));
    const auto id = static_cast<std::uint32_t>(ours.winId());

    QProcess peer;
    peer.start("xmessage", { "-name", "zorvpeer", "-geometry", "400x200+900+500", "-bg", "#1e90ff", "peer window" });
    ASSERT_TRUE(peer.waitForStarted(test::kPatience));
    // The instance name is the one given with -name, which is how the peer is told apart from any
    // other xmessage.
    const auto peerWindow = waitFor([](const ScreenWindow& w) { return w.instanceName == "zorvpeer" && w.visible; });
    ASSERT_TRUE(peerWindow);
    EXPECT_EQ(peerWindow->applicationName, "Xmessage");
    EXPECT_EQ(peerWindow->kind, WindowKind::normal);

    // The window manager gives the new window the focus; then ours is brought back over it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto active = list->activeWindow();
            return active && *active == std::optional<std::uint32_t>(peerWindow->id);
        },
        test::kDisplayPatience));
    // Raising our window makes it the front-most ordinary one, which the order and active-window
    // checks below depend on.
    ASSERT_TRUE(list->bringToFront(id, std::chrono::milliseconds(test::kPatience)));
    const auto windows = list->windows();
    ASSERT_TRUE(windows) << windows.error().reason;
    EXPECT_TRUE(list->usesStackingHint());
    // The raised window comes before every other ordinary window (panels stay above it).
    std::string order;
    for (const ScreenWindow& w : *windows)
        order += std::to_string(w.id) + " " + w.instanceName + " kind " + std::to_string(int(w.kind)) + "\n";
    // Docks and panels may come before it, so only the first normal window is compared with ours.
    const auto firstOrdinary = std::find_if(
        windows->begin(), windows->end(), [](const ScreenWindow& w) { return w.kind == WindowKind::normal; });
    ASSERT_NE(firstOrdinary, windows->end());
    EXPECT_EQ(firstOrdinary->id, id) << order;
    const auto mine = find(*windows, id);
    ASSERT_TRUE(mine);
    // The Qt window belongs to this test process, so its pid must be ours.
    EXPECT_EQ(mine->pid, static_cast<std::int64_t>(getpid()));
    EXPECT_EQ(mine->title, "Zorvik window-list probe");
    EXPECT_TRUE(mine->visible);
    // The frame holds the client and the window manager's decorations around it.
    const QPoint client = ours.mapToGlobal(QPoint(0, 0));
    EXPECT_LE(mine->frame.x, client.x());
    EXPECT_LE(mine->frame.y, client.y());
    // 360 and 240 are the client size set in Painted, so the frame must reach at least to the
    // client's right and bottom edges.
    EXPECT_GE(mine->frame.x + mine->frame.width, client.x() + 360);
    EXPECT_GE(mine->frame.y + mine->frame.height, client.y() + 240);
    EXPECT_GT(mine->frame.height, 240) << "openbox draws a title bar";
    // The client's own area is all a recording of the window holds.
    EXPECT_EQ(mine->content, (PixelRect { client.x(), client.y(), 360, 240 }));
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    // The recording size is derived from the window's content rectangle, so it must equal the
    // client area and not the larger frame.
    const auto recorded = streamGeometry(StreamTarget::windowOf(id, 1), false, capture->windowFrame(id));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->video, (PixelSize { mine->content.width, mine->content.height }));

    // The tray panel is a dock: listed, never offered.
    const auto dock = std::find_if(
        windows->begin(), windows->end(), [](const ScreenWindow& w) { return w.kind == WindowKind::dock; });
    ASSERT_NE(dock, windows->end()) << order;

    // Focus follows the raise a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto active = list->activeWindow();
            return active && *active == std::optional<std::uint32_t>(id);
        },
        test::kDisplayPatience));

    // Candidates leave out windows of this process and docks, which is why ours and the panel are
    // absent while the peer is offered.
    const auto candidates = WindowGrab::candidates(*list, {});
    ASSERT_TRUE(candidates);
    EXPECT_FALSE(find(*candidates, id)) << "our own windows are never offered";
    EXPECT_TRUE(findClass(*candidates, "zorvpeer"));
    EXPECT_FALSE(find(*candidates, dock->id));
    // Our window is active, so the active-window capture takes the front-most other one.
    const auto takes = WindowGrab::activeWindow(*list, {});
    ASSERT_TRUE(takes && *takes);
    EXPECT_EQ((*takes)->instanceName, "zorvpeer");

    peer.kill();
    peer.waitForFinished(test::kPatience);
}

TEST_F(XcbWindowListTest, RestoresAMinimisedWindowAndGrabsItAlone)
{
    Painted ours(QColor(200, 40, 160));
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours, test::kPatience));
    const auto id = static_cast<std::uint32_t>(ours.winId());
    // Another window over part of it.
    Painted cover(QColor(250, 250, 0));
    cover.setGeometry(600, 300, 300, 300);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, test::kPatience));

    ours.showMinimized();
    // A minimised window is still listed but reported as not visible; waiting for that state
    // ensures the restore below really starts from minimised.
    ASSERT_TRUE(waitFor([id](const ScreenWindow& w) { return w.id == id && !w.visible; }));

    // bringToFront restores the window and returns its state afterwards, which is what the
    // captures use.
    const auto shown = list->bringToFront(id, std::chrono::milliseconds(test::kPatience));
    ASSERT_TRUE(shown) << shown.error().reason;
    EXPECT_TRUE(shown->visible);

    for (WindowBackground background : kAllWindowBackgrounds) {
        SCOPED_TRACE(std::string(rawValue(background)));
        // Off the main thread, as the application does it: our own window repaints meanwhile.
        auto pending = std::async(std::launch::async,
            [&] { return WindowGrab::capture(*list, *display, *shown, background, RGBA::fromHex(0xE5E5EA), {}); });
        // qWaitFor keeps the Qt event loop running while it polls the future, so our window can
        // repaint during the grab instead of the test deadlocking.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                test::kDisplayPatience));
        const auto shot = pending.get();
        ASSERT_TRUE(shot) << shot.error().reason;
        EXPECT_EQ(shot->scale, 1);
        // The frame alone for trimShadow; with our shadow around it, on the margin, otherwise.
        const bool trimmed = background == WindowBackground::trimShadow;
        if (trimmed) {
            EXPECT_EQ(shot->image.width, shot->window.frame.width);
            EXPECT_EQ(shot->image.height, shot->window.frame.height);
        } else {
            EXPECT_GT(shot->image.width, shot->window.frame.width);
            EXPECT_GT(shot->image.height, shot->window.frame.height);
        }
        // The client's centre shows its colour, not the window that covered it before.
        const QPoint client = ours.mapToGlobal(QPoint(0, 0));
        // With the client near (420, 260), the point 300 right and 200 down lands near (720, 460),
        // inside the cover's 600..900 by 300..600, so it checks a spot the cover hid; untrimmed
        // shots have a shadow margin, so their centre is used instead.
        const int x = trimmed ? client.x() - shot->window.frame.x + 300 : shot->image.width / 2;
        const int y = trimmed ? client.y() - shot->window.frame.y + 200 : shot->image.height / 2;
        const std::uint8_t* p = shot->image.row(y) + x * 4;
        // Bytes are red, green, blue, alpha, so the client colour must come back fully opaque.
        EXPECT_EQ((std::array<std::uint8_t, 4> { p[0], p[1], p[2], p[3] }),
            (std::array<std::uint8_t, 4> { 200, 40, 160, 255 }));
    }
}

TEST_F(XcbWindowListTest, AShadowAClientDrawsItselfIsLeftOutOfItsFrame)
{
    Painted ours(QColor(90, 90, 200));
    ours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours, test::kPatience));
    const auto id = static_cast<std::uint32_t>(ours.winId());
    const auto before = waitFor([id](const ScreenWindow& w) { return w.id == id && w.visible; });
    ASSERT_TRUE(before);

    // As a toolkit drawing its own decorations marks the see-through shadow inside its window.
    test::runProgram("xprop",
        { "-id", QString::number(id), "-f", "_GTK_FRAME_EXTENTS", "32c", "-set", "_GTK_FRAME_EXTENTS",
            "10, 14, 8, 12" });
    const auto after = waitFor([&](const ScreenWindow& w) { return w.id == id && w.frame != before->frame; });
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame,
        (PixelRect { before->frame.x + 10, before->frame.y + 8, before->frame.width - 24, before->frame.height - 20 }));
}

TEST_F(XcbWindowListTest, WithoutTheStackingHintTheWindowTreeStandsIn)
{
    Painted lower(QColor(20, 120, 20));
    lower.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lower, test::kPatience));
    Painted upper(QColor(120, 20, 20));
    upper.setGeometry(200, 150, 300, 200);
    upper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&upper, test::kPatience));
    const auto lowerId = static_cast<std::uint32_t>(lower.winId());
    const auto upperId = static_cast<std::uint32_t>(upper.winId());
    ASSERT_TRUE(list->bringToFront(upperId, std::chrono::milliseconds(test::kPatience)));
    const auto hinted = list->windows();
    ASSERT_TRUE(hinted);

    // As under a window manager that keeps no stacking list: the root's children, each frame
    // standing for the client inside it.
    test::runProgram("xprop", { "-root", "-remove", "_NET_CLIENT_LIST_STACKING" });
    const auto fromTree = list->windows();
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(list->usesStackingHint());
    const auto mineFirst = [&](const std::vector<ScreenWindow>& windows) {
        std::vector<std::uint32_t> ids;
        for (const ScreenWindow& w : windows)
            if (w.id == lowerId || w.id == upperId)
                ids.push_back(w.id);
        return ids;
    };
    // The upper window was raised last, so the tree order must put it before the lower one, as the
    // hint did.
    EXPECT_EQ(mineFirst(*fromTree), (std::vector<std::uint32_t> { upperId, lowerId }));
    const auto upperFromTree = find(*fromTree, upperId);
    ASSERT_TRUE(upperFromTree);
    EXPECT_EQ(upperFromTree->frame, find(*hinted, upperId)->frame);

    // The window manager writes the list again at its next change.
    ASSERT_TRUE(list->bringToFront(lowerId, std::chrono::milliseconds(test::kPatience)));
    // The window manager writes the property again on the next restack, and the list goes back to
    // using it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->windows() && list->usesStackingHint(); }, test::kDisplayPatience));
}

TEST_F(XcbWindowListTest, AClosedWindowFailsEveryCallWithoutHarm)
{
    auto doomed = std::make_unique<Painted>(QColor(0, 0, 255));
    doomed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(doomed.get(), test::kPatience));
    const auto id = static_cast<std::uint32_t>(doomed->winId());
    const auto picked = waitFor([id](const ScreenWindow& w) { return w.id == id && w.visible; });
    ASSERT_TRUE(picked);
    doomed.reset();
    // The pause lets the window's destruction reach the server before the list is asked about it.
    QTest::qWait(100);

    // Each call reports the same reason for a vanished window instead of a raw X error.
    EXPECT_EQ(list->window(id).error().reason, "the window was closed");
    EXPECT_EQ(list->bringToFront(id, std::chrono::milliseconds(200)).error().reason, "the window was closed");
    // The ScreenWindow picked while the window was open is now stale, and capturing it must fail
    // with the same reason.
    const auto shot = WindowGrab::capture(*list, *display, *picked, WindowBackground::transparent, {}, {});
    ASSERT_FALSE(shot);
    EXPECT_EQ(shot.error().reason, "the window was closed");
    const auto windows = list->windows();
    ASSERT_TRUE(windows);
    EXPECT_FALSE(find(*windows, id));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
