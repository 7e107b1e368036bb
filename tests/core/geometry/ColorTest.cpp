/*
 * Tests the RGBA colour type: hex output and parsing, the text formats, hue conversions, the
 * dark-text choice, the recent-colours list and the JSON form. Channels are doubles that are
 * clamped to 0 to 1 and rounded to bytes whenever they turn into text.
 */
#include "core/geometry/Color.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(RGBA, HexStringUsesClampedChannelBytes)
{
    // 0.5 × 255 = 127.5 rounds up to 128, which is 0x80.
    EXPECT_EQ((RGBA { 0.5, 0.5, 0.5, 1 }).hexString(), "#808080");
    // Out-of-range channels are clamped before the byte is taken (1.2 → FF, −0.1 → 00), 0.999 ×
    // 255 ≈ 254.7 rounds to FF, and alpha is left out of the text.
    EXPECT_EQ((RGBA { 1.2, -0.1, 0.999, 0.3 }).hexString(), "#FF00FF");
    EXPECT_EQ(RGBA::red.hexString(), "#FF3B30");
    // fromHex uses only the low 24 bits, so the top byte AB is dropped.
    EXPECT_EQ(RGBA::fromHex(0xAB123456).hexString(), "#123456");
    EXPECT_EQ(channelByte(0.5 / 255.0 + 127.0 / 255.0), 128);
}

TEST(RGBA, ParsesHexText)
{
    struct Row {
        const char* name;
        const char* text;
        const char* hex; // nullptr: rejected
    };
    // Surrounding blanks are trimmed, including the no-break space, but a trailing line break is
    // rejected. Three-digit forms expand each digit. After a sign the digits read as a number, so
    // "+FFFFF" gives 0FFFFF and a minus is accepted only for zero. Forms with alpha and with a
    // doubled or spaced hash are rejected.
    const Row rows[] = {
        { "with_hash", "#FF3B30", "#FF3B30" },
        { "lower_case", "ff3b30", "#FF3B30" },
        { "short_form_with_blanks", "  #f30\t", "#FF3300" },
        { "plus_sign", "+FFFFF", "#0FFFFF" },
        { "minus_zero", "-00000", "#000000" },
        { "no_break_space_trimmed", "\xC2\xA0#FF3B30", "#FF3B30" },
        { "empty", "", nullptr },
        { "lone_hash", "#", nullptr },
        { "double_hash", "##FF3B30", nullptr },
        { "five_digits", "#FF3B3", nullptr },
        { "with_alpha", "#FF3B30AA", nullptr },
        { "not_hex", "GG0000", nullptr },
        { "space_after_hash", "# FF3B30", nullptr },
        { "line_break", "FF3B30\n", nullptr },
        { "minus_nonzero", "-00001", nullptr },
        { "six_graphemes_more_bytes",
            "e\xCC\x81"
            "e\xCC\x81"
            "e\xCC\x81",
            nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto colour = RGBA::fromHexString(row.text);
        if (row.hex) {
            ASSERT_TRUE(colour.has_value());
            EXPECT_EQ(colour->hexString(), row.hex);
            // A parsed colour is always opaque.
            EXPECT_EQ(colour->a, 1.0);
        } else {
            EXPECT_FALSE(colour.has_value());
        }
    }
}

TEST(RGBA, FormatsInEveryColorFormat)
{
    EXPECT_EQ(RGBA::red.formatted(ColorFormat::hex), "#FF3B30");
    EXPECT_EQ(RGBA::red.formatted(ColorFormat::rgb), "rgb(255, 59, 48)");
    EXPECT_EQ(RGBA::red.formatted(ColorFormat::hsl), "hsl(3, 100%, 59%)");
    EXPECT_EQ(RGBA::red.formatted(ColorFormat::swiftUI), "Color(red: 1.000, green: 0.231, blue: 0.188)");
    EXPECT_EQ((RGBA { 0.5, 0.5, 0.5, 1 }).formatted(ColorFormat::hsl), "hsl(0, 0%, 50%)");
    // The hue here is just under 360 degrees; the expected 0 shows that it wraps to 0 rather than
    // printing 360.
    EXPECT_EQ((RGBA { 1, 0, 0.005, 1 }).formatted(ColorFormat::hsl), "hsl(0, 100%, 50%)");
    EXPECT_EQ(
        (RGBA { 1.5, -1, 0.5, 1 }).formatted(ColorFormat::swiftUI), "Color(red: 1.000, green: 0.000, blue: 0.500)");
}

TEST(ColorFormat, RawValuesAndLabels)
{
    for (ColorFormat format : kAllColorFormats)
        EXPECT_EQ(fromRaw<ColorFormat>(rawValue(format)), format);
    // Raw values are matched case-sensitively, so "HEX" is not a format.
    EXPECT_FALSE(fromRaw<ColorFormat>("HEX").has_value());
    EXPECT_EQ(label(ColorFormat::swiftUI), "SwiftUI  Color(red:green:blue:)");
    EXPECT_EQ(label(ColorFormat::hsl), "HSL  hsl(3, 100%, 59%)");
}

TEST(RGBA, HueSaturationBrightness)
{
    // Hue wraps modulo 360, so −60 is the same as 300, and 720 + 240 is the same as 240; the
    // optional fourth argument sets alpha.
    EXPECT_EQ(RGBA::fromHSB(-60, 1, 1), RGBA::fromHSB(300, 1, 1));
    EXPECT_EQ(RGBA::fromHSB(300, 1, 1), (RGBA { 1, 0, 1, 1 }));
    EXPECT_EQ(RGBA::fromHSB(0, 1, 1), (RGBA { 1, 0, 0, 1 }));
    EXPECT_EQ(RGBA::fromHSB(120, 1, 1), (RGBA { 0, 1, 0, 1 }));
    EXPECT_EQ(RGBA::fromHSB(240, 1, 1), (RGBA { 0, 0, 1, 1 }));
    EXPECT_EQ(RGBA::fromHSB(720 + 240, 1, 1, 0.25), (RGBA { 0, 0, 1, 0.25 }));

    const HSV hsv = RGBA::fromHSB(200, 0.5, 0.8).hsv();
    EXPECT_NEAR(hsv.h, 200, 1e-9);
    EXPECT_NEAR(hsv.s, 0.5, 1e-9);
    EXPECT_NEAR(hsv.v, 0.8, 1e-9);
    // Black has no hue or saturation, so both come out as 0.
    EXPECT_EQ((RGBA { 0, 0, 0, 1 }).hsv(), (HSV { 0, 0, 0 }));
    EXPECT_EQ((RGBA { 0.2, 0.2, 0.2, 1 }).hsl(), (HSL { 0, 0, 0.2 }));
    // Ties go to red before green: yellow's hue comes from the red sector.
    EXPECT_NEAR((RGBA { 1, 1, 0, 1 }).hsl().h, 60, 1e-9);
}

TEST(RGBA, PrefersDarkTextOnLightColours)
{
    for (const char* light : { "#FFFFFF", "#FFCC00", "#FF9500", "#34C759" })
        EXPECT_TRUE(RGBA::fromHexString(light)->prefersDarkText()) << light;
    for (const char* dark : { "#000000", "#FF3B30", "#007AFF", "#1C1C1E" })
        EXPECT_FALSE(RGBA::fromHexString(dark)->prefersDarkText()) << dark;
}

TEST(RGBA, RecentListKeepsNewestOfEachHexText)
{
    const std::vector<RGBA> previous { { 0, 1, 0, 1 }, { 1, 0, 0, 1 }, { 0, 0, 1, 1 } };
    const std::vector<RGBA> adding { { 1, 0, 0, 0.5 } };
    // The added half-transparent red goes first and replaces the older red, because entries match
    // by hex text and hex text leaves out alpha. The limit of 2 then drops blue; a limit of 0
    // gives an empty list.
    EXPECT_EQ(RGBA::recentList(adding, previous, 2), (std::vector<RGBA> { { 1, 0, 0, 0.5 }, { 0, 1, 0, 1 } }));
    EXPECT_TRUE(RGBA::recentList(adding, previous, 0).empty());
    EXPECT_EQ(RGBA::recentList(adding, previous, 10).size(), 3u);
    // Below byte resolution counts as the same colour.
    EXPECT_EQ(RGBA::recentList({ { 0.5001, 0, 0, 1 } }, { { 0.5, 0, 0, 1 } }, 5).size(), 1u);
}

TEST(RGBA, JsonFormRequiresEveryChannel)
{
    // Channels are written as doubles, so 1 appears as 1.0, and r is the first key.
    EXPECT_EQ(RGBA::red.toJson().dump().substr(0, 9), R"({"r":1.0,)");
    EXPECT_EQ(RGBA::fromJson(json::Json::parse(R"({"r":1,"g":0.5,"b":0,"a":0.25})")), (RGBA { 1, 0.5, 0, 0.25 }));
    // Every channel, alpha included, must be present and numeric; a missing or null one throws
    // DecodeError.
    EXPECT_THROW(RGBA::fromJson(json::Json::parse(R"({"r":1,"g":0.5,"b":0})")), json::DecodeError);
    EXPECT_THROW(RGBA::fromJson(json::Json::parse(R"({"r":1,"g":0.5,"b":0,"a":null})")), json::DecodeError);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
