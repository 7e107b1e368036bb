#include "platform/recording/CursorLogger.h"

#include "display/support/DisplayTools.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::xdotool;

bool has(const std::vector<CursorTrackBuilder::HostPoint>& points, double x, double y)
{
    return std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.x == x && p.y == y; });
}

// On a real X server, driven by xdotool as a user's mouse would be.
TEST(PointerLoggerOnX11, LogsMovesClicksAndShapes)
{
    std::shared_ptr<GlobalInput> input = makeGlobalInput();
    ASSERT_EQ(input->backendName(), "x11");

    // A text field's pointer differs from the desktop's.
    QWidget field;
    field.setWindowTitle("Pointer field");
    field.setCursor(Qt::IBeamCursor);
    field.setGeometry(600, 400, 300, 200);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, test::kPatience));
    ASSERT_TRUE(xdotool({ "mousemove", "100", "100" }));

    // The recorded area starts at (50, 20) and is shown at half size.
    CursorLogger logger(input, CaptureMapping { { 50, 20, 1600, 1000 }, 800, 500 }, std::nullopt);
    const double started = hostClockNow();
    ASSERT_FALSE(logger.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(logger.log().builder.samples, 25, 40); }, test::kPatience));

    ASSERT_TRUE(xdotool({ "mousemove", "250", "220" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(logger.log().builder.samples, 100, 100); }, test::kPatience));
    const double beforeClicks = hostClockNow();
    ASSERT_TRUE(xdotool({ "click", "1" }));
    ASSERT_TRUE(xdotool({ "click", "2" }));
    ASSERT_TRUE(xdotool({ "click", "3" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logger.log().builder.clicks.size() >= 2; }, test::kPatience));
    const double afterClicks = hostClockNow();

    ASSERT_TRUE(xdotool({ "mousemove", "750", "500" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CursorLogger::Log log = logger.log();
            return log.images.size() >= 2 && has(log.builder.samples, 350, 240);
        },
        test::kPatience));
    logger.stop();
    const double stopped = hostClockNow();

    const CursorLogger::Log log = logger.log();
    ASSERT_EQ(log.builder.clicks.size(), 2u) << "the middle button is no click";
    for (const auto& click : log.builder.clicks) {
        EXPECT_EQ(click.x, 100);
        EXPECT_EQ(click.y, 100);
        EXPECT_GE(click.host, beforeClicks);
        EXPECT_LE(click.host, afterClicks);
    }
    ASSERT_GE(log.builder.samples.size(), 10u);
    EXPECT_GE(log.builder.samples.front().host, started);
    EXPECT_LE(log.builder.samples.back().host, stopped);
    EXPECT_TRUE(std::is_sorted(log.builder.samples.begin(), log.builder.samples.end(),
        [](const auto& a, const auto& b) { return a.host < b.host; }));
    // Each picture is kept once at four times its size, and the last change names the text
    // pointer under which the pointer came to rest.
    ASSERT_EQ(log.images.size(), log.builder.shapes.size());
    for (const auto& image : log.images) {
        SCOPED_TRACE(image.name);
        EXPECT_EQ(image.image.width, image.shape.width * 4);
        EXPECT_EQ(image.image.height, image.shape.height * 4);
    }
    ASSERT_FALSE(log.builder.shapeChanges.empty());
    const auto& last = log.images.at(log.builder.shapeChanges.back().shape);
    EXPECT_TRUE(last.name == "xterm" || last.name == "ibeam" || last.name == "text") << last.name;
    std::fprintf(stderr, "pointer shapes seen:");
    for (const auto& image : log.images)
        std::fprintf(stderr, " %s (%gx%g)", image.name.c_str(), image.shape.width, image.shape.height);
    std::fprintf(stderr, "\n");
}

TEST(PointerLoggerOnX11, FollowsAMovingWindow)
{
    std::shared_ptr<GlobalInput> input = makeGlobalInput();
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setGeometry(200, 200, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    const auto id = static_cast<std::uint32_t>(window.winId());
    ASSERT_TRUE(xdotool({ "mousemove", "300", "260" }));
    CursorLogger logger(input, CaptureMapping { { 200, 200, 400, 300 }, 400, 300 }, id);
    logger.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(logger.log().builder.samples, 100, 60); }, test::kPatience));
    window.move(500, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logger.log().mapping.area.x == 500; }, test::kPatience));
    ASSERT_TRUE(xdotool({ "mousemove", "520", "410" }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return has(logger.log().builder.samples, 20, 10); }, test::kPatience));
    logger.stop();
}

// Presses the server sent before the watch ends reach the handlers, however far behind the watch's
// thread is: on a busy machine a click just before Stop can arrive after the stop key did.
TEST(PointerLoggerOnX11, TheWatchHandsOverPressesSentBeforeItEnds)
{
    std::shared_ptr<GlobalInput> input = makeGlobalInput();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    auto click = [&] {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False); // the server has handled the press, and sent it
    };
    std::atomic<int> presses = 0;
    std::latch behind(1);
    GlobalInputEvents events;
    // The first press holds the watch's thread, as a loaded machine would.
    events.buttonPressed = [&](int) {
        if (++presses == 1)
            behind.wait();
    };
    auto watched = input->watch(std::move(events));
    ASSERT_TRUE(watched);
    std::unique_ptr<SourceConnection> watch = std::move(*watched);
    click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, test::kPatience));
    click();
    std::thread ending([&] { watch.reset(); });
    // Give the end a moment to be asked for before the thread catches up; it must wait for the
    // press either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    behind.count_down();
    ending.join();
    EXPECT_EQ(presses, 2);
    XCloseDisplay(display);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
