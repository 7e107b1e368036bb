#pragma once

#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The text forms in which a picked or hovered colour is copied.
enum class ColorFormat { hex, rgb, hsl, swiftUI };

inline constexpr ColorFormat kAllColorFormats[]
    = { ColorFormat::hex, ColorFormat::rgb, ColorFormat::hsl, ColorFormat::swiftUI };
std::string_view rawValue(ColorFormat format);
template <> std::optional<ColorFormat> fromRaw<ColorFormat>(std::string_view raw);
// "HEX  #FF3B30" …: what the preferences show for each choice.
std::string_view label(ColorFormat format);

struct HSL {
    double h = 0; // degrees in [0, 360)
    double s = 0;
    double l = 0;
    bool operator==(const HSL&) const = default;
};

struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;
    bool operator==(const HSV&) const = default;
};

// A straight (not premultiplied) colour; channels nominally 0 to 1 and not clamped when stored.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBA&) const = default;

    // The opaque red of measurements, #FF3B30.
    static const RGBA red;

    // From 0xRRGGBB; the top byte is ignored.
    static RGBA fromHex(std::uint32_t hex, double a = 1);
    // Accepts "#FF3B30", "ff3b30", " #f30\t"; always opaque; nothing when not acceptable.
    static std::optional<RGBA> fromHexString(std::string_view text);
    // Hue in degrees (any real number), saturation and brightness as fractions.
    static RGBA fromHSB(double hue, double saturation, double brightness, double a = 1);

    // "#RRGGBB" from the channel bytes; alpha is never written.
    std::string hexString() const;
    double relativeLuminance() const;
    bool prefersDarkText() const { return relativeLuminance() > 0.4; }
    HSL hsl() const;
    HSV hsv() const;
    std::string formatted(ColorFormat format) const;

    // The colours just used, then the previous list, without repeats of the same hex text
    // (the newest wins), cut to `limit`.
    static std::vector<RGBA> recentList(
        const std::vector<RGBA>& adding, const std::vector<RGBA>& previous, std::size_t limit);

    json::OrderedJson toJson() const;
    // All four keys required; throws json::DecodeError.
    static RGBA fromJson(const json::Json& value);
};

// 0 when c <= 0, else round(min(c, 1) * 255) with halves away from zero.
int channelByte(double c);

} // namespace zorv
