/*
 * Tests the Unicode helpers in zorv::text: counting graphemes and stepping over them by UTF-16
 * offset, case mapping, splitting and trimming on Unicode white space, and formatting dates from
 * pattern strings in a named time zone. Most inputs are UTF-8 byte escapes, while the boundary
 * test uses a UTF-16 string.
 */
#include "core/text/Text.h"

#include <gtest/gtest.h>

namespace zorv::text {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono;

TEST(Text, GraphemeCountCountsWhatTheUserSees)
{
    struct Row {
        const char* name;
        const char* text;
        std::size_t count;
    };
    const Row rows[] = {
        { "empty", "", 0 },
        { "ascii", "Hello", 5 },
        { "combining_accent", "e\xCC\x81", 1 },
        { "flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1 },
        { "family_zwj_sequence", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1 },
        { "crlf_is_one", "a\r\nb", 3 },
        { "cjk", "\xE6\x97\xA5\xE6\x9C\xAC", 2 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts are user-visible characters, not bytes or code points: CR followed by LF is one,
        // so a, CRLF, b gives 3.
        EXPECT_EQ(graphemeCount(row.text), row.count);
    }
}

TEST(Text, GraphemeBoundariesStepOverWholeClusters)
{
    // "a", "e" + combining acute, a family emoji joined by ZWJ (8 code units), "b".
    const std::u16string text = u"ae\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467b";
    struct Row {
        const char* name;
        std::size_t offset;
        std::size_t previous;
        std::size_t next;
    };
    // An offset inside a cluster goes to that cluster's edges, so 6 gives 3 and 11. An offset on a
    // boundary steps to the neighbouring cluster. Offsets past the end are clamped, so 40 acts
    // like 12.
    const Row rows[] = {
        { "start", 0, 0, 1 },
        { "before_accented_letter", 1, 0, 3 },
        { "inside_accented_letter", 2, 1, 3 },
        { "before_emoji", 3, 1, 11 },
        { "inside_emoji", 6, 3, 11 },
        { "after_emoji", 11, 3, 12 },
        { "end", 12, 11, 12 },
        { "past_end", 40, 11, 12 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(previousGraphemeBoundary(text, row.offset), row.previous);
        EXPECT_EQ(nextGraphemeBoundary(text, row.offset), row.next);
    }
    EXPECT_EQ(previousGraphemeBoundary(u"", 0), 0U);
    EXPECT_EQ(nextGraphemeBoundary(u"", 0), 0U);
}

TEST(Text, CaseMappingIsUnicodeAware)
{
    // The expected result has one letter more than the input has characters, so case mapping can
    // change the length of the text.
    EXPECT_EQ(uppercased("stra\xC3\x9F"
                         "e"),
        "STRASSE");
    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(lowercased("ABC def"), "abc def");
    EXPECT_EQ(uppercased(""), "");
}

TEST(Text, SplitsAtUnicodeWhitespace)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(splitOnWhitespace("  red   panda\tnear\nhere "), (Pieces { "red", "panda", "near", "here" }));
    // No-break space and the ideographic space are white space too.
    EXPECT_EQ(splitOnWhitespace("a\xC2\xA0"
                                "b\xE3\x80\x80"
                                "c"),
        (Pieces { "a", "b", "c" }));
    EXPECT_TRUE(splitOnWhitespace(" \t\n").empty());
    EXPECT_EQ(trimmedWhitespace("\xC2\xA0 hi there\n"), "hi there");
    EXPECT_EQ(trimmedWhitespace("   "), "");
}

TEST(Text, FormatsDatesWithUts35PatternsInPosixLocale)
{
    // sys_days plus hours, minutes and seconds gives a UTC time point, and the zone argument picks
    // the wall clock it is shown in.
    const Date date = sys_days { 2026y / March / 5 } + 14h + 7min + 9s;
    EXPECT_EQ(formatDate("yyyy-MM-dd", date, "UTC"), "2026-03-05");
    EXPECT_EQ(formatDate("HH.mm.ss", date, "UTC"), "14.07.09");
    EXPECT_EQ(formatDate("h:mm a, EEE d MMM", date, "UTC"), "2:07 PM, Thu 5 Mar");
    // Nine hours ahead of UTC, 14:07 reads as 23:07.
    EXPECT_EQ(formatDate("HH:mm", date, "Asia/Tokyo"), "23:07");
    // Quoted text in a pattern is copied literally.
    EXPECT_EQ(formatDate("'at' HH", date, "UTC"), "at 14");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv::text
