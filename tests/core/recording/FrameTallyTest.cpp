/*
 * Tests FrameTally's percent of frames dropped and its lostMuch flag, which turns on only above a
 * quarter dropped.
 */
#include "core/recording/FrameTally.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(FrameTally, MoreThanAQuarterDroppedIsMuchLost)
{
    struct Row {
        const char* name;
        FrameTally tally;
        bool lostMuch;
        int percent;
    };
    // Each tally is frames kept, then frames dropped. So 21 of 51 is 41 percent, 26 of 100 passes
    // a quarter while 25 of 100 does not, and an empty tally reports 0 and nothing lost.
    const Row rows[] = {
        { "nothing_dropped", { 300, 0 }, false, 0 },
        { "a_few_dropped", { 297, 3 }, false, 1 },
        { "exactly_a_quarter", { 75, 25 }, false, 25 },
        { "just_over_a_quarter", { 74, 26 }, true, 26 },
        { "a_busy_machine", { 30, 21 }, true, 41 },
        { "one_frame_kept", { 1, 108 }, true, 99 },
        { "nothing_kept", { 0, 40 }, true, 100 },
        { "nothing_captured", { 0, 0 }, false, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.tally.lostMuch(), row.lostMuch);
        EXPECT_EQ(row.tally.droppedPercent(), row.percent);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
