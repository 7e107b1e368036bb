/*
 * Checks how TextAssembly turns recognised lines into text: join groups lines into rows by
 * vertical centre, orders rows top down and lines left to right, and puts an empty line between
 * widely spaced rows. withCodes appends decoded codes after the text, and linesOffCodes drops
 * lines that lie on a code. Each test runs a table of named rows under SCOPED_TRACE, so a failure
 * names its row. A larger midY is higher on the page.
 */
#include "core/text/TextAssembly.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a line in the field order text, x, midY, height. The default height of 0.04 makes half a
// height 0.02, which the row-sharing cases straddle.
RecognizedLine line(std::string text, double x, double midY, double height = 0.04)
{
    return { std::move(text), x, midY, height };
}

TEST(TextAssembly, JoinsRowsTopDownWithParagraphBreaks)
{
    struct Row {
        const char* name;
        std::vector<RecognizedLine> lines;
        std::string expected;
    };
    // Worked numbers: with height 0.05 the paragraph threshold is 2.4 × 0.05 = 0.12. A drop from
    // 0.80 to 0.50 (0.30) adds an empty line, while a drop to 0.70 (0.10) does not. A drop of
    // exactly 12 with height 5 stays one break, and heights 6 and 2 use the taller, since 14.4 >
    // 12. In the first-line case, 0.485 is 0.015 from 0.50 and shares its row, but 0.47 is 0.03
    // from 0.50 and starts a new one.
    const Row rows[] = {
        { "nothing", {}, "" },
        { "only_blank_lines", { line("   ", 0, 0.5), line("\n\t", 0, 0.4), line("", 0, 0.3) }, "" },
        { "one_line", { line("Hello", 0.1, 0.5) }, "Hello" },
        { "spaces_around_a_word_are_kept", { line("  word  ", 0.1, 0.5) }, "  word  " },
        { "blank_line_dropped_among_others", { line("top", 0, 0.5), line("  ", 0, 0.49), line("next", 0, 0.45) },
            "top\nnext" },
        { "within_half_a_height_share_a_row", { line("left", 0.1, 0.50), line("right", 0.5, 0.49) }, "left right" },
        { "a_difference_of_exactly_three_hundredths_does_not", { line("a", 0.1, 0.50), line("b", 0.5, 0.47) }, "a\nb" },
        { "only_the_row_s_first_line_counts",
            { line("first", 0.1, 0.50), line("second", 0.5, 0.485), line("third", 0.1, 0.47) }, "first second\nthird" },
        { "row_reads_left_to_right_whatever_the_input_order",
            { line("right", 0.6, 0.5), line("middle", 0.3, 0.5), line("left", 0.1, 0.5) }, "left middle right" },
        { "equal_x_keeps_the_vertical_order", { line("lower", 0.2, 0.49), line("upper", 0.2, 0.50) }, "upper lower" },
        { "rows_come_top_down_whatever_the_input_order",
            { line("bottom", 0, 0.20, 0.05), line("top", 0, 0.80, 0.05), line("middle", 0, 0.70, 0.05) },
            "top\nmiddle\n\nbottom" },
        { "large_gap_makes_an_empty_line", { line("a", 0, 0.80, 0.05), line("b", 0, 0.50, 0.05) }, "a\n\nb" },
        { "small_gap_makes_one_line_break", { line("a", 0, 0.80, 0.05), line("b", 0, 0.70, 0.05) }, "a\nb" },
        { "gap_of_exactly_2_4_heights_is_one_break", { line("a", 0, 20, 5), line("b", 0, 8, 5) }, "a\nb" },
        { "the_taller_row_sets_the_paragraph_gap", { line("big", 0, 20, 6), line("small", 0, 8, 2) }, "big\nsmall" },
        { "row_position_is_its_leftmost_line",
            // The row starts at 0.52 but its leftmost line sits at 0.50: the gap to 0.39 is 0.11,
            // less than 2.4 × 0.05 (from 0.52 it would be more), so no empty line.
            { line("late", 0.5, 0.52, 0.05), line("early", 0.1, 0.50, 0.05), line("next", 0.1, 0.39, 0.05) },
            "early late\nnext" },
        { "identical_lines_both_stay", { line("same", 0.1, 0.5), line("same", 0.1, 0.5) }, "same same" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Lines whose whole text is white space are dropped, but kept lines are not trimmed, so
        // spaces around a word stay.
        EXPECT_EQ(TextAssembly::join(row.lines), row.expected);
    }
}

TEST(TextAssembly, AnyUnitWorksWhenMidYAndHeightShareIt)
{
    // The same page in normalised units and in pixels (y up) reads the same.
    const std::vector<RecognizedLine> normalised
        = { line("Invoice", 0.1, 0.9, 0.05), line("total", 0.1, 0.5, 0.05), line("42.50", 0.6, 0.51, 0.05) };
    // Each copy scales y and height by the same 1080, so every gap-to-height ratio is unchanged; x
    // only orders lines within a row, so its own factor of 1920 changes nothing.
    std::vector<RecognizedLine> pixels;
    for (RecognizedLine l : normalised) {
        l.x *= 1920;
        l.midY *= 1080;
        l.height *= 1080;
        pixels.push_back(l);
    }
    // total and 42.50 are 0.01 apart and share a row placed at total's 0.5; the 0.4 drop from
    // Invoice exceeds 0.12, hence the empty line.
    EXPECT_EQ(TextAssembly::join(normalised), "Invoice\n\ntotal 42.50");
    EXPECT_EQ(TextAssembly::join(pixels), TextAssembly::join(normalised));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(TextAssembly, CodesFollowTheTextAfterAnEmptyLine)
{
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> codes;
        std::string expected;
    };
    // Each code gets its own line, and one empty line separates the codes from non-empty text.
    // Empty text gets no leading break, and duplicate codes are not merged.
    const Row rows[] = {
        { "nothing", "", {}, "" },
        { "text_alone", "two\nlines", {}, "two\nlines" },
        { "code_alone_has_no_leading_break", "", { "https://example.org" }, "https://example.org" },
        { "codes_alone_one_a_line", "", { "A", "B" }, "A\nB" },
        { "text_then_empty_line_then_code", "two\nlines", { "4006381333931" }, "two\nlines\n\n4006381333931" },
        { "identical_codes_both_stay", "t", { "X", "X" }, "t\n\nX\nX" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextAssembly::withCodes(row.text, row.codes), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(TextAssembly, ScrapsReadOffACodeAreLeftOut)
{
    // A 400 × 200 image with a code at (250, 50) 100 × 100 pixels.
    const std::vector<PixelRect> codes = { { 250, 50, 100, 100 } };
    struct Row {
        const char* name;
        RecognizedLine line;
        bool kept;
    };
    // Positions are normalised with y up, so the code spans x 0.625 to 0.875 and y from 1 − 50/200
    // = 0.75 down to 0.25. A line at (0.7, 0.5) lies on it, and the corner row shows that the
    // corner itself counts as on the code.
    const Row rows[] = {
        { "text_left_of_the_code", line("Total 42.50", 0.05, 0.5), true },
        { "scrap_starting_on_the_code", line("i :", 0.7, 0.5), false },
        { "scrap_at_the_code_s_corner", line("ao", 250.0 / 400, 1 - 50.0 / 200), false },
        { "text_above_the_code", line("Pay here", 0.7, 0.9), true },
        { "text_below_the_code", line("Thanks", 0.7, 0.1), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto kept = TextAssembly::linesOffCodes({ row.line }, codes, 400, 200);
        EXPECT_EQ(kept.size(), row.kept ? 1u : 0u);
    }
    // Without codes, or without a size, nothing is taken away.
    EXPECT_EQ(TextAssembly::linesOffCodes({ line("i :", 0.7, 0.5) }, {}, 400, 200).size(), 1u);
    // A zero image size keeps every line even when codes are given.
    EXPECT_EQ(TextAssembly::linesOffCodes({ line("i :", 0.7, 0.5) }, codes, 0, 0).size(), 1u);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
