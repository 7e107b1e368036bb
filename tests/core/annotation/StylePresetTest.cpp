/*
 * Pins down how lists of style presets are stored. encode turns the list into a compact JSON
 * array, one object per preset with name, color and lineWidth in that order, and returns nothing
 * when any number is not finite. decode takes optional data and returns the presets, or an empty
 * list when the data is absent, malformed or has any bad element. The round-trip tests compare
 * decoded lists with the originals using exact equality.
 */
#include "core/annotation/StylePreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(StylePreset, EncodesACompactArrayInListAndFieldOrder)
{
    struct Row {
        const char* name;
        std::vector<StylePreset> presets;
        const char* json;
    };
    // The expected strings show no spaces and keep the user's order. A slash is left unescaped,
    // and é is written as its own characters rather than as an escape.
    const Row rows[] = {
        { "empty_list", {}, "[]" },
        { "one_preset", { { "Thin red", RGBA { 1, 0, 0.5, 1 }, 2 } },
            R"([{"name":"Thin red","color":{"r":1,"g":0,"b":0.5,"a":1},"lineWidth":2}])" },
        { "keeps_user_order", { { "b", RGBA { 0, 0, 0, 1 }, 4.5 }, { "a", RGBA { 1, 1, 1, 0.25 }, 1 } },
            R"([{"name":"b","color":{"r":0,"g":0,"b":0,"a":1},"lineWidth":4.5},)"
            R"({"name":"a","color":{"r":1,"g":1,"b":1,"a":0.25},"lineWidth":1}])" },
        { "slash_and_unicode_in_name", { { "a/b \u00e9", RGBA { 0, 0, 0, 1 }, 3 } },
            "[{\"name\":\"a/b \u00e9\",\"color\":{\"r\":0,\"g\":0,\"b\":0,\"a\":1},\"lineWidth\":3}]" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto data = StylePreset::encode(row.presets);
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(*data, row.json);
        EXPECT_EQ(StylePreset::decode(*data), row.presets);
    }
}

TEST(StylePreset, RoundTripKeepsExactValues)
{
    // Values that need full precision (thirds, sevenths, 0.30000000000000004, 1e-9) must come back
    // exactly equal. Channels outside 0..1 and an empty name are stored as given, not clamped or
    // rejected.
    const std::vector<StylePreset> presets {
        { "Style 1", RGBA::red, 4 },
        { "Style 2", RGBA { 0.1, 0.2, 0.30000000000000004, 0.7 }, 0.1 },
        { "", RGBA { 1.5, -0.25, 2, 0 }, 1e-9 },
        { "\xF0\x9F\x8E\xA8 bold", RGBA { 1.0 / 3, 2.0 / 3, 1.0 / 7, 1 }, 12.75 },
    };
    const auto data = StylePreset::encode(presets);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(StylePreset::decode(*data), presets);
}

TEST(StylePreset, EncodingANonFiniteValueGivesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        StylePreset preset;
    };
    const Row rows[] = {
        { "nan_line_width", { "x", RGBA::red, nan } },
        { "infinite_line_width", { "x", RGBA::red, inf } },
        { "nan_channel", { "x", RGBA { nan, 0, 0, 1 }, 2 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A single bad preset after a good one still makes the whole encode return nothing, so no
        // partial array is returned.
        EXPECT_FALSE(StylePreset::encode({ { "fine", RGBA::red, 2 }, row.preset }).has_value());
    }
}

TEST(StylePreset, DecodeNeverFailsAndDropsTheWholeListOnAnyDamage)
{
    const std::vector<StylePreset> one { { "A", RGBA { 1, 0, 0, 1 }, 3 } };
    struct Row {
        const char* name;
        std::optional<std::string_view> data;
        std::vector<StylePreset> expected;
    };
    // Any damage yields an empty list rather than the good elements: one element missing its alpha
    // channel discards the valid one before it. Types are strict, so a string or null line width,
    // a numeric name and a hex colour string all fail. Unknown keys, any key order and 3.0 for a
    // whole number are accepted.
    const Row rows[] = {
        { "absent", std::nullopt, {} },
        { "empty_data", "", {} },
        { "empty_array", "[]", {} },
        { "not_json", "[{", {} },
        { "object_not_array", R"({"name":"A","color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":3})", {} },
        { "null", "null", {} },
        { "missing_line_width", R"([{"name":"A","color":{"r":1,"g":0,"b":0,"a":1}}])", {} },
        { "one_bad_element_discards_all",
            R"([{"name":"A","color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":3},{"name":"B","color":{"r":1,"g":0,"b":0},"lineWidth":3}])",
            {} },
        { "name_not_string", R"([{"name":7,"color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":3}])", {} },
        { "line_width_string", R"([{"name":"A","color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":"3"}])", {} },
        { "line_width_null", R"([{"name":"A","color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":null}])", {} },
        { "color_hex_text", R"([{"name":"A","color":"#FF0000","lineWidth":3}])", {} },
        { "element_not_object", R"([1])", {} },
        { "unknown_keys_ignored",
            R"([{"extra":true,"name":"A","color":{"r":1,"g":0,"b":0,"a":1,"space":"srgb"},"lineWidth":3}])", one },
        { "key_order_free", R"([{"lineWidth":3,"color":{"a":1,"b":0,"g":0,"r":1},"name":"A"}])", one },
        { "whole_number_written_with_fraction", R"([{"name":"A","color":{"r":1.0,"g":0,"b":0,"a":1},"lineWidth":3.0}])",
            one },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StylePreset::decode(row.data), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
