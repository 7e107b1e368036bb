/*
 * Checks the Shortcut value of key code, modifier mask and label in three ways: its display text,
 * its equality, and its round trip through compact JSON. The expected strings show which bits
 * displayString reads: 0x100 is Super, 0x200 Shift, 0x800 Alt and 0x1000 Ctrl, written as Ctrl,
 * Alt, Shift, Super. The label is then uppercased, or a stored glyph is turned into a key word.
 * encoded writes keyCode, modifiers and label in that order. decode gives nullopt unless all three
 * members are present with the right JSON types.
 */
#include "core/shortcut/Shortcut.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(Shortcut, DisplayStringWritesLinuxModifiersInFixedOrderThenTheKeyName)
{
    struct Case {
        const char* name;
        std::int64_t modifiers;
        std::string label;
        std::string expected;
    };
    // Each mask is an OR of the four bits, e.g. 0x1B00 = 0x1000 | 0x800 | 0x200 | 0x100 shows all
    // four; -1 in two's complement has every bit set, so it shows all four too.
    const Case cases[] = {
        { "command_shift", 0x300, "1", "Shift+Super+1" },
        { "control_option_command", 0x1900, "o", "Ctrl+Alt+Super+O" },
        { "all_four", 0x1B00, "k", "Ctrl+Alt+Shift+Super+K" },
        { "option_shift_command", 0xB00, "2", "Alt+Shift+Super+2" },
        { "no_modifiers", 0, "F5", "F5" },
        { "bits_outside_the_masks_show_nothing", 0x1 | 0x400 | 0x2000 | 0x10000, "x", "X" },
        { "other_bits_beside_command", 0x100 | 0x80, "a", "Super+A" },
        { "empty_label_leaves_modifiers", 0x1000, "", "Ctrl+" },
        { "full_case_mapping", 0x100, "\u00DF", "Super+SS" },
        { "negative_mask_sets_every_bit", -1, "q", "Ctrl+Alt+Shift+Super+Q" },
        { "stored_glyph_caption_reads_as_a_word", 0x1000, "\u232B", "Ctrl+Backspace" },
        { "stored_return_glyph", 0x100, "\u21A9", "Super+Enter" },
        { "escape_in_capitals", 0x1000, "ESC", "Ctrl+Esc" },
        { "arrow_glyph", 0x200, "\u2190", "Shift+Left" },
        { "keypad_enter_glyph", 0, "\u2324", "Enter" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key code 42 never reaches the expected text; only the mask and the label shape it.
        EXPECT_EQ((Shortcut { 42, c.modifiers, c.label }.displayString()), c.expected);
    }
}

TEST(Shortcut, EqualityComparesTheStoredLabelAsGiven)
{
    const Shortcut lower { 40, 0x900, "k" };
    const Shortcut upper { 40, 0x900, "K" };
    // Display uppercases the label, so 'k' and 'K' show alike.
    EXPECT_EQ(lower.displayString(), upper.displayString());
    // Equality still compares the label as stored, so the two values differ.
    EXPECT_NE(lower, upper);
    EXPECT_EQ(lower.label, "k");
    // Bit 0x4 shows nothing in the display, yet it makes the values unequal, because the whole
    // mask is compared.
    EXPECT_NE((Shortcut { 40, 0x900, "K" }), (Shortcut { 40, 0x900 | 0x4, "K" }));
}

TEST(Shortcut, EncodedIsCompactJsonInFieldOrder)
{
    // 0x300 is written in decimal as 768, with no spaces between tokens.
    EXPECT_EQ((Shortcut { 19, 0x300, "2" }.encoded()), R"({"keyCode":19,"modifiers":768,"label":"2"})");
    // Only the quote is escaped; the slash and the é are written as they are, é as its raw UTF-8
    // bytes.
    EXPECT_EQ((Shortcut { -5, 0, "a\"b/\u00E9" }.encoded()),
        R"({"keyCode":-5,"modifiers":0,"label":"a\"b/)"
        "\u00E9\"}");
}

TEST(Shortcut, DecodeAcceptsOnlyCompleteWellTypedObjects)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<Shortcut> expected;
    };
    // The largest modifiers value decode must still accept.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    // 9223372036854775808 is one past the int64 maximum, so it is refused rather than wrapped.
    // 18.0 passes because its value is whole, while 768.5 does not.
    const Case cases[] = {
        { "empty_text", "", std::nullopt },
        { "empty_object", "{}", std::nullopt },
        { "not_json", "shift+1", std::nullopt },
        { "array", "[19,768,\"2\"]", std::nullopt },
        { "lacks_label", R"({"keyCode":19,"modifiers":768})", std::nullopt },
        { "lacks_key_code", R"({"modifiers":768,"label":"2"})", std::nullopt },
        { "label_not_a_string", R"({"keyCode":19,"modifiers":768,"label":2})", std::nullopt },
        { "key_code_a_string", R"({"keyCode":"19","modifiers":768,"label":"2"})", std::nullopt },
        { "fractional_modifiers", R"({"keyCode":19,"modifiers":768.5,"label":"2"})", std::nullopt },
        { "null_label", R"({"keyCode":19,"modifiers":768,"label":null})", std::nullopt },
        { "beyond_int64", R"({"keyCode":9223372036854775808,"modifiers":0,"label":"x"})", std::nullopt },
        { "plain", R"({"keyCode":19,"modifiers":768,"label":"2"})", Shortcut { 19, 0x300, "2" } },
        { "members_in_any_order", R"({"label":"O","modifiers":6400,"keyCode":31})", Shortcut { 31, 0x1900, "O" } },
        { "fourth_member_ignored", R"({"keyCode":14,"modifiers":768,"label":"E","extra":[1]})",
            Shortcut { 14, 0x300, "E" } },
        { "no_range_limits", R"({"keyCode":-3,"modifiers":9223372036854775807,"label":""})", Shortcut { -3, big, "" } },
        { "whole_number_written_with_fraction", R"({"keyCode":18.0,"modifiers":0,"label":"1"})",
            Shortcut { 18, 0, "1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shortcut::decode(c.text), c.expected);
    }
}

TEST(Shortcut, DecodingTheEncodedTextGivesAnEqualValue)
{
    // Extreme int64 values, a label with quote, backslash and a non-ASCII glyph, a bit outside the
    // four shown, and a character outside the Basic Multilingual Plane must all come back
    // unchanged.
    const Shortcut shortcuts[] = {
        { 18, 0x300, "1" },
        { 0, 0, "" },
        { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "\u21E7 \"q\" \\" },
        { 122, 0x1B00 | 0x40, "F1" },
        { 50, 0x100, "\U0001F600" },
    };
    for (const Shortcut& shortcut : shortcuts) {
        // The encoded text names the failing value in the trace.
        SCOPED_TRACE(shortcut.encoded());
        EXPECT_EQ(Shortcut::decode(shortcut.encoded()), shortcut);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
