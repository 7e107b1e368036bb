/*
 * Checks how StitchPlan turns a scrolled capture into one tall image. segments and totalHeight
 * plan which rows of which frame to keep. heightLimit caps the output height for a given width.
 * revealedRows cuts the newly scrolled-in strip out of a frame, and compose stacks the first
 * frame, those strips and the footer of the last frame. framedView builds frames with a fixed
 * header and footer, so the stacked result can be compared row for row with one continuous page.
 */
#include "core/capture/StitchPlan.h"

#include "support/ScrollPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::colourPage;

// The rows trace one rule, with frame height H, footer F and offsets o1 to on. Frame 0 gives rows
// 0 up to H − F, frame i gives its o_i rows starting at H − F − o_i, and the last frame adds the
// footer at H − F. In offsets_and_footer, 1000 − 50 − 100 = 850 and 1000 − 50 − 80 = 870. The
// total is 1000 + 100 + 80 = 1180, because the footer only takes the place of the first frame's
// last 50 rows.
TEST(StitchPlan, SegmentsAndTotals)
{
    struct Row {
        const char* name;
        std::int64_t frameHeight;
        std::vector<std::int64_t> offsets;
        std::int64_t staticBottom;
        std::vector<StitchSegment> expected;
        std::int64_t total;
    };
    const std::vector<Row> rows = {
        { "first_frame_only", 1000, {}, 0, { { 0, 0, 1000 } }, 1000 },
        { "footer_without_offsets", 600, {}, 40, { { 0, 0, 560 }, { 0, 560, 40 } }, 600 },
        { "offsets_without_footer", 500, { 120, 7 }, 0, { { 0, 0, 500 }, { 1, 380, 120 }, { 2, 493, 7 } }, 627 },
        { "offsets_and_footer", 1000, { 100, 80 }, 50,
            { { 0, 0, 950 }, { 1, 850, 100 }, { 2, 870, 80 }, { 2, 950, 50 } }, 1180 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<StitchSegment> plan = StitchPlan::segments(row.frameHeight, row.offsets, row.staticBottom);
        EXPECT_EQ(plan, row.expected);
        EXPECT_EQ(StitchPlan::totalHeight(row.frameHeight, row.offsets), row.total);
        // Summing the counts checks that the segments together fill exactly totalHeight rows.
        std::int64_t sum = 0;
        for (const StitchSegment& segment : plan)
            sum += segment.count;
        EXPECT_EQ(sum, row.total);
    }
}

TEST(StitchPlan, HeightLimitKeepsTheBitmapWithinTheCanvasLimits)
{
    // A width of 0 or less gives 0. The other results match the smaller of 32768 and 2^30 / (4 ×
    // width), rounded down. At 100000 wide that is 2684.35, so 2684; at 16384 wide both are 16384;
    // at 800 or 3840 wide the 32768 cap applies.
    EXPECT_EQ(StitchPlan::heightLimit(0), 0);
    EXPECT_EQ(StitchPlan::heightLimit(-3), 0);
    EXPECT_EQ(StitchPlan::heightLimit(800), 32768);
    EXPECT_EQ(StitchPlan::heightLimit(3840), 32768);
    EXPECT_EQ(StitchPlan::heightLimit(16384), 16384);
    EXPECT_EQ(StitchPlan::heightLimit(100000), 2684);
    // Never more than 1 GiB of RGBA, whatever the width.
    for (std::int64_t width : { 1, 7, 1920, 8193, 65536, 1000000 })
        EXPECT_LE(StitchPlan::heightLimit(width) * width * 4, std::int64_t(1) << 30);
}

TEST(StitchPlan, RevealedRows)
{
    const RgbaImage frame = colourPage(6, 100);
    // With a 100-row frame, an offset of 30 and a footer of 10, the strip is the 30 rows just
    // above the footer, 100 − 10 − 30 = 60 up to 89.
    const auto strip = StitchPlan::revealedRows(frame, 30, 10);
    ASSERT_TRUE(strip);
    EXPECT_EQ(*strip, colourPage(6, 30, 60)); // rows 60 to 89
    EXPECT_EQ(StitchPlan::revealedRows(frame, 100, 0), frame);
    // A zero offset reveals nothing, and an offset of 91 with a 10-row footer would need 101 rows
    // of a 100-row frame. A negative footer or an empty frame is refused as well.
    EXPECT_FALSE(StitchPlan::revealedRows(frame, 0, 0));
    EXPECT_FALSE(StitchPlan::revealedRows(frame, 91, 10));
    EXPECT_FALSE(StitchPlan::revealedRows(frame, 5, -1));
    EXPECT_FALSE(StitchPlan::revealedRows(RgbaImage {}, 5, 0));
}

// Frames of a page with a fixed header and footer, as a scrolling region shows them.
RgbaImage framedView(int width, int height, int header, int footer, std::int64_t scroll)
{
    // The page is offset by the scroll, while the header and footer use fixed seeds, so every
    // frame carries the same bars whatever the scroll.
    RgbaImage frame = colourPage(width, height, 100000 + scroll); // the page under the header
    const RgbaImage head = colourPage(width, header, 900000);
    const RgbaImage foot = colourPage(width, footer, 950000);
    // The header overwrites the top rows and the footer the bottom rows in place, as a scrolling
    // region with fixed bars shows them.
    std::copy(head.pixels.begin(), head.pixels.end(), frame.pixels.begin());
    std::copy(
        foot.pixels.begin(), foot.pixels.end(), frame.pixels.end() - static_cast<std::ptrdiff_t>(foot.pixels.size()));
    return frame;
}

TEST(StitchPlan, ComposeStacksFirstFrameStripsAndFooter)
{
    const int width = 10, height = 120, header = 15, footer = 12;
    const std::vector<std::int64_t> scrolls = { 0, 40, 75, 130 };
    std::vector<RgbaImage> strips;
    // Each offset is the scroll change between consecutive frames: 40, 35 and 55, together 130.
    // With a 12-row footer, the frame at scroll 40 gives its rows 68 to 107, which are page rows
    // 108 to 147, right after the first frame's rows 0 to 107.
    for (std::size_t i = 1; i < scrolls.size(); ++i) {
        const std::int64_t offset = scrolls[i] - scrolls[i - 1];
        strips.push_back(
            *StitchPlan::revealedRows(framedView(width, height, header, footer, scrolls[i]), offset, footer));
    }
    const RgbaImage first = framedView(width, height, header, footer, 0);
    const RgbaImage last = framedView(width, height, header, footer, scrolls.back());
    const auto composed = StitchPlan::compose(first, strips, last, footer);
    ASSERT_TRUE(composed);
    ASSERT_EQ(composed->width, width);
    // The height is the frame height plus every offset, 120 + 130 = 250.
    ASSERT_EQ(composed->height, height + 130);

    // Header once, the page rows in order without a gap or a repeat, footer once.
    RgbaImage expected = colourPage(width, height + 130, 100000);
    const RgbaImage head = colourPage(width, header, 900000);
    const RgbaImage foot = colourPage(width, footer, 950000);
    std::copy(head.pixels.begin(), head.pixels.end(), expected.pixels.begin());
    std::copy(foot.pixels.begin(), foot.pixels.end(),
        expected.pixels.end() - static_cast<std::ptrdiff_t>(foot.pixels.size()));
    EXPECT_TRUE(*composed == expected);

    // Without strips and footer, the first frame itself.
    const auto alone = StitchPlan::compose(first, {}, first, 0);
    ASSERT_TRUE(alone);
    EXPECT_EQ(*alone, first);
}

TEST(StitchPlan, ComposeRefusesBeforeAllocating)
{
    const RgbaImage first = colourPage(8, 50);
    const RgbaImage strip = colourPage(8, 20);
    struct Row {
        const char* name;
        RgbaImage first;
        std::vector<RgbaImage> strips;
        RgbaImage last;
        std::int64_t staticBottom;
        std::optional<std::int64_t> maxHeight;
        bool made;
    };
    const std::vector<Row> rows = {
        { "fits", first, { strip, strip }, first, 5, std::nullopt, true },
        { "exactly_at_the_limit", first, { strip, strip }, first, 5, 90, true },
        { "one_row_over_the_limit", first, { strip, strip }, first, 5, 89, false },
        { "empty_first_frame", RgbaImage {}, {}, RgbaImage {}, 0, std::nullopt, false },
        { "strip_of_other_width", first, { strip, colourPage(9, 20) }, first, 0, std::nullopt, false },
        { "empty_strip", first, { RgbaImage {} }, first, 0, std::nullopt, false },
        { "last_frame_of_other_size", first, { strip }, colourPage(8, 49), 5, std::nullopt, false },
        { "negative_footer", first, { strip }, first, -1, std::nullopt, false },
        { "footer_as_tall_as_the_frame", first, { strip }, first, 50, std::nullopt, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto composed = StitchPlan::compose(row.first, row.strips, row.last, row.staticBottom, row.maxHeight);
        EXPECT_EQ(composed.hasValue(), row.made);
        // Every refusal must carry a non-empty reason.
        if (!composed) {
            EXPECT_FALSE(composed.error().reason.empty());
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
