/*
 * Implements the colour value. It parses hex text, builds colours from hue, saturation and
 * brightness, and converts them to HSL and HSV. It also gives relative luminance, the copyable
 * text forms and the de-duplicated list of recent colours. Channels stay the doubles they were
 * stored as; the hex and rgb forms go through channelByte, which clamps and rounds, so
 * out-of-range channels still print as valid bytes. hsl and hsv share hueOf to find the hue from
 * the channel that is largest.
 */
#include "core/geometry/Color.h"

#include "core/text/Text.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace zorv {

const RGBA RGBA::red { 1.0, 59.0 / 255.0, 48.0 / 255.0, 1.0 };

std::string_view rawValue(ColorFormat format)
{
    switch (format) {
    case ColorFormat::hex:
        return "hex";
    case ColorFormat::rgb:
        return "rgb";
    case ColorFormat::hsl:
        return "hsl";
    case ColorFormat::swiftUI:
        return "swiftUI";
    }
    // Reached only for a value outside the four enumerators.
    return "hex";
}

// A linear scan with an exact, case-sensitive match, so "Hex" gives nothing.
template <> std::optional<ColorFormat> fromRaw<ColorFormat>(std::string_view raw)
{
    for (ColorFormat format : kAllColorFormats)
        if (rawValue(format) == raw)
            return format;
    return std::nullopt;
}

std::string_view label(ColorFormat format)
{
    switch (format) {
    case ColorFormat::hex:
        return "HEX  #FF3B30";
    case ColorFormat::rgb:
        return "RGB  rgb(255, 59, 48)";
    case ColorFormat::hsl:
        return "HSL  hsl(3, 100%, 59%)";
    case ColorFormat::swiftUI:
        return "SwiftUI  Color(red:green:blue:)";
    }
    return "";
}

int channelByte(double c)
{
    // The negated test sends NaN to 0 as well. For example, 0.5 gives round(127.5) = 128, and 1.2
    // is capped at 255.
    if (!(c > 0))
        return 0;
    return static_cast<int>(std::round(std::min(c, 1.0) * 255.0));
}

RGBA RGBA::fromHex(std::uint32_t hex, double a)
{
    return { ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, a };
}

namespace {

// Space separators of Unicode (general category Zs) and the horizontal tab.
std::size_t leadingBlankLength(std::string_view s, bool fromEnd)
{
    static const std::string_view blanks[] = { " ", "\t", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80" };
    for (std::string_view blank : blanks) {
        if (fromEnd ? s.ends_with(blank) : s.starts_with(blank))
            return blank.size();
    }
    return 0;
}

} // namespace

std::optional<RGBA> RGBA::fromHexString(std::string_view text)
{
    // The loops repeat so that runs of mixed blanks come off. Each pass removes one whole entry of
    // the table, never part of a multi-byte sequence.
    while (std::size_t n = leadingBlankLength(text, false))
        text.remove_prefix(n);
    while (std::size_t n = leadingBlankLength(text, true))
        text.remove_suffix(n);
    if (text.starts_with('#'))
        text.remove_prefix(1);

    std::string digits(text);
    // Expansion needs both three graphemes and three bytes, so only single-byte text doubles each
    // character, as "f30" becomes "ff3300".
    if (text::graphemeCount(digits) == 3 && digits.size() == 3) {
        digits = { text[0], text[0], text[1], text[1], text[2], text[2] };
    }
    // Anything else must be exactly six single-byte characters, so "#ff3b3" or a string with a
    // multi-byte character is rejected here.
    if (text::graphemeCount(digits) != 6 || digits.size() != 6)
        return std::nullopt;

    std::string_view body = digits;
    // A leading sign is allowed here. With '+', the five remaining digits are parsed, so "+FFFFF"
    // gives 0x0FFFFF. With '-', the colour is accepted only when those digits are all zero.
    bool negative = false;
    if (body.front() == '+') {
        body.remove_prefix(1);
    } else if (body.front() == '-') {
        negative = true;
        body.remove_prefix(1);
    }
    std::uint32_t value = 0;
    for (char c : body) {
        const int digit = text::hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // There are at most six hex digits, so the value stays within 24 bits.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (negative && value != 0)
        return std::nullopt;
    return fromHex(value, 1.0);
}

RGBA RGBA::fromHSB(double hue, double saturation, double brightness, double a)
{
    // The inner fmod can be negative, and the second one wraps the result into [0, 360), so -30
    // becomes 330 and 725 becomes 5.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    const auto channel = [&](double n) {
        // The offsets 5, 3 and 1 give red, green and blue. For hue 0 at full saturation and
        // brightness, red has k = 5 and f = clamp(-1) = 0, giving 1, while green has k = 3 and f =
        // 1, giving 0.
        const double k = std::fmod(h / 60.0 + n, 6.0);
        const double f = std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
        return brightness - (saturation * brightness) * f;
    };
    return { channel(5), channel(3), channel(1), a };
}

std::string RGBA::hexString() const
{
    char buffer[16];
    // 16 bytes is enough, since channelByte keeps each channel to two hex digits and the text is
    // seven characters.
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channelByte(r), channelByte(g), channelByte(b));
    return buffer;
}

double RGBA::relativeLuminance() const
{
    // Channels are linearised as stored, without clamping; white gives 1 and black 0, and
    // prefersDarkText compares the result with 0.4.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

namespace {

double hueOf(double r, double g, double b, double max, double d)
{
    double sector;
    // Exact equality with max picks the sector, and on a tie red wins, then green. For r 1, g 0, b
    // 0.5: d = 1, the sector is fmod(-0.5, 6) = -0.5, which gives -30 and then 330.
    if (r == max)
        sector = std::fmod((g - b) / d, 6.0);
    else if (g == max)
        sector = (b - r) / d + 2.0;
    else
        sector = (r - g) / d + 4.0;
    double h = sector * 60.0;
    if (h < 0)
        h += 360.0;
    return h;
}

} // namespace

HSL RGBA::hsl() const
{
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double d = max - min;
    const double l = (max + min) * 0.5;
    // A grey, or a NaN spread, has hue and saturation 0. For channels within 0 … 1, d > 0 puts l
    // strictly between 0 and 1, so the divisor below is not zero.
    if (!(d > 0))
        return { 0, 0, l };
    const double s = d / (1.0 - std::abs(2.0 * l - 1.0));
    return { hueOf(r, g, b, max, d), s, l };
}

HSV RGBA::hsv() const
{
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double d = max - min;
    // Saturation is the spread over the largest channel, and black gets 0 instead of dividing by
    // zero.
    return { d > 0 ? hueOf(r, g, b, max, d) : 0.0, max > 0 ? d / max : 0.0, max };
}

std::string RGBA::formatted(ColorFormat format) const
{
    char buffer[96];
    switch (format) {
    case ColorFormat::hex:
        return hexString();
    case ColorFormat::rgb:
        std::snprintf(buffer, sizeof buffer, "rgb(%d, %d, %d)", channelByte(r), channelByte(g), channelByte(b));
        return buffer;
    case ColorFormat::hsl: {
        const HSL v = hsl();
        // The hue is rounded before the modulo so that 359.6 prints as 0, not 360.
        const long hue = static_cast<long>(std::round(v.h)) % 360;
        std::snprintf(
            buffer, sizeof buffer, "hsl(%ld, %ld%%, %ld%%)", hue, std::lround(v.s * 100), std::lround(v.l * 100));
        return buffer;
    }
    case ColorFormat::swiftUI:
        // This form prints the doubles themselves with three decimals, so it clamps here instead
        // of going through channelByte.
        std::snprintf(buffer, sizeof buffer, "Color(red: %.3f, green: %.3f, blue: %.3f)", std::clamp(r, 0.0, 1.0),
            std::clamp(g, 0.0, 1.0), std::clamp(b, 0.0, 1.0));
        return buffer;
    }
    return hexString();
}

std::vector<RGBA> RGBA::recentList(
    const std::vector<RGBA>& adding, const std::vector<RGBA>& previous, std::size_t limit)
{
    std::vector<RGBA> out;
    std::unordered_set<std::string> seen;
    const auto take = [&](const RGBA& colour) {
        // Repeats are keyed by hex text, so colours whose doubles or alpha differ but round to the
        // same bytes count as one. The first one seen wins, which lets the new colours replace
        // older ones. A limit of 0 gives an empty list.
        if (out.size() < limit && seen.insert(colour.hexString()).second)
            out.push_back(colour);
    };
    for (const RGBA& colour : adding)
        take(colour);
    for (const RGBA& colour : previous)
        take(colour);
    return out;
}

json::OrderedJson RGBA::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["r"] = r;
    out["g"] = g;
    out["b"] = b;
    out["a"] = a;
    return out;
}

RGBA RGBA::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "RGBA");
    // A braced list is evaluated left to right, so keys are read in r, g, b, a order and the first
    // missing one is the one that throws.
    return { reader.required<double>("r"), reader.required<double>("g"), reader.required<double>("b"),
        reader.required<double>("a") };
}

} // namespace zorv
