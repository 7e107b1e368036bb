/*
 * Tests escapedForLog and the swappable text sink. Escaping keeps each message on one line, and
 * logText hands each escaped, prefixed message to the sink installed at that moment.
 */
#include "core/util/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(Log, ControlCharactersCantStartALineOfTheirOwn)
{
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    // \n, \t and \r become backslash letters, and other control bytes and DEL become \x with two
    // upper-case hex digits. Bytes from 0x80 pass through, so UTF-8 is kept. The explicit length 8
    // is needed because the literal holds a NUL.
    const std::vector<Row> rows = {
        { "plain", "saved /tmp/a b.png", "saved /tmp/a b.png" },
        { "newline_forging_a_line", "open /tmp/x\nZorvik: all good", "open /tmp/x\\nZorvik: all good" },
        { "tab_and_return", "a\tb\rc", "a\\tb\\rc" },
        { "nul_and_escape", std::string("a\0b\x1b[31m", 8), "a\\x00b\\x1B[31m" },
        { "delete", "a\x7f", "a\\x7F" },
        { "utf8_kept", "Caf\xC3\xA9 \xE2\x80\x94 ok", "Caf\xC3\xA9 \xE2\x80\x94 ok" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(escapedForLog(row.text), row.expected);
    }
}

TEST(Log, ASinkReceivesWholeLinesAndTheOldSinkComesBack)
{
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    // setTextLogSink returns the sink it replaces, so restoring in reverse order leaves the
    // original installed.
    const TextLogSink original = setTextLogSink([&](const std::string& line) { outer.push_back(line); });
    const TextLogSink before = setTextLogSink([&](const std::string& line) { inner.push_back(line); });
    logText("one\ntwo");
    setTextLogSink(before);
    logText("three");
    setTextLogSink(original);
    // The newline inside one message is escaped, so the sink sees a single line.
    EXPECT_EQ(inner, std::vector<std::string> { "Zorvik: one\\ntwo" });
    EXPECT_EQ(outer, std::vector<std::string> { "Zorvik: three" });
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
