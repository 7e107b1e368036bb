#pragma once

#include "core/util/Expected.h"

#include <QString>

#include <memory>

namespace zorv {

class LockFile;

// Who is making, finishing or editing a recording: an advisory lock on a file in the recording's
// folder, held for as long as a process works on it. A crashed process's lock is gone with it; a
// live one's is not, so no other copy of the program recovers, moves or removes what it is still
// writing or has open. The lock travels with the folder when it is renamed. Any thread; one owner
// at a time.
class RecordingLock {
public:
    static constexpr const char* kFile = "recording.lock";

    // The lock of `folder`, taken without waiting; why not, in words for the log, when another
    // holder has it or the lock file can't be had. Something no copy ever locks in the lock
    // file's place (a link, a folder, a FIFO) holds nothing back: it is removed (a link itself,
    // never what it points to) with a log line naming it, and the lock taken. `fresh` is for a
    // folder just made: the lock file must be new, so a copy that took it first keeps it.
    static Expected<std::unique_ptr<RecordingLock>, QString> take(const QString& folder, bool fresh = false);
    ~RecordingLock();
    RecordingLock(const RecordingLock&) = delete;
    RecordingLock& operator=(const RecordingLock&) = delete;

    // The folder is finished with: its lock file goes, while still held, so no one takes a stale
    // copy of it. `folder` is where the lock's folder is now.
    static void removeFile(const QString& folder);
    // The same, only when the lock file in `folder` is still this lock's own.
    void removeOwnFile(const QString& folder) const;

private:
    explicit RecordingLock(std::unique_ptr<LockFile> file);
    std::unique_ptr<LockFile> file_;
};

} // namespace zorv
