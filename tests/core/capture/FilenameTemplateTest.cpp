/*
 * Checks FilenameTemplate. render expands brace-enclosed date patterns for a given instant and
 * time-zone name, and turns '/', ':' and '\' into '-' whether they come from literal text or from
 * a pattern's output. sanitize does only that replacement. uniqueFilename asks a caller's
 * predicate, in order, whether each candidate name is taken and returns the first free one, or
 * nothing once maxCopyNumber candidates were all taken. Each check is a row table run under
 * SCOPED_TRACE.
 */
#include "core/capture/FilenameTemplate.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <set>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A string that fails to parse records a non-fatal failure and falls back to a default Date, so
// the remaining rows still run.
Date at(const char* iso)
{
    const auto date = json::parseISO8601(iso);
    EXPECT_TRUE(date.has_value()) << iso;
    return date.value_or(Date {});
}

TEST(FilenameTemplate, RendersTemplates)
{
    // 31 January 2025, 09:15:00 in Berlin.
    const Date date = at("2025-01-31T08:15:00Z");
    // Zones are IANA names; the one instant 08:15 UTC shows as 09:15 here.
    const std::string berlin = "Europe/Berlin";
    struct Row {
        const char* name;
        std::string templateText;
        std::string expected;
    };
    // Rows pin the brace rules. A pattern runs from a '{' to the next '}'. An unclosed '{' stays
    // literal, and '}' without '{' stays literal. "{}" vanishes. "{a{b}" formats "a{b" as one
    // pattern. Unknown pattern letters render as nothing. A brace followed by a combining mark is
    // not a brace. Invalid UTF-8 and NUL bytes pass through unchanged.
    const Row rows[] = {
        { "default_template", std::string(FilenameTemplate::defaultTemplate), "Screenshot 2025-01-31 at 09.15.00" },
        { "no_braces", "Plain name", "Plain name" },
        { "no_braces_with_separators", "a/b:c\\d", "a-b-c-d" },
        { "empty", "", "" },
        { "unclosed_brace_at_end_stays", "Shot {yyyy", "Shot {yyyy" },
        { "lone_opening_brace", "{", "{" },
        { "closing_brace_without_opening", "a}b", "a}b" },
        { "empty_braces", "x{}y", "xy" },
        { "braces_do_not_nest", "{a{b}", "AM{AM" },
        { "separators_from_text_and_pattern", "Capture: {HH:mm}/{ss}", "Capture- 09-15-00" },
        { "quoted_backslash_from_pattern", "{'a\\b'}", "a-b" },
        { "adjacent_patterns", "{yyyy}{MM}{dd}", "20250131" },
        { "quoted_literal_in_pattern", "{'at' HH}", "at 09" },
        { "english_month_abbreviation", "{MMM}", "Jan" },
        { "english_weekday", "{EEEE}", "Friday" },
        { "twelve_hour_clock", "{h.mm a}", "9.15 AM" },
        { "text_after_last_pattern", "{yyyy} end", "2025 end" },
        { "unicode_text_kept", "Bild \xE2\x9C\x93 {yyyy}", "Bild \xE2\x9C\x93 2025" },
        { "unknown_pattern_letter_gives_empty", "a{jjj}b", "ab" },
        // A brace followed by a combining mark is another character, not a brace.
        { "brace_with_combining_mark_is_not_a_brace", "{\xCC\x81yyyy}", "{\xCC\x81yyyy}" },
        { "closing_brace_with_combining_mark", "{yyyy}\xCC\x81", "{yyyy}\xCC\x81" },
        { "invalid_utf8_passes_through", "\xFF{yyyy}\xFE",
            "\xFF"
            "2025\xFE" },
        { "nul_byte_kept", std::string("a\0b", 3), std::string("a\0b", 3) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FilenameTemplate::render(row.templateText, date, berlin), row.expected);
    }
}

TEST(FilenameTemplate, UsesTheGivenTimeZone)
{
    struct Row {
        const char* name;
        const char* date;
        const char* zone;
        const char* expected;
    };
    const Row rows[] = {
        { "utc", "2025-01-31T08:15:00Z", "UTC", "Screenshot 2025-01-31 at 08.15.00" },
        { "berlin_winter", "2025-01-31T08:15:00Z", "Europe/Berlin", "Screenshot 2025-01-31 at 09.15.00" },
        { "berlin_summer_time", "2025-07-31T08:15:00Z", "Europe/Berlin", "Screenshot 2025-07-31 at 10.15.00" },
        { "new_york_previous_evening", "2025-02-01T02:30:00Z", "America/New_York",
            "Screenshot 2025-01-31 at 21.30.00" },
        { "tokyo_next_day", "2025-01-31T23:30:05Z", "Asia/Tokyo", "Screenshot 2025-02-01 at 08.30.05" },
        { "half_hour_zone", "2025-01-31T08:15:00Z", "Asia/Kolkata", "Screenshot 2025-01-31 at 13.45.00" },
        { "new_year_in_berlin", "2024-12-31T23:00:00Z", "Europe/Berlin", "Screenshot 2025-01-01 at 00.00.00" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FilenameTemplate::render(FilenameTemplate::defaultTemplate, at(row.date), std::string(row.zone)),
            row.expected);
    }
}

TEST(FilenameTemplate, NamesStayEnglishWhateverTheDefaultLocale)
{
    // The process-wide ICU default is saved so it can be put back for later tests.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // German is set as the default to show that day and month names do not follow it.
    icu::Locale::setDefault(icu::Locale::getGermany(), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::string rendered
        = FilenameTemplate::render("{EEEE, d. MMMM yyyy}", at("2025-03-03T12:00:00Z"), std::string("UTC"));
    // The default is restored before the check, so a failing expectation does not leave German in
    // place for other tests.
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(rendered, "Monday, 3. March 2025");
}

// Only the three ASCII separators change, each byte on its own. Runs stay as long as they were,
// leading dots and spaces stay, and the fullwidth solidus U+FF0F, a different multibyte character,
// is kept.
TEST(FilenameTemplate, SanitizeReplacesOnlyTheThreeSeparators)
{
    struct Row {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Row rows[] = {
        { "each_separator", "a/b:c\\d", "a-b-c-d" },
        { "repeats_not_collapsed", "//::", "----" },
        { "leading_dot_and_spaces_kept", " .hidden ", " .hidden " },
        { "other_punctuation_kept", "a*b?c|d<e>\"f", "a*b?c|d<e>\"f" },
        { "fullwidth_solidus_kept",
            "a\xEF\xBC\x8F"
            "b",
            "a\xEF\xBC\x8F"
            "b" },
        { "empty", "", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FilenameTemplate::sanitize(row.input), row.expected);
    }
}

// Candidates go "base.ext", then "base 2.ext", "base 3.ext" and so on, stopping at the first free
// one. In "gap_is_filled", "a 2.jpg" is returned without asking about "a 3.jpg". An empty
// extension still keeps the dot, and an empty base still gets its space before the number.
TEST(FilenameTemplate, UniqueFilenameAsksEachCandidateOnceInOrder)
{
    struct Row {
        const char* name;
        const char* base;
        const char* ext;
        std::set<std::string> taken;
        const char* expected;
        std::vector<std::string> asked;
    };
    const Row rows[] = {
        { "first_free", "Screenshot", "png", {}, "Screenshot.png", { "Screenshot.png" } },
        { "first_taken", "Screenshot", "png", { "Screenshot.png" }, "Screenshot 2.png",
            { "Screenshot.png", "Screenshot 2.png" } },
        { "three_taken", "Screenshot", "png", { "Screenshot.png", "Screenshot 2.png", "Screenshot 3.png" },
            "Screenshot 4.png", { "Screenshot.png", "Screenshot 2.png", "Screenshot 3.png", "Screenshot 4.png" } },
        { "gap_is_filled", "a", "jpg", { "a.jpg", "a 3.jpg" }, "a 2.jpg", { "a.jpg", "a 2.jpg" } },
        { "numbered_taken_but_plain_free", "a", "png", { "a 2.png" }, "a.png", { "a.png" } },
        { "empty_extension_keeps_dot", "Screenshot", "", {}, "Screenshot.", { "Screenshot." } },
        { "empty_extension_numbered", "x", "", { "x." }, "x 2.", { "x.", "x 2." } },
        { "empty_base", "", "png", { ".png" }, " 2.png", { ".png", " 2.png" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> asked;
        // The predicate records every name it is asked about, so the test checks both the result
        // and that no candidate is skipped or asked twice.
        const auto name = FilenameTemplate::uniqueFilename(row.base, row.ext, [&](const std::string& candidate) {
            asked.push_back(candidate);
            return row.taken.count(candidate) > 0;
        });
        EXPECT_EQ(name, std::optional<std::string>(row.expected));
        EXPECT_EQ(asked, row.asked);
    }
}

// The predicate reports "taken" while fewer than 11 names have been asked. The k-th call asks
// about "s k.png", with the plain name as the first, so the 11th, "s 11.png", is free. The tenth
// candidate shows the number is written plainly as "10".
TEST(FilenameTemplate, UniqueFilenameWritesPlainDecimalNumbers)
{
    std::vector<std::string> asked;
    const auto name = FilenameTemplate::uniqueFilename("s", "png", [&](const std::string& candidate) {
        asked.push_back(candidate);
        return asked.size() < 11;
    });
    EXPECT_EQ(name, std::optional<std::string>("s 11.png"));
    ASSERT_EQ(asked.size(), 11u);
    EXPECT_EQ(asked[9], "s 10.png");
}

// Always taken: the plain name counts as the first of maxCopyNumber tries, so the last name asked
// carries maxCopyNumber itself.
TEST(FilenameTemplate, UniqueFilenameGivesUpWhenEveryNameIsTaken)
{
    std::size_t calls = 0;
    std::string last;
    const auto name = FilenameTemplate::uniqueFilename("s", "png", [&](const std::string& candidate) {
        ++calls;
        last = candidate;
        return true;
    });
    EXPECT_FALSE(name.has_value());
    EXPECT_EQ(calls, FilenameTemplate::maxCopyNumber);
    EXPECT_EQ(last, "s " + std::to_string(FilenameTemplate::maxCopyNumber) + ".png");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
