/*
 * Tests ScreenCaptureService against a FakeDisplayCapture sized to the primary screen. The fake
 * records the bounds of each grab, the bytes offered for reuse and the number of memory releases,
 * and it can fail or run a hook before each grab. captureDisplay answers through a callback that
 * must not run during the call itself, and captureNow waits for that callback on the event loop.
 * The tests cover matching a screen to a display, pixel correctness, reuse and release of picture
 * memory, waiting on a shared byte backlog, error kinds, and hiding transient windows until what
 * they covered has been redrawn.
 */
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/base/TransientWindow.h"

#include "fakes/FakeDisplayCapture.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::FakeDisplayCapture;

TEST(ScreenCaptureService, FindsTheDisplayOfAScreenByNameElseByPlace)
{
    const std::vector<DisplayInfo> displays = {
        { 10, "DP-1", { 0, 0, 2560, 1440 }, true },
        { 11, "HDMI-1", { 2560, 0, 1920, 1080 }, false },
    };
    struct Row {
        const char* name;
        QString screenName;
        QRect geometry;
        std::optional<std::uint32_t> expected;
    };
    // A name match wins even when the geometry matches nothing. Otherwise the geometry must equal
    // a display's bounds, and a screen that matches neither gets no display.
    const Row rows[] = {
        { "by_name", "HDMI-1", { 0, 0, 1, 1 }, 11 },
        { "by_place_when_the_name_is_unknown", "Virtual", { 2560, 0, 1920, 1080 }, 11 },
        { "by_place_with_empty_name", "", { 0, 0, 2560, 1440 }, 10 },
        { "unplugged", "DP-3", { 5000, 0, 800, 600 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto display = ScreenCaptureService::displayFor(row.screenName, row.geometry, displays);
        EXPECT_EQ(display ? std::optional<std::uint32_t>(display->id) : std::nullopt, row.expected);
    }
}

class ScreenCaptureServiceTest : public testing::Test {
protected:
    QScreen* screen = QGuiApplication::primaryScreen();

    // The fake desktop: the screen's size, flat blue with one red pixel at (3, 2).
    std::unique_ptr<FakeDisplayCapture> fakeForScreen()
    {
        const QRect geometry = ScreenCaptureService::pixelGeometry(screen);
        // The fake's width and height come from the screen's geometry in device pixels, so the
        // captured size can be compared with it directly.
        auto fake = FakeDisplayCapture::single(geometry.width(), geometry.height(), 0x1020F0FF);
        fake->displayList[0].name = screen->name().toStdString();
        // Pixels are 4 bytes each, so pixel (3, 2) starts 12 bytes into row 2; its first three
        // bytes are set so the capture must read it back as pure red.
        std::uint8_t* red = fake->desktop.row(2) + 3 * 4;
        red[0] = 255;
        red[1] = 0;
        red[2] = 0;
        return fake;
    }

    Expected<Capture, CaptureError> captureNow(ScreenCaptureService& service)
    {
        std::optional<Expected<Capture, CaptureError>> result;
        service.captureDisplay(screen, [&](Expected<Capture, CaptureError> r) { result = std::move(r); });
        // This is checked as soon as the call returns, because a callback run inside
        // captureDisplay would already have set result.
        EXPECT_FALSE(result.has_value()) << "the completion must come later";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, test::kPatience));
        if (!result)
            return Unexpected(CaptureError { CaptureError::Kind::failed, "no answer" });
        return std::move(*result);
    }
};

TEST_F(ScreenCaptureServiceTest, CapturesTheWholeScreenAtItsPixelSize)
{
    ASSERT_NE(screen, nullptr);
    auto fake = fakeForScreen();
    FakeDisplayCapture* seen = fake.get();
    ScreenCaptureService service(std::move(fake));
    const auto result = captureNow(service);
    ASSERT_TRUE(result) << result.error().text().toStdString();
    const QRect geometry = ScreenCaptureService::pixelGeometry(screen);
    EXPECT_EQ(result->image.size(), geometry.size());
    // The scale is the screen's device pixel ratio, and a fresh capture has no history ID.
    EXPECT_EQ(result->scale, screen->devicePixelRatio());
    EXPECT_FALSE(result->historyID);
    // Although the fake's pixels have a fourth byte, the picture comes back opaque, with no alpha
    // channel.
    EXPECT_FALSE(result->image.hasAlphaChannel());
    EXPECT_EQ(result->image.pixelColor(3, 2), QColor(255, 0, 0));
    EXPECT_EQ(result->image.pixelColor(0, 0), QColor(0x10, 0x20, 0xF0));
    ASSERT_EQ(seen->grabs.size(), 1u);
    // The grab covered exactly the bounds of the matched display.
    EXPECT_EQ(seen->grabs[0], seen->displayList[0].bounds);
}

TEST_F(ScreenCaptureServiceTest, HandsAPicturesMemoryToTheNextGrabOnlyOnceNobodyHoldsIt)
{
    ASSERT_NE(screen, nullptr);
    auto fake = fakeForScreen();
    FakeDisplayCapture* seen = fake.get();
    const std::size_t screenBytes = seen->desktop.pixels.size();
    ScreenCaptureService service(std::move(fake));

    auto first = captureNow(service);
    ASSERT_TRUE(first);
    auto held = captureNow(service);
    ASSERT_TRUE(held);
    // reusedBytes gets one entry per grab, holding the size of memory handed back for it; neither
    // of the first two grabs got any, because the first picture is still alive in first.
    ASSERT_EQ(seen->reusedBytes.size(), 2u);
    EXPECT_EQ(seen->reusedBytes[0], 0u) << "nothing to reuse yet";
    EXPECT_EQ(seen->reusedBytes[1], 0u) << "the first picture is still held";

    // A copy keeps it alive as well; once the last goes, the memory serves the next grab.
    QImage copy = first->image;
    // Replacing first with an error drops that capture's image, while copy still shares its
    // pixels.
    first = Unexpected(CaptureError {});
    ASSERT_TRUE(captureNow(service));
    EXPECT_EQ(seen->reusedBytes.back(), 0u) << "a copy still holds it";
    copy = QImage();
    const auto next = captureNow(service);
    ASSERT_TRUE(next);
    // Only after copy is cleared as well is a whole screen's worth of memory handed to the next
    // grab.
    EXPECT_GE(seen->reusedBytes.back(), screenBytes);
    // held, from the second grab, must keep its own pixels even while the first picture's memory
    // is written over.
    EXPECT_EQ(held->image.pixelColor(3, 2), QColor(255, 0, 0)) << "a picture still held is never written over";
}

TEST_F(ScreenCaptureServiceTest, LetsGoOfTheMemoryKeptForTheNextGrabOnceCapturesHaveBeenQuiet)
{
    ASSERT_NE(screen, nullptr);
    auto fake = fakeForScreen();
    FakeDisplayCapture* seen = fake.get();
    const std::size_t screenBytes = seen->desktop.pixels.size();
    ScreenCaptureService service(std::move(fake));

    // Captures that follow one another write over the last one's memory.
    service.keepMemoryMilliseconds = 60000;
    ASSERT_TRUE(captureNow(service));
    ASSERT_TRUE(captureNow(service));
    EXPECT_GE(seen->reusedBytes.back(), screenBytes);
    EXPECT_EQ(seen->releases, 0);

    // Once quiet for a while, the spare picture and the backend's memory go.
    service.keepMemoryMilliseconds = 50;
    // At 50 ms the quiet time ends soon after this capture, giving one release; the next capture
    // then starts with nothing to reuse.
    ASSERT_TRUE(captureNow(service));
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen->releases == 1; }, test::kPatience));
    ASSERT_TRUE(captureNow(service));
    EXPECT_EQ(seen->reusedBytes.back(), 0u) << "nothing is kept once quiet";
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen->releases == 2; }, test::kPatience));

    // Let go at once, with a picture still held: freed later, it isn't kept either.
    service.keepMemoryMilliseconds = 60000;
    auto held = captureNow(service);
    ASSERT_TRUE(held);
    // releaseMemory releases at once, and a picture still held at that moment is not kept when it
    // is freed later.
    service.releaseMemory();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen->releases == 3; }, test::kPatience));
    held = Unexpected(CaptureError {});
    ASSERT_TRUE(captureNow(service));
    EXPECT_EQ(seen->reusedBytes.back(), 0u) << "a picture freed after the release is not kept";
}

TEST_F(ScreenCaptureServiceTest, AGrabWaitsWhileTheBacklogOfEarlierCapturesIsFull)
{
    ASSERT_NE(screen, nullptr);
    auto fake = fakeForScreen();
    auto backlog = std::make_shared<ByteBudget>(1000);
    // This hold fills the whole 1000-byte budget, so the service must wait before it grabs.
    ByteBudget::Hold earlier = backlog->add(1000);
    // Starting at -1 means that a grab which never ran can't pass as 0.
    std::atomic<qint64> heldAtGrab { -1 };
    fake->beforeGrab = [&] { heldAtGrab = backlog->held(); };
    ScreenCaptureService service(std::move(fake));
    service.setBacklog(backlog);

    std::optional<Expected<Capture, CaptureError>> result;
    service.captureDisplay(screen, [&](Expected<Capture, CaptureError> r) { result = std::move(r); });
    // Time for the worker to reach the grab, were it not held back.
    QTest::qWait(200);
    earlier.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, test::kPatience));
    ASSERT_TRUE(*result);
    // A value of 0 at the grab means the grab waited until earlier.reset() gave the bytes back.
    EXPECT_EQ(heldAtGrab.load(), 0) << "the screen was grabbed while the backlog was full";
}

TEST_F(ScreenCaptureServiceTest, ReportsAnUnpluggedScreenAndServerFailures)
{
    {
        SCOPED_TRACE("no_matching_display");
        auto fake = fakeForScreen();
        fake->displayList[0].name = "elsewhere";
        // Both the name and the position are changed, so neither way of matching applies.
        fake->displayList[0].bounds.x = 99999;
        ScreenCaptureService service(std::move(fake));
        const auto result = captureNow(service);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, CaptureError::Kind::noDisplay);
        // For noDisplay the error text is the kind's name; for a refused grab it is the fake's
        // message, word for word.
        EXPECT_EQ(result.error().text(), "noDisplay");
    }
    {
        SCOPED_TRACE("grab_refused");
        auto fake = fakeForScreen();
        fake->grabFailure = CaptureFailure { "the X server didn't hand over the screen's pixels" };
        ScreenCaptureService service(std::move(fake));
        const auto result = captureNow(service);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text(), "the X server didn't hand over the screen's pixels");
    }
    {
        SCOPED_TRACE("no_screen");
        ScreenCaptureService service(fakeForScreen());
        std::optional<Expected<Capture, CaptureError>> result;
        // Even a null screen gets its answer through the callback, as noDisplay.
        service.captureDisplay(nullptr, [&](Expected<Capture, CaptureError> r) { result = std::move(r); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, test::kPatience));
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error().kind, CaptureError::Kind::noDisplay);
    }
}

TEST_F(ScreenCaptureServiceTest, HidesTransientWindowsForTheGrabOnly)
{
    QWidget toast;
    // Only windows marked as transient are hidden; editor is never marked.
    markTransient(&toast);
    toast.setGeometry(10, 10, 50, 20);
    toast.show();
    QWidget editor; // an ordinary window stays in the picture
    editor.setGeometry(100, 100, 50, 20);
    editor.show();

    auto fake = fakeForScreen();
    bool toastVisibleAtGrab = true;
    bool editorVisibleAtGrab = false;
    fake->beforeGrab = [&] {
        // Runs on the grab's worker thread; the main thread waits in the test meanwhile.
        toastVisibleAtGrab = toast.isVisible();
        editorVisibleAtGrab = editor.isVisible();
    };
    ScreenCaptureService service(std::move(fake));
    // A settle time of 0 removes any fixed delay after hiding, so this test doesn't hang on a
    // timer.
    service.settleMilliseconds = 0;
    ASSERT_TRUE(captureNow(service));
    EXPECT_FALSE(toastVisibleAtGrab);
    EXPECT_TRUE(editorVisibleAtGrab);
    // The toast is visible again by the time the completion has run.
    EXPECT_TRUE(toast.isVisible()) << "shown again after the grab";
}

TEST_F(ScreenCaptureServiceTest, GrabsAsSoonAsWhatAHiddenWindowCoveredIsDrawnAgain)
{
    QWidget toast;
    markTransient(&toast);
    toast.setGeometry(10, 10, 50, 20);
    toast.show();

    auto fake = fakeForScreen();
    test::FakeDisplayCapture* screen = fake.get();
    // The program underneath repaints on the third look after the toast went.
    int looks = 0;
    // Looks are counted only while the toast is hidden. On the third look the first byte of every
    // pixel is set to 200, standing in for the program underneath repainting.
    fake->beforeGrab = [&] {
        if (toast.isVisible())
            return;
        if (++looks == 3)
            for (std::size_t i = 0; i < screen->desktop.pixels.size(); i += 4)
                screen->desktop.pixels[i] = 200;
    };
    ScreenCaptureService service(std::move(fake));
    service.settleMilliseconds = 60000; // never reached: the redraw ends the wait
    const auto capture = captureNow(service);
    ASSERT_TRUE(capture);
    // A red value of 200 at (0, 0) can only come from the changed pixels, so the wait ended on the
    // redraw rather than on the timer.
    EXPECT_EQ(qRed(capture->image.pixel(0, 0)), 200) << "the picture is taken after the redraw";
    // One look before hiding, three until the change, one more to see it hold, then the grab.
    EXPECT_EQ(screen->grabs.size(), 6u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
