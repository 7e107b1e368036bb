#pragma once

#include "core/recording/RecordingError.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zorv {

// A new, unused name for a temporary file beside `destination`, ending in `extension` (".mp4").
// Hidden when `hidden`, so file managers don't show a file still being written.
std::filesystem::path siblingTemporaryPath(
    const std::filesystem::path& destination, const std::string& extension, bool hidden);

// Moves a finished, synced temporary file over `destination` in one step and makes the move
// itself durable. On failure the temporary file is removed and the destination is unchanged.
std::optional<RecordingError> replaceWithTemporary(
    const std::filesystem::path& temporary, const std::filesystem::path& destination);

} // namespace zorv
