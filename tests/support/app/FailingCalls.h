#pragma once

#include "ZorvApp/base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace zorv::test {

// The disk fills up after `room` bytes; flushing or closing can be made to fail as well.
class FailingCalls : public AtomicFile::SystemCalls {
public:
    std::size_t room = SIZE_MAX;
    int fsyncError = 0;
    int closeError = 0;

    ssize_t write(int fd, const void* data, std::size_t size) override
    {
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
        if (fsyncError) {
            errno = fsyncError;
            return -1;
        }
        return SystemCalls::fsync(fd);
    }
    int close(int fd) override
    {
        SystemCalls::close(fd);
        if (closeError) {
            errno = closeError;
            return -1;
        }
        return 0;
    }
};

// Every write through the atomic writer finds the disk full (after `room` bytes) while it lives.
class FullDisk {
public:
    explicit FullDisk(std::size_t room = 0)
    {
        auto calls = std::make_unique<FailingCalls>();
        calls->room = room;
        AtomicFile::setSystemCalls(std::move(calls));
    }
    ~FullDisk() { AtomicFile::setSystemCalls(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

} // namespace zorv::test
