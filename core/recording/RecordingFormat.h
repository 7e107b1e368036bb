#pragma once

#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// The output file formats of a recording; the "recordingFormat" setting holds the raw text.
enum class RecordingFormat { mp4, gif };

inline constexpr RecordingFormat kAllRecordingFormats[] = { RecordingFormat::mp4, RecordingFormat::gif };

std::string_view rawValue(RecordingFormat format);
// Exact text only: "GIF" or "mov" give nothing.
template <> std::optional<RecordingFormat> fromRaw<RecordingFormat>(std::string_view raw);
std::string_view fileExtension(RecordingFormat format);
// "MP4 video", "Animated GIF".
std::string_view label(RecordingFormat format);

} // namespace zorv
