#pragma once

#include "ZorvApp/base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace zorv::test {

// The disk fills up after `room` bytes; flushing or closing can be made to fail as well. With
// `onlyUnder`, only files in that folder are refused: a save folder on a full disk of its own.
class FailingCalls : public AtomicFile::SystemCalls {
public:
    std::size_t room = SIZE_MAX;
    int fsyncError = 0;
    int closeError = 0;
    std::string onlyUnder;

    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        if (!onlyUnder.empty() && !isUnder(fd))
            return SystemCalls::write(fd, data, size);
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t now = std::min(size, room);
        room -= now;
        return SystemCalls::write(fd, data, now);
    }
    int fsync(int fd) override
    {
        if (fsyncError && (onlyUnder.empty() || isUnder(fd))) {
            errno = fsyncError;
            return -1;
        }
        return SystemCalls::fsync(fd);
    }
    int close(int fd) override
    {
        const bool fails = closeError && (onlyUnder.empty() || isUnder(fd));
        SystemCalls::close(fd);
        if (fails) {
            errno = closeError;
            return -1;
        }
        return 0;
    }

private:
    bool isUnder(int fd) const
    {
        std::error_code error;
        const std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
        return path.starts_with(onlyUnder + "/");
    }
};

// Every write through the atomic writer finds the disk full (after `room` bytes) while it lives;
// with `folder`, only writes into that folder do.
class FullDisk {
public:
    explicit FullDisk(std::size_t room = 0, std::string folder = {})
    {
        auto calls = std::make_unique<FailingCalls>();
        calls->room = room;
        calls->onlyUnder = std::move(folder);
        AtomicFile::setSystemCalls(std::move(calls));
    }
    ~FullDisk() { AtomicFile::setSystemCalls(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

} // namespace zorv::test
