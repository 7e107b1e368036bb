/*
 * Gives each output format its stored text, label, hint and aspect ratio from one table, derives
 * canvas sizes from a format's ratio and a resolution, and reads and writes a style as JSON. All
 * five per-format lookups read the same table, and fromRaw is the only lookup from text back to a
 * format, used when decoding. Decoding starts from the plain style and overwrites only the keys
 * that are present.
 */
#include "core/recording/RecordingStyle.h"

#include "core/recording/RecordingJson.h"

#include <cmath>

namespace zorv {

namespace {

// One row per format; a zero ratioWidth marks a format without a fixed shape, which ratio() turns
// into nothing.
struct FormatInfo {
    RecordingStyle::Format format;
    std::string_view raw;
    std::string_view label;
    std::string_view hint;
    int ratioWidth; // 0 for none
    int ratioHeight;
};

constexpr FormatInfo kFormats[] = {
    { RecordingStyle::Format::original, "original", "Original", "The recording's own size", 0, 0 },
    { RecordingStyle::Format::landscape, "landscape", "16:9", "Landscape, for YouTube and slides", 16, 9 },
    { RecordingStyle::Format::square, "square", "1:1", "Square, for LinkedIn, X and Instagram", 1, 1 },
    { RecordingStyle::Format::vertical, "vertical", "9:16", "Vertical, for TikTok, Reels and Shorts", 9, 16 },
    { RecordingStyle::Format::portrait, "portrait", "4:5", "Portrait, for the Instagram feed", 4, 5 },
};

// Linear search by format; a value matching no row falls back to the first row, original.
const FormatInfo& info(RecordingStyle::Format format)
{
    for (const FormatInfo& entry : kFormats) {
        if (entry.format == format)
            return entry;
    }
    return kFormats[0];
}

// Rounds to the nearest integer, then drops one if odd: 1280.6 rounds to 1281 and comes out as
// 1280. For a negative odd value the remainder is −1, so the result moves up toward zero.
int evenDown(double value)
{
    const int whole = static_cast<int>(std::round(value));
    return whole - whole % 2;
}

// The stored integer must equal one of the enumerators' pixel values exactly; 1000, for instance,
// throws.
RecordingStyle::Resolution readResolution(const json::Json& value)
{
    const std::int64_t raw = json::readInt64(value, "resolution");
    for (RecordingStyle::Resolution resolution : kAllRecordingStyleResolutions) {
        if (static_cast<std::int64_t>(resolution) == raw)
            return resolution;
    }
    throw json::DecodeError("Cannot initialize Resolution from invalid Int value " + std::to_string(raw));
}

RecordingStyle::Format readFormat(const json::Json& value)
{
    // The stored text is compared with the table's raw strings exactly, case included.
    const std::string raw = json::readString(value, "format");
    if (const auto format = fromRaw<RecordingStyle::Format>(raw))
        return *format;
    throw json::DecodeError("Cannot initialize Format from invalid String value " + raw);
}

} // namespace

Presentation RecordingStyle::plainBackground()
{
    Presentation background = Presentation::defaultValue();
    background.padding = 48;
    background.cornerRadius = 12;
    return background;
}

// A function-local static, so it is built on the first call and then shared; its fields are the
// member defaults.
const RecordingStyle& RecordingStyle::plain()
{
    static const RecordingStyle style;
    return style;
}

// The short side is the resolution and the long side scales it by the ratio: landscape 16:9 at
// 1080 gives 1920 × 1080, vertical 9:16 at 720 gives 720 × 1280, portrait 4:5 at 1080 gives 1080 ×
// 1350.
std::optional<RecordingStyle::PixelSize> RecordingStyle::size(Format format, Resolution resolution)
{
    const auto shape = ratio(format);
    if (!shape)
        return std::nullopt;
    const auto [a, b] = *shape;
    const double h = static_cast<double>(resolution);
    if (a >= b)
        return PixelSize { evenDown(a * h / b), evenDown(h) };
    return PixelSize { evenDown(h), evenDown(b * h / a) };
}

json::OrderedJson RecordingStyle::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["backgroundOn"] = backgroundOn;
    out["background"] = background.toJson();
    out["format"] = rawValue(format);
    // Written as the pixel count (720, 1080 or 2160), which readResolution expects back.
    out["resolution"] = static_cast<int>(resolution);
    out["fillFrame"] = fillFrame;
    out["cursor"] = cursor.toJson();
    out["autoZoom"] = autoZoom;
    out["zoomDepth"] = zoomDepth;
    out["zoomSpeed"] = zoomSpeed;
    out["motionBlur"] = motionBlur;
    return out;
}

RecordingStyle RecordingStyle::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "RecordingStyle");
    // Starting from plain() is what lets every absent key keep its default.
    RecordingStyle style = plain();
    style.backgroundOn = r.orDefault("backgroundOn", style.backgroundOn);
    // A present background decodes tolerantly against the default look, not the plain 48/12.
    if (const json::Json* background = r.find("background"))
        style.background = Presentation::fromJson(*background);
    if (const json::Json* format = r.find("format"))
        style.format = readFormat(*format);
    if (const json::Json* resolution = r.find("resolution"))
        style.resolution = readResolution(*resolution);
    style.fillFrame = r.orDefault("fillFrame", style.fillFrame);
    if (const json::Json* cursor = r.find("cursor"))
        style.cursor = CursorStyle::fromJson(*cursor);
    style.autoZoom = r.orDefault("autoZoom", style.autoZoom);
    style.zoomDepth = r.orDefault("zoomDepth", style.zoomDepth);
    style.zoomSpeed = r.orDefault("zoomSpeed", style.zoomSpeed);
    style.motionBlur = r.orDefault("motionBlur", style.motionBlur);
    return style;
}

Expected<RecordingStyle, std::string> RecordingStyle::decode(std::string_view text)
{
    return recording_json::decode<RecordingStyle>(text);
}

std::string_view rawValue(RecordingStyle::Format format)
{
    return info(format).raw;
}

// Exact comparison with each row's raw text; unknown text gives nothing, which readFormat turns
// into a DecodeError.
template <> std::optional<RecordingStyle::Format> fromRaw<RecordingStyle::Format>(std::string_view raw)
{
    for (const FormatInfo& entry : kFormats) {
        if (entry.raw == raw)
            return entry.format;
    }
    return std::nullopt;
}

std::string_view label(RecordingStyle::Format format)
{
    return info(format).label;
}

std::string_view hint(RecordingStyle::Format format)
{
    return info(format).hint;
}

// Nothing for original, whose row has a 0 by 0 ratio.
std::optional<std::pair<int, int>> ratio(RecordingStyle::Format format)
{
    const FormatInfo& entry = info(format);
    if (entry.ratioWidth == 0)
        return std::nullopt;
    return std::pair { entry.ratioWidth, entry.ratioHeight };
}

std::string_view label(RecordingStyle::Resolution resolution)
{
    switch (resolution) {
    case RecordingStyle::Resolution::p720:
        return "720p";
    case RecordingStyle::Resolution::p1080:
        return "1080p";
    case RecordingStyle::Resolution::p2160:
        return "4K";
    }
    // Reached only for a value outside the three enumerators, such as one produced by a cast.
    return "1080p";
}

} // namespace zorv
