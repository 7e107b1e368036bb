/*
 * Checks how the screen capture backend is picked from an optional override name and whether an
 * X11 display is present, and that the null backend hands back the reason it was made with. The
 * choice is table driven, each row traced by name so a failing case shows which one.
 */
#include "platform/capture/DisplayCapture.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(DisplayCaptureChoice, FollowsTheOverrideElseTheSession)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> override;
        bool hasX11Display;
        CaptureBackend expected;
    };
    // A recognised override wins over the session, so "xcb" is taken even without a display; an
    // unrecognised name, including "XCB" in capitals, is ignored and the display alone decides.
    const Row rows[] = {
        { "x11_session", std::nullopt, true, CaptureBackend::xcb },
        { "no_display", std::nullopt, false, CaptureBackend::null },
        { "override_null_on_x11", "null", true, CaptureBackend::null },
        { "override_xcb_without_display", "xcb", false, CaptureBackend::xcb },
        { "unknown_override_ignored", "wayland", true, CaptureBackend::xcb },
        { "unknown_override_without_display", "XCB", false, CaptureBackend::null },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CaptureBackendChoice choice = chooseCaptureBackend(row.override, row.hasX11Display);
        EXPECT_EQ(choice.backend, row.expected);
        // Every choice carries a non-empty explanation, also when no override was given.
        EXPECT_FALSE(choice.why.empty());
    }
}

TEST(DisplayCaptureChoice, TheNullBackendFailsWithItsReason)
{
    // The reason given here comes back unchanged as the error of both displays() and grab().
    const auto capture = makeNullDisplayCapture("screen capture needs an X11 session");
    EXPECT_EQ(capture->backendName(), "null");
    const auto displays = capture->displays();
    ASSERT_FALSE(displays);
    EXPECT_EQ(displays.error().reason, "screen capture needs an X11 session");
    const auto image = capture->grab({ 0, 0, 10, 10 });
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().reason, "screen capture needs an X11 session");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
