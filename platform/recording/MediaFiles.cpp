/*
 * Writes a file under a temporary sibling name and moves it into place durably; system errors come
 * back as FFmpeg codes through AVERROR(errno).
 */
#include "platform/recording/MediaFiles.h"

#include "core/util/Uuid.h"
#include "platform/recording/FfmpegError.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zorv {

std::filesystem::path siblingTemporaryPath(
    const std::filesystem::path& destination, const std::string& extension, bool hidden)
{
    // A fresh UUID per call keeps temporaries in one folder apart; hidden ones start with a dot.
    const std::string name = (hidden ? "." : "") + Uuid::generate().text() + extension;
    return destination.parent_path() / name;
}

int closeOutput(AVIOContext** output)
{
    if (!output || !*output)
        return 0;
    avio_flush(*output);
    // An error the stream already met wins over one from closing; with neither, the result is 0.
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
    // EINVAL, a file that doesn't support syncing, isn't counted as a failure.
    if (::fsync(fd) != 0 && errno != EINVAL)
        result = AVERROR(errno);
    ::close(fd);
    return result;
}

std::optional<RecordingError> replaceWithTemporary(
    const std::filesystem::path& temporary, const std::filesystem::path& destination)
{
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        // Read before remove, which may overwrite errno.
        const int error = AVERROR(errno);
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return RecordingError::writeFailed(ffmpegErrorText(error));
    }
    // The rename is only durable once the folder's entry is on disk too.
    std::filesystem::path folder = destination.parent_path();
    // A bare file name has an empty parent, which means the current folder.
    if (folder.empty())
        folder = ".";
    // Failing to open or sync the folder is ignored: the file is already in place.
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return std::nullopt;
}

} // namespace zorv
