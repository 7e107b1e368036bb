#include "ZorvApp/base/LockFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorv {

namespace {

using Refusal = LockFile::Refusal;

Unexpected<Refusal> failed(int code)
{
    return Unexpected(Refusal { Refusal::Kind::failed, 0, QString::fromLocal8Bit(std::strerror(code)) });
}

// Why what `info` describes can't carry the lock; nothing when it can.
std::optional<Refusal> unfit(const struct stat& info, bool folder)
{
    const mode_t type = info.st_mode & S_IFMT;
    if (type != (folder ? S_IFDIR : S_IFREG))
        return Refusal { Refusal::Kind::wrongKind, type, QStringLiteral("it is ") + LockFile::kindName(type) };
    if (info.st_uid != ::geteuid())
        return Refusal { Refusal::Kind::othersOwn, type, QStringLiteral("it belongs to another user") };
    return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A holder that removes the file before letting go (the recordings' locks do) can leave us with a
// lock on a file no longer at the path, which keeps no one off: then the one there now is taken.
constexpr int kTries = 4;

} // namespace

LockFile::LockFile(int fd)
    : fd_(fd)
{
}

LockFile::~LockFile()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

bool LockFile::isAt(const QString& path) const
{
    struct stat held { };
    struct stat there { };
    return ::fstat(fd_, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0
        && sameFile(held, there);
}

QString LockFile::kindName(mode_t type)
{
    switch (type & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("a file");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFLNK:
        return QStringLiteral("a symbolic link");
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("a device");
    default:
        return QStringLiteral("something other than a file");
    }
}

Expected<std::unique_ptr<LockFile>, LockFile::Refusal> LockFile::take(const QString& path, Options options)
{
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY
        | (options.folder ? O_RDONLY | O_DIRECTORY : O_RDWR | O_CREAT | (options.fresh ? O_EXCL : 0));
    const Refusal held { Refusal::Kind::held, 0, QStringLiteral("another holder has it") };
    const auto deadline = std::chrono::steady_clock::now() + options.wait;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Looked at first, so that a device in its place is never opened.
        struct stat seen { };
        if (::lstat(native.constData(), &seen) == 0) {
            if (options.fresh)
                return failed(EEXIST);
            if (const std::optional<Refusal> why = unfit(seen, options.folder))
                return Unexpected(*why);
        } else if (errno != ENOENT || options.folder) {
            return failed(errno);
        }
        const int fd = ::open(native.constData(), flags, 0600);
        if (fd < 0) {
            const int code = errno;
            // Replaced since it was looked at: say by what.
            if (::lstat(native.constData(), &seen) == 0 && !options.fresh)
                if (const std::optional<Refusal> why = unfit(seen, options.folder))
                    return Unexpected(*why);
            return failed(code);
        }
        std::unique_ptr<LockFile> lock(new LockFile(fd));
        struct stat opened { };
        if (::fstat(fd, &opened) != 0)
            return failed(errno);
        if (const std::optional<Refusal> why = unfit(opened, options.folder))
            return Unexpected(*why);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return failed(errno);
            if (std::chrono::steady_clock::now() >= deadline)
                return Unexpected(held);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        struct stat now { };
        if (::lstat(native.constData(), &now) == 0 && sameFile(now, opened))
            return lock;
        // A new file taken away at once was another's to clear.
        if (options.fresh)
            return Unexpected(held);
    }
    return Unexpected(held);
}

} // namespace zorv
