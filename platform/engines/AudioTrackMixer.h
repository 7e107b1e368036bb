#pragma once

#include "core/recording/RecordingError.h"

#include <atomic>
#include <filesystem>
#include <optional>

namespace zorv {

// Folds the separate audio tracks of a recording (the computer's sound and the microphone) into
// one stereo AAC track, copying the video as it is stored. Runs on the calling thread; call it
// off the main thread.
namespace AudioTrackMixer {

// Rewrites `file` in place with one mixed audio track. A file with fewer than two audio
// tracks or no video is left as it is. The new file is made beside the old one and replaces
// it only once complete: on failure the file keeps its separate tracks and no temporary file
// remains. Ends with the cancelled kind soon after `cancel` (when given) is set.
std::optional<RecordingError> mixDown(const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

} // namespace AudioTrackMixer

} // namespace zorv
