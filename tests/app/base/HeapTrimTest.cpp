#include "ZorvApp/base/HeapTrim.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A burst of work ends in one trim, once it has been quiet for the whole quiet time, and the
// next burst gets its own.
TEST(HeapTrim, OneTrimFollowsEachBurstOnceItIsQuiet)
{
    constexpr int quietMs = 1000;
    int trims = 0;
    HeapTrim trim([&] { ++trims; }, quietMs);
    QElapsedTimer sinceLast;
    for (int i = 0; i < 5; ++i) {
        trim.workEnded();
        sinceLast.start();
        QTest::qWait(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return trims > 0; }, 5000));
    // Coarse timers may fire up to 5% early.
    EXPECT_GE(sinceLast.elapsed(), quietMs * 95 / 100) << "not before the burst has been quiet";
    EXPECT_EQ(trims, 1);

    trim.workEnded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trims > 1; }, 5000));
    EXPECT_EQ(trims, 2);
}
} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
