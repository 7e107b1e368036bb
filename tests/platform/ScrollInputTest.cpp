/*
 * Tests the choice of scroll input backend, the null backend's failures, and a whole scrolling
 * capture run on fakes. FakeDisplayCapture paints a scrollable page into its desktop before each
 * grab, and FakeScrollInput moves the page when its wheel turns over it. ScrollCaptureLoop tells
 * the test how many notches to turn and how long to wait, until it reports the end of the content.
 */
#include "platform/input/ScrollInput.h"

#include "core/capture/ScrollCaptureLoop.h"
#include "fakes/FakeDisplayCapture.h"
#include "fakes/FakeScrollInput.h"
#include "support/ScrollPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ScrollInputChoice, FollowsTheOverrideElseTheSession)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> override;
        bool hasX11Display;
        InputBackend expected;
    };
    const Row rows[] = {
        { "x11_session", std::nullopt, true, InputBackend::xtest },
        { "no_display", std::nullopt, false, InputBackend::null },
        { "override_null_on_x11", "null", true, InputBackend::null },
        { "override_xtest_without_display", "xtest", false, InputBackend::xtest },
        { "unknown_override_ignored", "uinput", true, InputBackend::xtest },
        { "unknown_override_without_display", "XTEST", false, InputBackend::null },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const InputBackendChoice choice = chooseInputBackend(row.override, row.hasX11Display);
        EXPECT_EQ(choice.backend, row.expected);
        // Every choice carries a reason, whichever backend wins.
        EXPECT_FALSE(choice.why.empty());
    }
}

TEST(ScrollInputChoice, TheNullBackendFailsWithItsReason)
{
    const auto input = makeNullScrollInput("automatic scrolling needs an X11 session with the XTest extension");
    EXPECT_EQ(input->backendName(), "null");
    const auto moved = input->movePointer({ 10, 10 });
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().reason, "automatic scrolling needs an X11 session with the XTest extension");
    const auto scrolled = input->scrollWheel({ 10, 10 }, 3);
    ASSERT_FALSE(scrolled);
    EXPECT_EQ(scrolled.error().reason, "automatic scrolling needs an X11 session with the XTest extension");
}

// A desktop showing a scrollable page in a window, scrolled by the fake wheel: the pieces a
// scrolling capture is made of, put together the way the application drives them.
TEST(ScrollInput, DrivesAScrollingCaptureThroughTheFakes)
{
    const PixelRect region { 50, 60, 120, 200 };
    constexpr std::int64_t contentRows = 1400;
    constexpr int rowsPerNotch = 37;
    std::int64_t position = 0;

    auto capture = test::FakeDisplayCapture::single(400, 400, 0x202020FF);
    const auto paint = [&] {
        const RgbaImage view = test::colourPage(region.width, region.height, position);
        for (int y = 0; y < region.height; ++y)
            std::copy(view.row(y), view.row(y) + view.rowBytes(), capture->desktop.row(region.y + y) + region.x * 4);
    };
    capture->beforeGrab = paint;
    paint();

    test::FakeScrollInput input;
    input.onWheel = [&](PixelPoint at, int notches) {
        const bool overPage
            = at.x >= region.x && at.x < region.x + region.width && at.y >= region.y && at.y < region.y + region.height;
        if (overPage)
            position = std::clamp<std::int64_t>(position + notches * rowsPerNotch, 0, contentRows - region.height);
    };

    auto first = capture->grab(region);
    ASSERT_TRUE(first);
    ScrollCaptureLoop loop({ true, 3, 20000, std::nullopt }, std::move(*first));
    const PixelPoint centre { region.x + region.width / 2, region.y + region.height / 2 };
    std::int64_t sinceScroll = 0; // the waits asked for, on a clock of the test's own
    // Each step asks for some notches, then a grab after waitMs. No real time passes: the waits
    // only add up in sinceScroll, which restarts at each notch.
    for (ScrollStep step = loop.start(); !step.finish;) {
        // Stops turning once the loop has asked to finish.
        for (int i = 0; i < step.notches && !loop.finishRequested(); ++i) {
            ASSERT_TRUE(input.scrollWheel(centre, 1));
            sinceScroll = 0;
        }
        sinceScroll += step.waitMs;
        auto grab = capture->grab(region);
        ASSERT_TRUE(grab);
        step = loop.frame(std::move(*grab), sinceScroll);
    }

    EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
    // The pointer stays at the region's centre, (110, 160).
    EXPECT_EQ(input.pointer, centre);
    EXPECT_GT(input.wheels.size(), 10u);
    const auto image = loop.compose();
    ASSERT_TRUE(image);
    // The stitched frames must rebuild the whole 1400-row page exactly, from its top.
    EXPECT_TRUE(*image == test::colourPage(region.width, static_cast<int>(contentRows), 0));

    // Once a failure is set, both calls of the fake must report it.
    input.failure = InputFailure { "gone" };
    EXPECT_FALSE(input.scrollWheel(centre, 1));
    EXPECT_FALSE(input.movePointer(centre));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
