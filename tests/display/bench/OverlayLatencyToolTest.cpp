#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A peer whose overlay never comes (here a command that shows nothing and keeps running) is
// timed as missing and ended, so the measuring tool ends rather than waiting on the command for
// good. The deadline is generous: the tool gives up after seconds.
TEST(OverlayLatencyTool, EndsWhenTheOverlayNeverComes)
{
#ifndef ZORV_OVERLAY_LATENCY
    GTEST_SKIP() << "built without the benchmarks";
#else
    QProcess tool;
    tool.start(QStringLiteral(ZORV_OVERLAY_LATENCY),
        { QStringLiteral("1"), QStringLiteral("--run"), QStringLiteral("sleep"), QStringLiteral("600") });
    ASSERT_TRUE(tool.waitForStarted(test::kPatience));
    const bool ended = tool.waitForFinished(test::kPatience);
    if (!ended) {
        tool.kill();
        tool.waitForFinished(test::kPatience);
    }
    ASSERT_TRUE(ended) << "the tool waited on the command for good";
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("1\t-1.0\t-1.0")) << "a missing overlay is timed as -1";
#endif
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
