#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <sys/types.h>

namespace zorv {

// The one writer of files: a reader sees either nothing (or the old file) or the whole new one.
// Every write, flush to disk and close is checked; on any failure the temporary file is removed,
// the old file stays as it was, and the result carries the system's message ("No space left
// on device"). Thread-safe; each call stands alone.
namespace AtomicFile {

enum class Status { written, exists, failed };

struct Result {
    Status status = Status::failed;
    QString error; // for the log and the user, when failed

    bool ok() const { return status == Status::written; }
};

// Replaces `path` with `bytes` through a temporary file in the same folder, keeping the old
// file's permissions.
Result replace(const QString& path, const QByteArray& bytes);

// Creates `path` with `bytes` only when no file of that name exists, atomically: the bytes go
// to a temporary file that is then moved into place with a rename that refuses to replace
// anything. `exists` when the name was taken (also by a file that appeared meanwhile).
Result create(const QString& path, const QByteArray& bytes);

// As create, with a copy of the regular file `source` (never read through a link), read and
// written a piece at a time: a video of any length costs no more memory than a small one.
Result createCopy(const QString& path, const QString& source);

// The system calls that put bytes on disk, behind a seam so tests can make them fail (a full
// disk, a failing flush). Each returns what the system call returns and sets errno likewise.
class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
};

// Replaces the system calls for every later write; null restores the real ones. Returns the
// previous replacement. Not for use while writes are under way.
std::unique_ptr<SystemCalls> setSystemCalls(std::unique_ptr<SystemCalls> calls);

} // namespace AtomicFile
} // namespace zorv
