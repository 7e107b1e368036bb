/*
 * Tests the compositor that pulls pictures from a FrameSource, pairs them with a list of output
 * times and draws them through a shared RecordingRenderer on several workers. NumberedFrames makes
 * solid pictures whose red channel is their index, so reading one pixel shows which picture
 * reached each output frame. takeAll drains next() until it reports the end or an error, and
 * checks that after an error next() succeeds with an empty value. The tests cover repeated frames,
 * click rings forcing redraws, parallel against one-by-one drawing, failure reasons, cancelling,
 * and destroying the compositor midway.
 */
#include "ZorvApp/recordingeditor/RecordingCompositor.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The pictures and the renderer's output share this size, so pixel (80, 45) sits near the middle
// of every frame.
constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Pictures whose red channel tells their number, at `fps`; optionally failing after `good`.
class NumberedFrames : public FrameSource {
public:
    // With `good` set, pictures 0 to good-1 come out and the call that reaches `good` records a
    // failure instead.
    NumberedFrames(int count, double fps, std::optional<int> good = std::nullopt)
        : count_(count)
        , fps_(fps)
        , good_(good)
    {
    }
    std::optional<SourceFrame> next() override
    {
        // The failure check runs before the count check, so a damaged source fails even when it
        // still has pictures left.
        if (good_ && index_ >= *good_) {
            failure_ = RecordingError::writeFailed("the picture is damaged");
            return std::nullopt;
        }
        if (index_ >= count_)
            return std::nullopt;
        QImage image(kWidth, kHeight, QImage::Format_RGBX8888);
        // The red channel wraps after 256 pictures; green and blue stay at 40 so only red carries
        // the number.
        image.fill(QColor(index_ % 256, 40, 40));
        // The old index gives the timestamp before it steps on: at 30 fps, picture 3 is stamped
        // 0.1 s.
        return SourceFrame { image, index_++ / fps_ };
    }
    std::optional<RecordingError> failure() const override { return failure_; }

private:
    int count_;
    double fps_;
    std::optional<int> good_;
    int index_ = 0;
    std::optional<RecordingError> failure_;
};

// Evenly spaced output times; for example, grid(3, 60, -0.1) gives -0.1, about -0.0833 and about
// -0.0667.
std::vector<double> grid(int count, double fps, double start = 0)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(start + i / fps);
    return times;
}

// A renderer with one white 8x8 pointer shape and the test picture size; only the track and edits
// vary between tests.
std::shared_ptr<const RecordingRenderer> renderer(const CursorTrack& track, const RecordingEdits& edits = {})
{
    QImage arrow(8, 8, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::white);
    return std::make_shared<const RecordingRenderer>(
        track, std::vector<QImage> { arrow }, edits, QSize(kWidth, kHeight), 30, std::nullopt, std::vector<double> {});
}

struct Taken {
    std::vector<RecordingCompositor::Frame> frames;
    std::optional<RecordingError> error;
};

// next() is falsy on error; otherwise its value is an optional frame, and an empty one marks the
// end.
Taken takeAll(RecordingCompositor& compositor)
{
    Taken out;
    for (;;) {
        auto next = compositor.next();
        if (!next) {
            out.error = next.error();
            // After an error the compositor must settle into a plain end rather than report the
            // error again.
            EXPECT_FALSE(compositor.next().value()) << "nothing follows an error";
            return out;
        }
        if (!next.value())
            return out;
        out.frames.push_back(*next.value());
    }
}

// Ten pictures at 30 fps and twenty times at 60 fps: frame i shows picture i / 2, so odd frames
// repeat their predecessor and share its cacheKey, and only ten are drawn.
TEST(RecordingCompositor, RepeatsUnchangedFramesWithoutDrawingThem)
{
    // 30 pictures a second shown at 60 frames a second: every second frame repeats.
    RecordingCompositor compositor(renderer(CursorTrack {}), std::make_unique<NumberedFrames>(10, 30), grid(20, 60), 3);
    const Taken taken = takeAll(compositor);
    ASSERT_FALSE(taken.error);
    ASSERT_EQ(taken.frames.size(), 20u);
    for (std::size_t i = 0; i < taken.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& frame = taken.frames[i];
        EXPECT_DOUBLE_EQ(frame.time, i / 60.0);
        EXPECT_EQ(frame.repeated, i % 2 == 1);
        EXPECT_EQ(qRed(frame.image.pixel(80, 45)), static_cast<int>(i / 2));
        if (frame.repeated) {
            EXPECT_EQ(frame.image.cacheKey(), taken.frames[i - 1].image.cacheKey()) << "the very same picture";
        }
    }
    EXPECT_EQ(compositor.framesDrawn(), 10);
    EXPECT_EQ(compositor.framesRepeated(), 10);
}

TEST(RecordingCompositor, TimesBeforeTheFirstPictureShowItAndRingsAlwaysDraw)
{
    CursorTrack track;
    track.samples = { { 0, 50, 50 }, { 10, 50, 50 } };
    track.shapes = { { 8, 8, 0, 0 } };
    track.clicks = { { 0.2, 50, 50 } };
    // Times run from -0.1 s to about 0.383 s, so the first six come before picture 0 at 0 s.
    RecordingCompositor compositor(renderer(track), std::make_unique<NumberedFrames>(30, 30), grid(30, 60, -0.1), 2);
    const Taken taken = takeAll(compositor);
    ASSERT_FALSE(taken.error);
    ASSERT_EQ(taken.frames.size(), 30u);
    // Pixel (150, 80) is near a corner away from the pointer at (50, 50), so its red shows the
    // picture number, which here is 0.
    EXPECT_EQ(qRed(taken.frames[0].image.pixel(150, 80)), 0);
    for (const auto& frame : taken.frames) {
        SCOPED_TRACE(frame.time);
        // The slack lets frame 18, at -0.1 + 18/60, count as 0.2 s even if it rounds slightly
        // below; from then until 0.6 s the click ring is on screen.
        if (frame.time >= 0.2 - 1e-9 && frame.time < 0.6) {
            EXPECT_FALSE(frame.repeated) << "a ring is on screen";
        }
    }
    // Before the first picture the frames repeat it; so do the still stretches.
    EXPECT_TRUE(taken.frames[1].repeated);
}

// Four workers must give exactly what rendering each picture in order gives, even with motion
// blur, a padded background and a zoom, which make frames depend on their time.
TEST(RecordingCompositor, ParallelDrawingMatchesDrawingOneByOne)
{
    CursorTrack track;
    track.samples = { { 0, 10, 20 }, { 1, 150, 80 } };
    track.shapes = { { 8, 8, 0, 0 } };
    track.clicks = { { 0.3, 60, 40 } };
    RecordingEdits edits;
    edits.style.motionBlur = 1;
    edits.style.backgroundOn = true;
    edits.style.background.padding = 12;
    edits.zooms = { ZoomSegment { Uuid::generate(), 0.1, 0.9, 2, std::nullopt, std::nullopt } };
    const auto r = renderer(track, edits);
    const std::vector<double> times = grid(30, 30);
    RecordingCompositor compositor(r, std::make_unique<NumberedFrames>(30, 30), times, 4);
    const Taken taken = takeAll(compositor);
    ASSERT_FALSE(taken.error);
    ASSERT_EQ(taken.frames.size(), times.size());
    NumberedFrames reference(30, 30);
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh source replays the same pictures, converted to RGB32 before rendering as the
        // reference for each output time.
        const QImage source = reference.next()->image.convertToFormat(QImage::Format_RGB32);
        const auto expected = r->render(source, times[i]);
        ASSERT_TRUE(expected);
        EXPECT_EQ(taken.frames[i].image, *expected);
    }
}

// Each row names a source and renderer, the error kind and text expected, and how many frames may
// come out before the error.
TEST(RecordingCompositor, FailuresEndTheFramesWithTheirReason)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<FrameSource>()> source;
        std::shared_ptr<const RecordingRenderer> renderer;
        RecordingError::Kind kind;
        const char* text;
        std::size_t atMost;
    };
    // A padding of 1000 with a track scale of 1000 makes the output size too large, so the very
    // first frame, at 0.00 s, cannot be drawn.
    RecordingEdits huge;
    huge.style.backgroundOn = true;
    huge.style.background.padding = 1000;
    CursorTrack dense;
    dense.scale = 1000;
    const Row rows[] = {
        { "no_pictures", [] { return std::make_unique<NumberedFrames>(0, 30); }, renderer({}),
            RecordingError::Kind::noFrames, "Nothing was recorded", 0 },
        { "damaged_picture", [] { return std::make_unique<NumberedFrames>(30, 30, 5); }, renderer({}),
            RecordingError::Kind::writeFailed, "Couldn't write the video: the picture is damaged", 4 },
        { "frame_that_cannot_be_drawn", [] { return std::make_unique<NumberedFrames>(30, 30); }, renderer(dense, huge),
            RecordingError::Kind::writeFailed,
            "Couldn't write the video: the frame at 0.00 s couldn't be drawn: the output size is too large", 0 },
    };
    // In the damaged row the source fails at picture 5, yet at most 4 frames may arrive; pictures
    // may be read ahead of what is handed out.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCompositor compositor(row.renderer, row.source(), grid(30, 30), 2);
        const Taken taken = takeAll(compositor);
        ASSERT_TRUE(taken.error);
        EXPECT_EQ(taken.error->kind, row.kind);
        EXPECT_EQ(taken.error->description(), row.text);
        EXPECT_LE(taken.frames.size(), row.atMost);
        // Never a picture from beyond the damage.
        for (const auto& frame : taken.frames)
            EXPECT_LT(qRed(frame.image.pixel(80, 45)), 5);
    }
}

TEST(RecordingCompositor, CancellingStopsTheFrames)
{
    std::atomic<bool> cancel = false;
    // 3000 pictures give the workers plenty to run ahead on, so a late cancel is visible.
    RecordingCompositor compositor(
        renderer(CursorTrack {}), std::make_unique<NumberedFrames>(3000, 30), grid(3000, 30), 2, &cancel);
    ASSERT_TRUE(compositor.next());
    ASSERT_TRUE(compositor.next());
    cancel = true;
    const auto next = compositor.next();
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind, RecordingError::Kind::cancelled);
    // Fewer than 100 of 3000 drawn shows the workers stop soon after the flag is set rather than
    // finishing the run.
    EXPECT_LT(compositor.framesDrawn(), 100);
}

TEST(RecordingCompositor, StopsWhenDroppedHalfway)
{
    // Nearly all 3000 frames are still pending when the compositor is destroyed; the test passes
    // only if destruction returns.
    auto compositor = std::make_unique<RecordingCompositor>(
        renderer(CursorTrack {}), std::make_unique<NumberedFrames>(3000, 30), grid(3000, 30), 3);
    ASSERT_TRUE(compositor->next());
    compositor.reset();
    SUCCEED();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
