#pragma once

#include "core/image/RgbaImage.h"

#include <filesystem>
#include <optional>

namespace zorv {

// What the history and the project folder need to know of a finished video without playing it.
// Thread-safe; each call opens the file on its own.
namespace VideoProbe {

// The length of the video stream in seconds (the container's when the stream gives none);
// nothing when the file can't be read as video.
std::optional<double> duration(const std::filesystem::path& file);

// The picture shown at `seconds` (the last one when the video is shorter), scaled to fit
// `maxSize` keeping its proportions (never enlarged); nothing when no picture can be decoded.
std::optional<RgbaImage> frame(const std::filesystem::path& file, double seconds, PixelSize maxSize);

} // namespace VideoProbe
} // namespace zorv
