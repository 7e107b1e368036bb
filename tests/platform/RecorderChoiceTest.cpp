/*
 * Checks how a screen recorder backend is chosen: an override naming null or x11 wins, and
 * anything else falls back to whether a display is present. The null recorder must fail to start
 * with the reason it was made with. The last test clears DISPLAY in the process environment to
 * reach that path through makeScreenRecorder.
 */
#include "platform/recording/ScreenRecorder.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(RecorderChoice, OverrideThenDisplay)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> override;
        bool hasDisplay;
        RecorderBackend expected;
    };
    const Row rows[] = {
        { "x11_session", std::nullopt, true, RecorderBackend::x11 },
        { "no_display", std::nullopt, false, RecorderBackend::null },
        { "forced_null", "null", true, RecorderBackend::null },
        { "forced_x11", "x11", false, RecorderBackend::x11 },
        { "unknown_override_ignored", "wayland", true, RecorderBackend::x11 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chooseRecorderBackend(row.override, row.hasDisplay).backend, row.expected);
    }
    EXPECT_EQ(chooseRecorderBackend(std::nullopt, false).why, "screen recording needs an X11 session");
}

TEST(RecorderChoice, TheNullRecorderRefusesWithItsReason)
{
    auto recorder = makeNullScreenRecorder("screen recording needs an X11 session", { 640, 480 });
    EXPECT_EQ(recorder->backendName(), "null");
    EXPECT_EQ(recorder->videoSize(), (PixelSize { 640, 480 }));
    // start returns the error when it fails; pause, resume and cancel are then called on the
    // unstarted recorder and must simply return.
    const auto error = recorder->start();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "screen recording needs an X11 session");
    recorder->pause();
    recorder->resume();
    EXPECT_EQ(recorder->stop(), RecordingError::noFrames());
    recorder->cancel();
}

TEST(RecorderChoice, WithoutADisplayTheSessionGetsTheNullRecorder)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("ZORV_RECORDER_BACKEND");
    auto made = makeScreenRecorder({ StreamTarget::display({ 0, 0, 640, 480 }, 1), {}, "/nonexistent/x.mp4" });
    // DISPLAY is put back before the first assertion, which could return early and leave it unset
    // for the tests that follow.
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)->backendName(), "null");
    EXPECT_EQ((*made)->start()->description(), "screen recording needs an X11 session");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
