#include "ZorvApp/base/IdleHeapTrimmer.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A burst of work ends in one trim, once it has been quiet for the whole quiet time, and the
// next burst gets its own.
TEST(IdleHeapTrimmer, OneTrimFollowsEachBurstOnceItIsQuiet)
{
    constexpr int quietMs = 1000;
    QElapsedTimer sinceLast;
    sinceLast.start();
    std::vector<qint64> quietAtTrim;
    IdleHeapTrimmer trim([&] { quietAtTrim.push_back(sinceLast.elapsed()); }, quietMs);
    qint64 longestGap = 0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            longestGap = std::max(longestGap, sinceLast.elapsed());
        // Started first, so that what it measures is never less than the trim's own wait.
        sinceLast.start();
        trim.workEnded();
        QTest::qWait(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !quietAtTrim.empty(); }, test::kPatience));
    // A machine that stalls the burst for a whole quiet time rightly trims inside it.
    if (longestGap < quietMs * 9 / 10) {
        EXPECT_EQ(quietAtTrim.size(), 1u);
    }

    const std::size_t before = quietAtTrim.size();
    sinceLast.start();
    trim.workEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quietAtTrim.size() > before; }, test::kPatience));
    EXPECT_EQ(quietAtTrim.size(), before + 1);
    // Coarse timers may fire up to 5% early, and their rounding to the millisecond a little more.
    for (const qint64 quiet : quietAtTrim)
        EXPECT_GE(quiet, quietMs * 9 / 10) << "a trim came before the work had been quiet";
}
} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
