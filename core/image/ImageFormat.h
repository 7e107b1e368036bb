#pragma once

#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The file formats still images are saved in; stored under "exportFormat" as the raw value.
enum class ImageFormat { png, jpeg, heic };

inline constexpr ImageFormat kAllImageFormats[] = { ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic };

std::string_view rawValue(ImageFormat format);
// Exact, case-sensitive: "jpg" and "PNG" name no format.
template <> std::optional<ImageFormat> fromRaw<ImageFormat>(std::string_view raw);

// Written after a dot by the callers: "png", "jpg", "heic".
std::string_view fileExtension(ImageFormat format);
// What the Saving preferences show: "PNG (lossless)", "JPEG", "HEIC".
std::string_view label(ImageFormat format);
// The formats that take the "exportQuality" setting when encoded.
bool isLossy(ImageFormat format);

// The name of the one-pixel-per-point companion of a saved file: `name` is a file name without
// its extension, and "@1x" goes before the dot the caller adds.
std::string oneXName(std::string_view name);

json::OrderedJson toJson(ImageFormat format);
// The raw value as a JSON string; throws json::DecodeError for anything else.
ImageFormat imageFormatFromJson(const json::Json& value);

} // namespace zorv
