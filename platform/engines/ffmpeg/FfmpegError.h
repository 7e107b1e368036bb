#pragma once

#include <string>

namespace zorv {

// FFmpeg's own words for an error code ("No space left on device", "Invalid argument").
std::string ffmpegErrorText(int error);

} // namespace zorv
