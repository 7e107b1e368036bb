#pragma once

#include <filesystem>

struct AVIOContext;

namespace zorv {

// Flushes and closes an output opened with avio_open; 0 or the first FFmpeg error. The last
// buffered bytes go out here, and closing alone would not report their failure.
int closeOutput(AVIOContext** output);

// Puts a finished file's bytes on the disk; 0 or an FFmpeg error. A full disk may only show when
// the delayed blocks are allocated.
int syncFile(const std::filesystem::path& file);

} // namespace zorv
