#pragma once

#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zorv {

// Mends the video of a recording a crash cut short, so that what is delivered of it plays to its
// end. Runs on the calling thread; call it off the main thread.
namespace VideoRepair {

// What a video holds up to its first damage.
struct WholeFrames {
    long long frames = 0; // whole video frames
    double seconds = 0; // how long they play
    // Where the file was cut and why ("the file ends inside a frame"); nothing when it was whole
    // and left as it is.
    std::optional<std::string> damage;
    std::int64_t droppedBytes = 0; // of the file, after the last whole packet
    // Why the damage couldn't be cut away (a full disk, a quit): the file was left as it was.
    std::optional<RecordingError> unwritten;
};

// Keeps every whole frame of `file` (and its sound) up to the first packet that is missing or
// cut short, and drops the rest, rewriting the file in place only when anything goes: the new
// file is made beside it and replaces it once complete. Fails with noFrames when not one whole
// frame is left, the first doesn't decode or the file has no video, with writeFailed and the
// reason when it can't be read, and with cancelled soon after `cancel` (when given) is set; the
// file is then left as it was.
Expected<WholeFrames, RecordingError> keepWholeFrames(
    const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

} // namespace VideoRepair

} // namespace zorv
