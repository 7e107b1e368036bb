/*
 * Makes a uniquely named temporary beside a destination, then renames it over that destination.
 * Callers write and sync the file under the siblingTemporaryPath name, then call
 * replaceWithTemporary. Both sit in one folder, so the rename replaces the old file in a single
 * step.
 */
#include "platform/engines/MediaFiles.h"

#include "core/util/Uuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace zorv {

std::filesystem::path siblingTemporaryPath(
    const std::filesystem::path& destination, const std::string& extension, bool hidden)
{
    const std::string name = (hidden ? "." : "") + Uuid::generate().text() + extension;
    return destination.parent_path() / name;
}

std::optional<RecordingError> replaceWithTemporary(
    const std::filesystem::path& temporary, const std::filesystem::path& destination)
{
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        // errno is saved first because the remove that follows may overwrite it.
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return RecordingError::writeFailed(std::generic_category().message(error));
    }
    // The rename is only durable once the folder's entry is on disk too.
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty())
        folder = ".";
    // The folder is opened only to fsync its entry; if it can't be opened, the move still counts
    // as a success.
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return std::nullopt;
}

} // namespace zorv
