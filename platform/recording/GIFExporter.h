#pragma once

#include "core/recording/RecordingError.h"

#include <filesystem>
#include <optional>

namespace zorv {

// Turns a video file, as it is, into an animated GIF that loops forever: 15 pictures a second
// and at most 1000 pixels wide. Runs on the calling thread; call it off the main thread.
namespace GIFExporter {

// Nothing once the GIF is at `gif`. noFrames when the file has no video or nothing decodes;
// writeFailed when the video can't be read or the GIF can't be written, and then no GIF (nor
// any part of one) is left at `gif`.
std::optional<RecordingError> exportVideo(const std::filesystem::path& video, const std::filesystem::path& gif);

} // namespace GIFExporter

} // namespace zorv
