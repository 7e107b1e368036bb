/*
 * Checks the parsing helpers of WindowAnswer. wmClass splits an 8-bit property into instance and
 * class names, words reads 32-bit values, and outerRect widens a geometry by its border.
 */
#include "platform/x11/XcbWindowReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a property reply with a chosen format, chosen bytes, and ok set to false for a failed
// reply.
WindowAnswer propertyAnswer(int format, std::string value, bool ok = true)
{
    WindowAnswer answer;
    answer.ok = ok;
    answer.type = 31; // STRING; any set type
    answer.format = format;
    answer.value = std::move(value);
    return answer;
}

TEST(XcbWindowAnswer, SplitsWmClassIntoInstanceAndClass)
{
    using namespace std::string_literals;
    struct Row {
        const char* name;
        WindowAnswer answer;
        std::string instance;
        std::string className;
    };
    // The first NUL-separated name is the instance and the second is the class. A closing NUL is
    // optional, names past the second are ignored, and any format other than 8 or a failed reply
    // gives two empty names.
    const std::vector<Row> rows = {
        { "both_names", propertyAnswer(8, "gnome-terminal-server\0Gnome-terminal\0"s), "gnome-terminal-server",
            "Gnome-terminal" },
        { "no_closing_nul", propertyAnswer(8, "xterm\0XTerm"s), "xterm", "XTerm" },
        { "instance_only", propertyAnswer(8, "lonely"), "lonely", "" },
        { "empty_instance", propertyAnswer(8, "\0Class\0"s), "", "Class" },
        { "more_than_two_names", propertyAnswer(8, "a\0b\0c\0"s), "a", "b" },
        { "unset", propertyAnswer(0, ""), "", "" },
        { "not_text", propertyAnswer(32, "abcdefgh"), "", "" },
        { "window_gone", propertyAnswer(8, "a\0b\0"s, false), "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WmClass names = row.answer.wmClass();
        EXPECT_EQ(names.instance, row.instance);
        EXPECT_EQ(names.className, row.className);
    }
}

TEST(XcbWindowAnswer, ReadsWholeWordsOfThirtyTwoBitPropertiesOnly)
{
    using namespace std::string_literals;
    // The bytes 02 01 give 258 = 2 + 1*256, so the least significant byte comes first.
    EXPECT_EQ(propertyAnswer(32, "\x01\0\0\0\x02\x01\0\0"s).words(), (std::vector<std::uint32_t> { 1, 258 }));
    // Five bytes hold one whole word; the leftover byte is dropped.
    EXPECT_EQ(propertyAnswer(32, "\x01\0\0\0\x02"s).words(), (std::vector<std::uint32_t> { 1 })) << "a torn word";
    EXPECT_TRUE(propertyAnswer(8, "abcd").words().empty());
    EXPECT_TRUE(propertyAnswer(32, "abcd", false).words().empty());

    WindowAnswer geometry;
    geometry.rect = { 10, 20, 100, 50 };
    geometry.border = 2;
    // The border is added on both sides, 100 + 2*2 = 104 and 50 + 2*2 = 54, and the origin stays
    // put.
    EXPECT_EQ(geometry.outerRect(), (PixelRect { 10, 20, 104, 54 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
