/*
 * Finishes written output: closes an FFmpeg output while reporting any write error, and forces a
 * finished file's data to disk; each returns 0 or a negative FFmpeg error code.
 */
#include "platform/engines/ffmpeg/FfmpegOutput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorv {

int closeOutput(AVIOContext** output)
{
    if (!output || !*output)
        return 0;
    avio_flush(*output);
    int result = (*output)->error < 0 ? (*output)->error : 0;
    if (int error = avio_closep(output); error < 0 && result == 0)
        result = error;
    return result;
}

int syncFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return AVERROR(errno);
    int result = 0;
    // EINVAL means the file can't be synchronized, which counts as success.
    if (::fsync(fd) != 0 && errno != EINVAL)
        result = AVERROR(errno);
    ::close(fd);
    return result;
}

} // namespace zorv
