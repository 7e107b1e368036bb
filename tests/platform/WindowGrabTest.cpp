/*
 * Checks how windows are picked and captured, using a fake window list and a fake display. The
 * fixture builds one 1920x1080 screen and a stack of three windows, and each test drives
 * WindowGrab's candidates, activeWindow or capture, mostly through table rows. The fake list's
 * stack, active id, failure, close and beforeRaise hook, and the display's grab record, beforeGrab
 * hook and grabFailure, are the state the tests arrange and then read back. Rows that share the
 * fixture clear what they touched, or call SetUp again, so one row's arrangement never reaches the
 * next.
 */
#include "fakes/FakeDisplayCapture.h"
#include "fakes/FakeWindowList.h"
#include "platform/capture/WindowList.h"
#include "support/ScreenWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::screenWindow;
using test::windowIds;

// Paints a rectangle of the fake desktop.
void paint(RgbaImage& desktop, const PixelRect& r, std::array<std::uint8_t, 4> rgba)
{
    // Rows run from r.y up to, but not including, r.y + r.height, and each pixel takes 4 bytes.
    // There is no clipping, so the rectangle must lie inside the desktop.
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            std::copy(rgba.begin(), rgba.end(), desktop.row(y) + x * 4);
}

class WindowGrabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = test::FakeDisplayCapture::single(1920, 1080, 0x202020FF);
        // A single display named "LEFT" that covers the whole desktop. The ScreenScale rows below
        // match on this name.
        display->displayList = { { 1, "LEFT", { 0, 0, 1920, 1080 }, true } };
        // Stack order matters: window 10 is at the front and is what the fallback picks. Window 30
        // carries this process's pid, which marks it as one of our own windows.
        list.stack
            = { screenWindow(10, { 300, 200, 400, 300 }), screenWindow(20, { 100, 100, 800, 600 }, "Browser", 2000),
                  screenWindow(30, { 0, 0, 300, 200 }, "zorvik", getpid()) };
        // Only window 10's frame is painted, with first channel 200, so a grab confined to that
        // window has 200 in every pixel's first byte.
        paint(display->desktop, { 300, 200, 400, 300 }, { 200, 30, 30, 255 });
    }

    std::unique_ptr<test::FakeDisplayCapture> display;
    test::FakeWindowList list;
};

TEST_F(WindowGrabTest, CandidatesLeaveOutOurOwnWindows)
{
    // Window 30 is dropped because its pid is getpid(). The other two come back in stack order.
    const auto candidates = WindowGrab::candidates(list, {});
    ASSERT_TRUE(candidates);
    EXPECT_EQ(windowIds(*candidates), (std::vector<std::uint32_t> { 10, 20 }));

    // A failure of the list reaches the caller with its reason unchanged.
    list.failure = CaptureFailure { "window list unavailable" };
    const auto failed = WindowGrab::candidates(list, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().reason, "window list unavailable");
}

TEST_F(WindowGrabTest, ActiveWindowIsTheActiveCandidateOrTheFrontMostWhenWeAreActive)
{
    struct Row {
        const char* name;
        std::optional<std::uint32_t> active;
        std::optional<std::uint32_t> expected;
    };
    const Row rows[] = {
        { "another_program_active", 20, 20 },
        { "our_window_active", 30, 10 },
        { "nothing_active", std::nullopt, 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        list.active = row.active;
        const auto active = WindowGrab::activeWindow(list, {});
        ASSERT_TRUE(active);
        // The outer result is success or failure; the inner optional is empty when there is no
        // window to offer.
        EXPECT_EQ(*active ? std::optional((*active)->id) : std::nullopt, row.expected);
    }
    // When only our own window is left, the result is a success with no window, not an error.
    list.stack = { screenWindow(30, { 0, 0, 300, 200 }, "zorvik", getpid()) };
    const auto none = WindowGrab::activeWindow(list, {});
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(WindowGrabTest, EachTreatmentGivesTheWindowAloneAtTheScaleOfItsScreen)
{
    struct Row {
        const char* name;
        WindowBackground background;
        std::vector<ScreenScale> screens;
        PixelRect grabbed;
        double scale;
    };
    // The scale comes from the ScreenScale whose name matches the window's display. With no entry,
    // or no match, it is 1.
    const Row rows[] = {
        { "trim_shadow_is_the_frame", WindowBackground::trimShadow, {}, { 300, 200, 400, 300 }, 1 },
        { "trim_shadow_at_a_high_density_screen", WindowBackground::trimShadow, { { "LEFT", { 0, 0, 1920, 1080 }, 2 } },
            { 300, 200, 400, 300 }, 2 },
        { "no_matching_screen_scale_is_one", WindowBackground::trimShadow, { { "OTHER", { 0, 0, 800, 600 }, 2 } },
            { 300, 200, 400, 300 }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared so that front() is this row's first grab.
        display->grabs.clear();
        const auto shot = WindowGrab::capture(
            list, *display, list.stack.front(), row.background, RGBA::fromHex(0xE5E5EA), row.screens);
        ASSERT_TRUE(shot) << shot.error().reason;
        EXPECT_EQ(shot->scale, row.scale);
        EXPECT_EQ(shot->image.width, 400);
        EXPECT_EQ(shot->image.height, 300);
        // The window's own pixels only: nothing of the desktop around it.
        for (std::size_t i = 0; i < shot->image.pixels.size(); i += 4)
            ASSERT_EQ(shot->image.pixels[i], 200);
        ASSERT_FALSE(display->grabs.empty());
        EXPECT_EQ(display->grabs.front(), row.grabbed);
    }
    // Transparent keeps the window's own pixels and draws our shadow on a transparent margin.
    display->grabs.clear();
    const auto shot = WindowGrab::capture(
        list, *display, list.stack.front(), WindowBackground::transparent, RGBA::fromHex(0xE5E5EA), {});
    ASSERT_TRUE(shot) << shot.error().reason;
    ASSERT_GT(shot->image.width, 400);
    ASSERT_GT(shot->image.height, 300);
    // (height/2 * width + width/2) * 4 is the byte offset of the centre pixel. That pixel lies on
    // the window because the margin surrounds it.
    const std::size_t centre = (static_cast<std::size_t>(shot->image.height / 2) * shot->image.width
                                   + static_cast<std::size_t>(shot->image.width / 2))
        * 4;
    EXPECT_EQ(shot->image.pixels[centre], 200);
    // Byte 3 is the alpha of the top-left pixel, which lies in the margin.
    EXPECT_LT(shot->image.pixels[3], 20) << "the margin's corner is all but transparent";

    // Solid puts the window and its shadow on a margin of the solid colour.
    const auto solid = WindowGrab::capture(list, *display, list.stack.front(), WindowBackground::solid,
        RGBA::fromHex(0xE5E5EA), { { "LEFT", { 0, 0, 1920, 1080 }, 2 } });
    ASSERT_TRUE(solid) << solid.error().reason;
    EXPECT_EQ(solid->scale, 2);
    ASSERT_GT(solid->image.width, 400);
    ASSERT_GT(solid->image.height, 300);
    const std::size_t middle = (static_cast<std::size_t>(solid->image.height / 2) * solid->image.width
                                   + static_cast<std::size_t>(solid->image.width / 2))
        * 4;
    EXPECT_EQ(solid->image.pixels[middle], 200);
    // 0xE5 is the first byte of the solid colour passed in.
    EXPECT_EQ(solid->image.pixels[0], 0xE5) << "the margin's corner is the solid colour";
    EXPECT_EQ(solid->image.pixels[3], 255);
}

TEST_F(WindowGrabTest, ARaisedWindowIsGrabbedWhereItIsNowAndOnlyItsVisiblePart)
{
    // The window comes out from behind another and its program moved it meanwhile.
    list.beforeRaise = [this](std::uint32_t) { list.stack[1].frame = { 1700, 900, 400, 300 }; };
    // beforeRaise moves window 20 to x 1700, y 900. On a 1920x1080 display only 1920-1700 = 220 by
    // 1080-900 = 180 of it is visible, which is what gets grabbed.
    const auto shot = WindowGrab::capture(list, *display, list.stack[1], WindowBackground::trimShadow, {}, {});
    ASSERT_TRUE(shot) << shot.error().reason;
    EXPECT_EQ(list.raised, (std::vector<std::uint32_t> { 20 }));
    EXPECT_EQ(display->grabs.front(), (PixelRect { 1700, 900, 220, 180 }));
    EXPECT_EQ(shot->image.width, 220);
    // The shot carries the frame read after the raise, not the one passed in.
    EXPECT_EQ(shot->window.frame, (PixelRect { 1700, 900, 400, 300 }));
}

TEST_F(WindowGrabTest, AWindowThatClosesOrLeavesTheDisplaysFailsWithoutAnImage)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const Row rows[] = {
        { "closed_between_pick_and_raise", [this] { list.close(10); }, "the window was closed" },
        { "closed_during_the_grab", [this] { display->beforeGrab = [this] { list.close(10); }; },
            "the window closed during the capture" },
        { "moved_during_the_grab", [this] { display->beforeGrab = [this] { list.stack.front().frame.x += 50; }; },
            "the window moved or was hidden during the capture" },
        { "off_every_display",
            [this] {
                // 5000,5000 lies outside the only display.
                list.stack.front().frame = { 5000, 5000, 400, 300 };
            },
            "noDisplay" },
        { "grab_refused",
            [this] { display->grabFailure = CaptureFailure { "the X server didn't hand over the screen's pixels" }; },
            "the X server didn't hand over the screen's pixels" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture restores the stack and the display, so an earlier row's close, move or
        // hook is gone.
        SetUp();
        display->beforeGrab = nullptr;
        row.arrange();
        // The picked window keeps its original frame, so a change made during the grab shows up as
        // a mismatch with it.
        const ScreenWindow picked = screenWindow(10, { 300, 200, 400, 300 });
        const auto shot = WindowGrab::capture(list, *display, picked, WindowBackground::transparent, {}, {});
        ASSERT_FALSE(shot);
        EXPECT_EQ(shot.error().reason, row.reason);
    }
}

TEST(WindowListNull, FailsEveryCallWithItsReason)
{
    // Every call fails with the reason given at creation.
    const auto list = makeNullWindowList("window capture needs an X11 session");
    EXPECT_EQ(list->backendName(), "null");
    EXPECT_EQ(list->windows().error().reason, "window capture needs an X11 session");
    EXPECT_EQ(list->activeWindow().error().reason, "window capture needs an X11 session");
    EXPECT_EQ(list->window(1).error().reason, "window capture needs an X11 session");
    EXPECT_EQ(
        list->bringToFront(1, std::chrono::milliseconds(10)).error().reason, "window capture needs an X11 session");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
