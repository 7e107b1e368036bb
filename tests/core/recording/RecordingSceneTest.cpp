/*
 * Tests for RecordingScene, the per-frame model of a recording built from a cursor track, the
 * user's edits, a 1920 × 1080 source, an output frame rate, an optional output cap and the source
 * frame times. Small helpers make a gliding or resting pointer and a 30 fps grid of frame times.
 * The tests then check frame lookup, pointer fading, click rings, cursor placement, motion blur,
 * zoom camera and mapping, frame keys and layout. A frame key is the value that lets an unchanged
 * picture be reused, and many tests check when it is present.
 */
#include "core/recording/RecordingScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Source size used by every scene below. The zoom and mapping checks derive their expectations
// from it.
constexpr double kWidth = 1920;
constexpr double kHeight = 1080;

// A pointer gliding right at `speed` pixels per second for ten seconds.
CursorTrack moving(double speed)
{
    CursorTrack track;
    track.samples = { { 0, 100, 500 }, { 10, 100 + 10 * speed, 500 } };
    return track;
}

// A pointer that rests at (400, 300) from 0 to 10 s, with one arrow shape.
CursorTrack resting()
{
    CursorTrack track;
    track.samples = { { 0, 400, 300 }, { 10, 400, 300 } };
    track.shapes = { { 16, 24, 2, 3 } };
    return track;
}

// Frame times i / fps for i below the truncated product, for example 300 times from 0 to 9.9667 s
// for 10 s at 30 fps.
std::vector<double> frameGrid(double seconds, double fps)
{
    std::vector<double> times;
    for (int i = 0; i < static_cast<int>(seconds * fps); ++i)
        times.push_back(i / fps);
    return times;
}

RecordingScene scene(const CursorTrack& track, const RecordingEdits& edits, int fps = 30,
    std::optional<RecordingScene::OutputCap> cap = std::nullopt)
{
    // The source frame grid is always 10 s at 30 fps, whatever output rate is passed.
    return RecordingScene(track, edits, kWidth, kHeight, fps, cap, frameGrid(10, 30));
}

TEST(RecordingScene, SourceFrameIndex)
{
    const RecordingScene one(resting(), {}, kWidth, kHeight, 30, std::nullopt, { 0.5 });
    const RecordingScene none(resting(), {}, kWidth, kHeight, 30, std::nullopt, {});
    // The times are given out of order. The expected indices follow the ascending times 0, 0.5 and
    // 1, not the order given.
    const RecordingScene grid(resting(), {}, kWidth, kHeight, 30, std::nullopt, { 1.0, 0.0, 0.5 });
    struct Row {
        const char* name;
        const RecordingScene& scene;
        double t;
        std::optional<std::size_t> expected;
    };
    // A time is matched to the latest frame at or before it. A time within a small tolerance
    // before a frame counts as that frame: 0.49995 counts as 0.5, but 0.4998 does not. Times
    // before the first frame and NaN give index 0, and an empty list gives nullopt.
    const Row rows[] = {
        { "no_frame_times", none, 1, std::nullopt },
        { "single_frame_always", one, 0.1, 0 },
        { "before_the_first", grid, -1, 0 },
        { "exactly_on_a_frame", grid, 0.5, 1 },
        { "just_before_a_frame_counts_as_it", grid, 0.49995, 1 },
        { "well_before_a_frame", grid, 0.4998, 0 },
        { "between_frames", grid, 0.75, 1 },
        { "after_the_last", grid, 7, 2 },
        { "not_a_number", grid, std::nan(""), 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.scene.sourceFrameIndex(row.t), row.expected);
    }
}

TEST(RecordingScene, IdlePointerFadesAndItsKeyFollows)
{
    RecordingEdits edits;
    // Turning clicks off keeps click rings from interfering with the frame keys checked below.
    edits.style.cursor.hideWhenIdle = true;
    edits.style.cursor.clicks = false;
    const RecordingScene s = scene(resting(), edits);
    struct Row {
        const char* name;
        double t;
        double opacity;
        std::int64_t keyOpacity;
    };
    // The pointer rests from 0 s. Opacity is still 1 at 1.5 s, is 0.5 at 1.7 s, and is 0 from 2 s
    // on.
    const Row rows[] = {
        { "moving_recently", 1.0, 1, 100 },
        { "fade_begins", 1.5, 1, 100 },
        { "halfway", 1.7, 0.5, 50 },
        { "gone", 2.0, 0, 0 },
        { "long_gone", 9.0, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pointer = s.pointer(row.t);
        ASSERT_TRUE(pointer);
        EXPECT_NEAR(pointer->opacity, row.opacity, 1e-9);
        const auto key = s.frameKey(row.t, false);
        ASSERT_TRUE(key);
        ASSERT_EQ(key->pointer.size(), 4u);
        // The key's last entry is the opacity in hundredths, so 0.5 becomes 50 and two frames
        // differing only in fade get different keys.
        EXPECT_EQ(key->pointer[3], row.keyOpacity);
        EXPECT_EQ(key->pointer[2], 0);
    }

    edits.style.cursor.hideWhenIdle = false;
    EXPECT_EQ(scene(resting(), edits).pointer(9)->opacity, 1);
}

TEST(RecordingScene, ClickRingsGrowFadeAndStopReuse)
{
    CursorTrack track = resting();
    track.clicks = { { 2, 400, 300 } };
    // A scale of 2 doubles the ring size, which is why the diameter check below starts with a
    // factor of 2.
    track.scale = 2;
    RecordingEdits edits;
    const RecordingScene s = scene(track, edits);

    const auto rings = s.rings(2.1);
    ASSERT_EQ(rings.size(), 1u);
    // At 2.1 s the ring is 0.1 s into a 0.4 s life, so progress is 0.25 and k = (1 − 0.25)³ =
    // 0.421875. The radius is 18 + 26 × (1 − k) = 33.03, and the opacity is k.
    const double k = 0.75 * 0.75 * 0.75;
    EXPECT_NEAR(rings[0].diameter, 2 * (18 + 26 * (1 - k)), 1e-9);
    EXPECT_NEAR(rings[0].diameter / 2, 33.03, 0.01);
    EXPECT_NEAR(rings[0].opacity, k, 1e-12);
    EXPECT_EQ(rings[0].x, 400);
    EXPECT_EQ(rings[0].y, 300);

    EXPECT_TRUE(s.rings(1.99).empty());
    EXPECT_TRUE(s.rings(2.41).empty());
    // While a ring is drawn, from 2.0 s to just before 2.4 s, there is no frame key and every
    // frame is drawn afresh.
    EXPECT_FALSE(s.frameKey(2.0, false));
    EXPECT_FALSE(s.frameKey(2.39, false));
    EXPECT_TRUE(s.frameKey(2.41, false));
    EXPECT_TRUE(s.frameKey(1.99, false));

    // Without drawn rings the click doesn't force a fresh frame.
    edits.style.cursor.clicks = false;
    EXPECT_TRUE(scene(track, edits).rings(2.1).empty());
    EXPECT_TRUE(scene(track, edits).frameKey(2.1, false));
    edits.style.cursor.clicks = true;
    edits.style.cursor.show = false;
    EXPECT_TRUE(scene(track, edits).rings(2.1).empty());
    EXPECT_TRUE(scene(track, edits).frameKey(2.1, false));
}

TEST(RecordingScene, PointerAndRingSizeFollowTheStyle)
{
    struct Row {
        const char* name;
        double size;
        double pointScale;
        double ringFactor;
    };
    // Pointer scale is the size with a floor of 0.5. Ring factors fit max(1, 0.75 × size), so
    // rings grow only from a size of 4/3 up: 2 × 0.75 = 1.5.
    const Row rows[] = {
        { "natural", 1, 1, 1 },
        { "tiny_is_half", 0.3, 0.5, 1 },
        { "double", 2, 2, 1.5 },
        { "below_four_thirds_keeps_rings", 1.2, 1.2, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEdits edits;
        edits.style.cursor.size = row.size;
        CursorTrack track = resting();
        track.clicks = { { 1, 400, 300 } };
        const RecordingScene s = scene(track, edits);
        EXPECT_NEAR(s.pointer(1)->pointScale, row.pointScale, 1e-12);
        // Rings are measured at the click instant, where the diameter is the base 18 times the
        // factor.
        EXPECT_NEAR(s.rings(1)[0].diameter, 18 * row.ringFactor, 1e-9);
    }
}

TEST(RecordingScene, CursorPlacementPutsTheHotspotOnThePointer)
{
    const CursorTrack::Shape arrow { 16, 24, 2, 3 };
    // A sprite drawn at 2 pixels per point with a 8-pixel shadow margin.
    const double spriteWidth = 32 + 16;
    RecordingScene::Pointer pointer { 400, 300, 0, 1, 1.5 };
    const auto placed = RecordingScene::placeCursor(pointer, arrow, spriteWidth, 8);
    // The sprite spans 48 pixels for a 16-point shape drawn at twice the point size, so one sprite
    // pixel is 1.5 × 16 / 32 = 0.75 on the canvas.
    EXPECT_NEAR(placed.scale, 1.5 * 16 / 32, 1e-12);
    // The hotspot sits margin + hotspot × 2 sprite pixels in from the sprite's corner.
    EXPECT_NEAR(placed.x + (8 + 2 * 2) * placed.scale, 400, 1e-9);
    EXPECT_NEAR(placed.y + (8 + 3 * 2) * placed.scale, 300, 1e-9);
}

TEST(RecordingScene, MotionBlurOnlyWhenSomethingMoves)
{
    struct Row {
        const char* name;
        double speed; // pixels per second
        double blur;
        std::optional<RecordingScene::OutputCap> cap;
        std::size_t offsets;
        bool moving;
    };
    // Moving at 30 px/s with 30 fps output covers one pixel per frame, which counts as motion. 12
    // px/s covers 0.4 px, which is under half a pixel and does not. The blur uses 8 offsets, 4
    // with a capped output, and 1 with the blur off.
    const Row rows[] = {
        { "still_pointer", 0, 1, std::nullopt, 8, false },
        { "one_pixel_across_the_shutter", 30, 1, std::nullopt, 8, true },
        { "under_half_a_pixel", 12, 1, std::nullopt, 8, false },
        { "capped_output_uses_four", 300, 1, RecordingScene::OutputCap { 960, 540 }, 4, true },
        { "no_blur", 300, 0, std::nullopt, 1, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEdits edits;
        edits.style.motionBlur = row.blur;
        edits.style.cursor.clicks = false;
        const RecordingScene s = scene(moving(row.speed), edits, 30, row.cap);
        const auto offsets = s.blurOffsets();
        EXPECT_EQ(offsets.size(), row.offsets);
        const bool moves = offsets.size() >= 2 && s.isMoving(5, offsets);
        EXPECT_EQ(moves, row.moving);
        // A frame key is offered exactly when nothing moves across the shutter.
        EXPECT_EQ(s.frameKey(5, false).has_value(), !moves);
    }
}

TEST(RecordingScene, ZoomRampMovesTheCameraAndEnlargesTheFocus)
{
    RecordingEdits edits;
    edits.style.motionBlur = 1;
    edits.style.cursor.show = false;
    edits.zooms = { ZoomSegment { Uuid::generate(), 2, 6, 2, 0.25, 0.25 } };
    const RecordingScene s = scene(resting(), edits);
    // At 2.2 s the zoom is still changing, so the camera moves. At 4 s it has settled, and travel
    // is 0.
    EXPECT_TRUE(s.isMoving(2.2, s.blurOffsets()));
    EXPECT_FALSE(s.frameKey(2.2, false));
    EXPECT_FALSE(s.isMoving(4, s.blurOffsets()));
    EXPECT_GT(s.cameraTravel(2.2, s.blurOffsets()), 0.5);
    EXPECT_EQ(s.cameraTravel(4, s.blurOffsets()), 0);
    // A single offset means no shutter interval, so travel is 0 even mid-ramp.
    EXPECT_EQ(s.cameraTravel(2.2, { 0.0 }), 0) << "no shutter, no travel";

    // Fully zoomed: half the source, around the focus, fills the image rectangle.
    const Rect crop = s.cameraRect(4);
    EXPECT_NEAR(crop.width, kWidth / 2, 1e-9);
    // The focus lies at 0.25 × 1920 = 480. The half-width crop of 960 is centred on it, so x = 480
    // − 480 = 0.
    EXPECT_NEAR(crop.x, kWidth * 0.25 - kWidth / 4, 1e-9);
    const auto m = s.mapping(crop);
    EXPECT_NEAR(m.scaleX, 2, 1e-12);
    EXPECT_NEAR(m.scaleY, 2, 1e-12);
    // The focus point lands in the middle of the canvas.
    EXPECT_NEAR(kWidth * 0.25 * m.scaleX + m.dx, kWidth / 2, 1e-9);
    EXPECT_NEAR(kHeight * 0.25 * m.scaleY + m.dy, kHeight / 2, 1e-9);
}

TEST(RecordingScene, KeysRepeatOnlyForTheSamePicture)
{
    RecordingEdits edits;
    edits.style.cursor.clicks = false;
    const RecordingScene still = scene(resting(), edits);
    // Two output times on the same source frame at 60 fps output over 30 fps source.
    EXPECT_EQ(still.frameKey(1.0, false), still.frameKey(1.0 + 1.0 / 60, false));
    EXPECT_NE(still.frameKey(1.0, false), still.frameKey(1.0 + 1.0 / 30, false));
    EXPECT_FALSE(still.frameKey(1.0, true)) << "an animated background never repeats";

    const RecordingScene gliding = scene(moving(60), edits);
    EXPECT_NE(gliding.frameKey(1.0, false), gliding.frameKey(1.0 + 1.0 / 60, false));

    edits.style.cursor.show = false;
    // With the pointer hidden, the key has no pointer entries, so motion of the hidden pointer
    // alone does not change the key.
    const auto hidden = scene(moving(60), edits).frameKey(1.0, false);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->pointer.empty());

    // With no source frame times there is no frame to repeat, so there is no key.
    const RecordingScene noTimes(resting(), edits, kWidth, kHeight, 30, std::nullopt, {});
    EXPECT_FALSE(noTimes.frameKey(1, false));
}

// Only the plain look shows the source as it is; anything that moves, scales or surrounds the
// video needs the full drawing.
TEST(RecordingScene, ShowsWholeSourceOnlyInThePlainLook)
{
    EXPECT_TRUE(scene(moving(60), RecordingEdits {}).showsWholeSource());
    // A cap larger than the 1920 × 1080 source does not count as a change.
    EXPECT_TRUE(scene(moving(60), RecordingEdits {}, 30, RecordingScene::OutputCap { 4000, 4000 }).showsWholeSource());

    struct Case {
        const char* name;
        std::function<void(RecordingEdits&)> change;
        std::optional<RecordingScene::OutputCap> cap;
    };
    // Each case turns on one thing that moves, scales or surrounds the video, and each alone must
    // turn off the whole-source path.
    const Case cases[] = {
        { "background", [](RecordingEdits& e) { e.style.backgroundOn = true; }, std::nullopt },
        { "zoom",
            [](RecordingEdits& e) {
                e.zooms = { ZoomSegment { Uuid::generate(), 2, 6, 2, 0.25, 0.25 } };
            },
            std::nullopt },
        { "motion blur", [](RecordingEdits& e) { e.style.motionBlur = 1; }, std::nullopt },
        { "square format",
            [](RecordingEdits& e) {
                e.style.format = RecordingStyle::Format::square;
                e.style.fillFrame = true;
            },
            std::nullopt },
        { "capped output", [](RecordingEdits&) {}, RecordingScene::OutputCap { 1000, 1000 } },
    };
    for (const Case& c : cases) {
        RecordingEdits edits;
        c.change(edits);
        EXPECT_FALSE(scene(moving(60), edits, 30, c.cap).showsWholeSource()) << c.name;
    }
}

TEST(RecordingScene, LayoutAndSmoothingFromTheStyle)
{
    RecordingEdits edits;
    // The video fills the canvas when the format matches the source and there is no background, or
    // when fillFrame is set.
    EXPECT_TRUE(scene(resting(), edits).videoFillsCanvas());
    edits.style.backgroundOn = true;
    EXPECT_FALSE(scene(resting(), edits).videoFillsCanvas());
    edits.style.backgroundOn = false;
    edits.style.format = RecordingStyle::Format::square;
    EXPECT_FALSE(scene(resting(), edits).videoFillsCanvas()) << "bars above and below";
    edits.style.fillFrame = true;
    EXPECT_TRUE(scene(resting(), edits).videoFillsCanvas());
    // With fillFrame on, the camera follows the pointer even without a zoom.
    EXPECT_TRUE(scene(resting(), edits).camera().followsWhenNotZoomed);

    // Smoothing beyond 1 counts as 1, below 0 as none: compare the drawn paths.
    const CursorTrack zig = [] {
        // The x coordinate alternates between 0 and 40 every 0.1 s over 41 samples, so any
        // smoothing visibly changes the path.
        CursorTrack track;
        for (int i = 0; i <= 40; ++i)
            track.samples.push_back({ i / 10.0, (i % 2) * 40.0, 100 });
        return track;
    }();
    auto withSmoothing = [&](double smoothing) {
        RecordingEdits e;
        e.style.cursor.smoothing = smoothing;
        return scene(zig, e).cursorPath();
    };
    EXPECT_EQ(withSmoothing(5), withSmoothing(1));
    EXPECT_EQ(withSmoothing(-1), withSmoothing(0));
    EXPECT_NE(withSmoothing(1), withSmoothing(0));

    const auto capped = scene(resting(), {}, 30, RecordingScene::OutputCap { 1000, 100000 });
    EXPECT_EQ(capped.layout().canvasWidth, 1000);
    // Only the width binds here. The height follows the 16:9 source to 564, and a capped output
    // uses 4 blur samples.
    EXPECT_EQ(capped.layout().canvasHeight, 564);
    EXPECT_EQ(capped.blurSamples(), 4);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
