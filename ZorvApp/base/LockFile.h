#pragma once

#include "core/util/Expected.h"

#include <QString>

#include <chrono>
#include <memory>
#include <sys/types.h>

namespace zorv {

// An advisory lock (flock) held for as long as the object lives: how copies of the program (and
// the agent server) keep off what another one works on. Only a regular file of the user's is
// locked (or, for a folder lock, a folder of theirs): the path is never followed through a link,
// and a FIFO or device in its place neither holds us up nor is opened. The lock belongs to the
// open file, so two locks on one file part even threads of one process. Any thread.
class LockFile {
public:
    struct Refusal {
        enum class Kind {
            held, // another holder has it
            wrongKind, // something else is at the path: a link, a FIFO, a folder …
            othersOwn, // it belongs to another user
            failed, // the system refused
        };
        Kind kind = Kind::failed;
        mode_t type = 0; // what is at the path (S_IFMT bits), for the two kinds above
        QString reason; // in words, for the log and the user
    };
    struct Options {
        // A file that must be new: whoever made it keeps it.
        bool fresh = false;
        // Locks the folder at the path itself, not a file.
        bool folder = false;
        // How long another holder is waited for; none: one try.
        std::chrono::milliseconds wait { 0 };
    };

    // Takes the lock, creating the file (0600) when missing.
    static Expected<std::unique_ptr<LockFile>, Refusal> take(const QString& path, Options options);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Whether what is at `path` (never followed) is the file this lock is on.
    bool isAt(const QString& path) const;

    // "a symbolic link", "a FIFO", "a folder" …: what an entry of the type `type` is.
    static QString kindName(mode_t type);

private:
    explicit LockFile(int fd);
    int fd_ = -1;
};

} // namespace zorv
