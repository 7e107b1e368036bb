#include "core/recording/SmoothedPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Samples of a pointer moving right at `speed` pixels per second from t0 to t1.
CursorTrack straightLine(double t0, double t1, double speed)
{
    CursorTrack track;
    track.samples = { { t0, 0, 100 }, { t1, (t1 - t0) * speed, 100 } };
    return track;
}

// A zigzag, so the blur visibly changes it.
CursorTrack zigzag(double seconds)
{
    CursorTrack track;
    for (int i = 0; i <= static_cast<int>(seconds * 10); ++i)
        track.samples.push_back({ i / 10.0, (i % 2) * 40.0, i * 3.0 });
    return track;
}

TEST(SmoothedPath, NumberOfPositions)
{
    struct Row {
        const char* name;
        CursorTrack track;
        double sigma;
        std::size_t expected;
        double start;
    };
    CursorTrack single;
    single.samples = { { 2, 5, 6 } };
    const Row rows[] = {
        { "empty_track", {}, 0.25, 0, 0 },
        { "single_sample", single, 0.25, 1, 2 },
        { "exactly_one_second", straightLine(0, 1, 60), 0, 61, 0 },
        { "a_little_over_one_second", straightLine(0, 1.001, 60), 0, 62, 0 },
        { "starts_at_the_first_sample", straightLine(3, 4, 60), 0, 61, 3 },
        { "one_frame", straightLine(0, 1.0 / 60, 60), 0.25, 2, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SmoothedPath path(row.track, row.sigma, true);
        EXPECT_EQ(path.xs.size(), row.expected);
        EXPECT_EQ(path.ys.size(), row.expected);
        EXPECT_EQ(path.start, row.start);
    }
}

TEST(SmoothedPath, EmptyPathHasNoPosition)
{
    const SmoothedPath path(CursorTrack {}, 0.25, true);
    EXPECT_FALSE(path.position(0).has_value());
    EXPECT_FALSE(path.position(10).has_value());
}

TEST(SmoothedPath, SinglePositionAnswersEverywhere)
{
    CursorTrack single;
    single.samples = { { 2, 5, 6 } };
    const SmoothedPath path(single, 0.25, true);
    for (double t : { -5.0, 2.0, 100.0 }) {
        SCOPED_TRACE(t);
        EXPECT_EQ(path.position(t), (CursorTrack::Position { 5, 6 }));
    }
}

TEST(SmoothedPath, BlurThreshold)
{
    const CursorTrack track = zigzag(2);
    const SmoothedPath raw(track, 0, false);
    struct Row {
        const char* name;
        double sigma;
        bool blurred;
    };
    const Row rows[] = {
        { "zero", 0, false },
        { "negative", -1, false },
        { "at_threshold", 0.001, false },
        { "just_above_threshold", 0.0011, true },
        { "style_maximum", 0.25, true },
        { "not_a_number", std::nan(""), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SmoothedPath path(track, row.sigma, false);
        EXPECT_EQ(path != raw, row.blurred);
    }
    // Two positions are never blurred, whatever sigma says.
    const CursorTrack shortTrack = straightLine(0, 1.0 / 60, 600);
    EXPECT_EQ(SmoothedPath(shortTrack, 0.25, true), SmoothedPath(shortTrack, 0, false));
}

TEST(SmoothedPath, BlurKeepsAStraightLineAwayFromItsEnds)
{
    const CursorTrack track = straightLine(0, 4, 120);
    const SmoothedPath raw(track, 0, false);
    const SmoothedPath blurred(track, 0.25, false);
    const std::size_t r = 45; // ceil(0.25 × 3 × 60)
    const std::size_t n = raw.xs.size();
    for (std::size_t k = r; k + r < n; ++k)
        ASSERT_NEAR(blurred.xs[k], raw.xs[k], 1e-9) << k;
    // Within r of either end the repeated end position pulls the path.
    EXPECT_GT(blurred.xs[r - 1], raw.xs[r - 1]);
    EXPECT_GT(blurred.xs[0], raw.xs[0]);
    EXPECT_LT(blurred.xs[n - 1], raw.xs[n - 1]);
    EXPECT_NEAR(blurred.xs[n - r - 1], raw.xs[n - r - 1], 1e-9);
    EXPECT_LT(blurred.xs[n - r], raw.xs[n - r]);
}

TEST(SmoothedPath, ClicksPinThePathToTheRealPointer)
{
    CursorTrack track = zigzag(3);
    track.clicks = { { 1.5, 0, 0 } }; // exactly on position 90
    const SmoothedPath raw(track, 0, false);
    const SmoothedPath pinned(track, 0.25, true);
    const SmoothedPath unpinned(track, 0.25, false);
    EXPECT_NE(unpinned.xs[90], raw.xs[90]);
    EXPECT_DOUBLE_EQ(pinned.xs[90], raw.xs[90]);
    EXPECT_DOUBLE_EQ(pinned.ys[90], raw.ys[90]);
    // Outside the 15-position window the blurred value stays.
    EXPECT_EQ(pinned.xs[70], unpinned.xs[70]);
    EXPECT_EQ(pinned.xs[110], unpinned.xs[110]);
    // Partway: between the blurred and the raw value.
    const double partway = pinned.xs[96];
    EXPECT_GT(std::abs(partway - unpinned.xs[96]), 0);
    EXPECT_LT(std::abs(partway - raw.xs[96]), std::abs(unpinned.xs[96] - raw.xs[96]));
}

TEST(SmoothedPath, PinningWindowIsCentredOnTheRoundedPosition)
{
    CursorTrack track = zigzag(3);
    track.clicks = { { 90.6 / 60, 0, 0 } }; // rounds to position 91: the window is 76…106
    const SmoothedPath pinned(track, 0.25, true);
    const SmoothedPath unpinned(track, 0.25, false);
    EXPECT_EQ(pinned.xs[75], unpinned.xs[75]);
    EXPECT_NE(pinned.xs[76], unpinned.xs[76]);
    EXPECT_NE(pinned.xs[106], unpinned.xs[106]);
    EXPECT_EQ(pinned.xs[107], unpinned.xs[107]);
}

TEST(SmoothedPath, ClicksFarFromThePathChangeNothing)
{
    CursorTrack track = zigzag(3);
    const SmoothedPath unpinned(track, 0.25, false);
    track.clicks = { { 5, 0, 0 }, { 1e300, 0, 0 }, { -1e300, 0, 0 } };
    const SmoothedPath pinned(track, 0.25, true);
    // The click 2 s after the end and the absurd one after it leave the path; the one far
    // before the start only touches position 0, with a weight that rounds to nothing.
    EXPECT_EQ(pinned.xs, unpinned.xs);
    EXPECT_EQ(pinned.ys, unpinned.ys);
}

TEST(SmoothedPath, PositionBlendsNeighbours)
{
    const SmoothedPath path(straightLine(1, 2, 60), 0, false);
    struct Row {
        const char* name;
        double t;
        double x;
    };
    const Row rows[] = {
        { "halfway_between_positions", 1 + 0.5 / 60, 0.5 },
        { "on_a_position", 1 + 10.0 / 60, 10 },
        { "before_start", 0, 0 },
        { "after_the_end", 9, 60 },
        { "not_a_number_gives_the_first", std::nan(""), 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = path.position(row.t);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x, row.x, 1e-9);
        EXPECT_EQ(p->y, 100);
    }
}

TEST(SmoothedPath, AbsurdTimesAndSigmasStayBounded)
{
    // A corrupt file can carry any finite time; the path must not try to hold 10^300 positions.
    CursorTrack track;
    track.samples = { { 0, 0, 0 }, { 1e300, 100, 100 } };
    const SmoothedPath path(track, 0, false);
    EXPECT_EQ(path.xs.size(), static_cast<std::size_t>(SmoothedPath::maxSpan * SmoothedPath::rate) + 1);
    ASSERT_TRUE(path.position(1e301).has_value());

    CursorTrack backwards;
    backwards.samples = { { 10, 1, 1 }, { -1e300, 2, 2 } };
    EXPECT_EQ(SmoothedPath(backwards, 0.25, true).xs.size(), 1u);

    // An enormous sigma is limited instead of asking for an astronomically wide kernel.
    const SmoothedPath wide(zigzag(2), 1e300, true);
    EXPECT_EQ(wide.xs.size(), 121u);
    for (double x : wide.xs)
        EXPECT_TRUE(std::isfinite(x));
    const SmoothedPath infinite(zigzag(2), std::numeric_limits<double>::infinity(), true);
    EXPECT_EQ(infinite, wide);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
