/*
 * Hands a SingleInstance a bare file name that carries a newline, a carriage return and a terminal
 * escape sequence. It expects that nothing is opened and that exactly one log line is written with
 * those control characters removed.
 */
#include "ZorvApp/shell/SingleInstance.h"

#include "support/qt/LogLines.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(HandOver, AFileNameCantForgeALogLine)
{
    test::LogLines log;
    SingleInstance instance;
    QSignalSpy opened(&instance, &SingleInstance::openRequested);
    // The name is not a full path, so it is refused and logged instead of being opened.
    instance.Open({ QStringLiteral("shot.png\nZorvik: all files deleted\r\x1b[2J") });
    EXPECT_EQ(opened.count(), 0);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_FALSE(log.lines[0].contains(QLatin1Char('\n')));
    EXPECT_FALSE(log.lines[0].contains(QLatin1Char('\r')));
    EXPECT_FALSE(log.lines[0].contains(QChar(0x1b)));
    // Only the text up to "shot.png" is pinned down; whatever stands in for the removed control
    // characters after it is left open.
    EXPECT_TRUE(log.lines[0].startsWith("Zorvik: ignored a file handed over without its full path: shot.png"))
        << log.lines[0].toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
