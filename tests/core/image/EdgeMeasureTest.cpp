/*
 * Checks EdgeMeasure::extent, which is given a count, a start index, a tolerance and a callback
 * that returns the sample at an index. It returns the first and last index of the run around the
 * start in which each neighbouring pair differs by at most the tolerance in every channel. An
 * index outside 0..count−1 gives nullopt. The second test records the order in which the callback
 * is asked for samples.
 */
#include "core/image/EdgeMeasure.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Sample = EdgeMeasure::Sample;
using Extent = EdgeMeasure::Extent;

// Builds samples whose three channels are equal, so that one number describes each.
std::vector<Sample> greys(std::initializer_list<int> values)
{
    std::vector<Sample> out;
    for (int v : values)
        out.push_back({ v, v, v });
    return out;
}

TEST(EdgeMeasure, FindsTheRunOfSimilarNeighbours)
{
    std::vector<Sample> gradient;
    for (int v = 0; v <= 250; v += 10)
        gradient.push_back({ v, v, v });
    struct Row {
        const char* name;
        std::vector<Sample> samples;
        int index;
        int tolerance;
        std::optional<Extent> expected;
    };
    // The gradient row shows that neighbours are compared to each other, not to the start sample:
    // steps of 10 stay within tolerance although the ends differ by 250. A step of 18 joins the
    // run while a step of 19 ends it, so the limit is inclusive.
    const Row rows[] = {
        { "single_sample", greys({ 5 }), 0, 18, Extent { 0, 0 } },
        { "flat_line_is_one_run", greys({ 7, 7, 7, 7, 7 }), 2, 0, Extent { 0, 4 } },
        { "step_of_18_joins_19_ends", greys({ 0, 18, 36, 55, 60 }), 1, 18, Extent { 0, 2 } },
        { "step_of_19_below_ends", greys({ 0, 19, 37, 55 }), 2, 18, Extent { 1, 3 } },
        { "smooth_gradient_is_one_run_however_far_its_ends", gradient, 12, 18, Extent { 0, 25 } },
        { "edge_on_both_sides", greys({ 0, 0, 100, 101, 99, 200, 200 }), 3, 18, Extent { 2, 4 } },
        { "one_channel_is_enough_to_end", { { 10, 10, 10 }, { 10, 10, 10 }, { 10, 40, 10 }, { 10, 40, 10 } }, 0, 18,
            Extent { 0, 1 } },
        { "start_at_first_sample", greys({ 5, 5, 90 }), 0, 18, Extent { 0, 1 } },
        { "start_at_last_sample", greys({ 90, 5, 5 }), 2, 18, Extent { 1, 2 } },
        { "negative_tolerance_is_just_the_index", greys({ 1, 1, 1, 1 }), 2, -1, Extent { 2, 2 } },
        { "index_equal_to_count", greys({ 1, 1 }), 2, 18, std::nullopt },
        { "negative_index", greys({ 1, 1 }), -1, 18, std::nullopt },
        { "empty_line", {}, 0, 18, std::nullopt },
        { "extreme_channels_do_not_overflow", { { INT_MIN, 0, 0 }, { INT_MAX, 0, 0 }, { INT_MAX, 0, 0 } }, 2, INT_MAX,
            Extent { 1, 2 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int count = static_cast<int>(row.samples.size());
        // The callback also checks that extent never asks for an index outside the line.
        const auto extent = EdgeMeasure::extent(count, row.index, row.tolerance, [&](int i) {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, count);
            return row.samples.at(static_cast<std::size_t>(i));
        });
        EXPECT_EQ(extent, row.expected);
    }
}

// Each neighbour comparison fetches the lower index, then the higher. For index 2 of 5, the pairs
// (1,2) and (0,1) are fetched going down, then (2,3) and (3,4) going up. A single sample asks for
// nothing.
TEST(EdgeMeasure, AsksForSamplesDownwardsFirstThenUpwards)
{
    struct Row {
        const char* name;
        int count, index;
        std::vector<int> asked;
    };
    const Row rows[] = {
        { "single_sample_asks_nothing", 1, 0, {} },
        { "middle_of_five", 5, 2, { 1, 2, 0, 1, 2, 3, 3, 4 } },
        { "first_of_three", 3, 0, { 0, 1, 1, 2 } },
        { "last_of_three", 3, 2, { 1, 2, 0, 1 } },
        { "outside_asks_nothing", 3, 3, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> asked;
        // Tolerance 0 with identical samples lets the run reach both ends, so every pair is
        // visited.
        EdgeMeasure::extent(row.count, row.index, 0, [&](int i) {
            asked.push_back(i);
            return Sample { 1, 2, 3 };
        });
        EXPECT_EQ(asked, row.asked);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
