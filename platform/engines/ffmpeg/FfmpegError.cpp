/*
 * Turns an FFmpeg error code into the library's message for it, or into "error N" when av_strerror
 * cannot describe the code.
 */
#include "platform/engines/ffmpeg/FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace zorv {

std::string ffmpegErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0)
        return "error " + std::to_string(error);
    return text;
}

} // namespace zorv
