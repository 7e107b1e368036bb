#pragma once

#include "core/json/Json.h"
#include "core/presentation/Presentation.h"
#include "core/recording/CursorStyle.h"
#include "core/util/Expected.h"
#include "core/util/RawValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorv {

// The look of one exported recording: its background, output shape and size, pointer, zooms
// and motion blur. Nothing is clamped when set or decoded; each consumer limits what it uses.
struct RecordingStyle {
    // The shape of the output canvas.
    enum class Format { original, landscape, square, vertical, portrait };
    // The short side of the canvas, in pixels, for every format but original.
    enum class Resolution { p720 = 720, p1080 = 1080, p2160 = 2160 };

    struct PixelSize {
        int width = 0;
        int height = 0;
        bool operator==(const PixelSize&) const = default;
    };

    // The background of the plain style: the default look with less padding, rounder corners.
    static Presentation plainBackground();

    bool backgroundOn = false;
    Presentation background = plainBackground();
    Format format = Format::original;
    Resolution resolution = Resolution::p1080;
    bool fillFrame = false;
    CursorStyle cursor;
    bool autoZoom = false;
    double zoomDepth = 1.8;
    double zoomSpeed = 0.8;
    double motionBlur = 0;

    bool operator==(const RecordingStyle&) const = default;

    // The default style (equal to a default-constructed one), built once.
    static const RecordingStyle& plain();

    // Canvas size of a format at a resolution; nothing for original (the canvas follows the
    // source). Both sides even; the short side is the resolution.
    static std::optional<PixelSize> size(Format format, Resolution resolution);

    // All ten keys in field order.
    json::OrderedJson toJson() const;
    // Tolerant: a missing or null key keeps the plain value; a wrong form, an unknown format
    // text or a resolution other than 720, 1080 or 2160 throws json::DecodeError.
    static RecordingStyle fromJson(const json::Json& value);
    // The same from JSON text (the older "recordingStyle" setting holds one style).
    static Expected<RecordingStyle, std::string> decode(std::string_view text);
};

inline constexpr RecordingStyle::Format kAllRecordingStyleFormats[]
    = { RecordingStyle::Format::original, RecordingStyle::Format::landscape, RecordingStyle::Format::square,
          RecordingStyle::Format::vertical, RecordingStyle::Format::portrait };
inline constexpr RecordingStyle::Resolution kAllRecordingStyleResolutions[]
    = { RecordingStyle::Resolution::p720, RecordingStyle::Resolution::p1080, RecordingStyle::Resolution::p2160 };

std::string_view rawValue(RecordingStyle::Format format);
template <> std::optional<RecordingStyle::Format> fromRaw<RecordingStyle::Format>(std::string_view raw);
// "Original", "16:9", "1:1", "9:16", "4:5".
std::string_view label(RecordingStyle::Format format);
// "The recording's own size", "Landscape, for YouTube and slides" …
std::string_view hint(RecordingStyle::Format format);
// Width and height of the shape; nothing for original.
std::optional<std::pair<int, int>> ratio(RecordingStyle::Format format);

// "720p", "1080p", "4K".
std::string_view label(RecordingStyle::Resolution resolution);

} // namespace zorv
