/*
 * Reads stored documents and makes or removes this user's folders through open descriptors, never
 * by following links at the path. readDocument opens without blocking, checks the open file is
 * regular and reads in a growing buffer capped one byte past the limit, so an oversized or growing
 * file is refused rather than loaded whole. privateFolderReady and removeOwnFolder check ownership
 * on the opened folder itself. Clearing then walks the tree with removeContents, always relative
 * to an open parent descriptor.
 */
#include "ZorvApp/base/OwnFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::OwnFiles {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Deeper trees are left: we never make more than a few levels, and each level holds a descriptor.
constexpr int kMaxDepth = 32;

// Removes everything inside the open folder; links are removed, never followed.
bool removeContents(int folder, int depth)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate: the caller keeps `folder` open for fstatat and unlinkat and closes it itself.
    const int listing = ::dup(folder);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    bool whole = true;
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info { };
        // AT_SYMLINK_NOFOLLOW makes a link report as a link, so it falls to the plain unlinkat
        // below and is removed, never descended into.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // At kMaxDepth the folder is not opened: it and everything in it stay, and the result
            // turns false.
            const int inner
                = depth < kMaxDepth ? ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            if (inner < 0) {
                whole = false;
                continue;
            }
            // The recursive call comes before `&& whole`, so a folder is still emptied after an
            // earlier entry failed; the failure is only carried forward.
            whole = removeContents(inner, depth + 1) && whole;
            ::close(inner);
            // Removing the inner folder fails if anything stayed inside it, which also marks the
            // result false.
            whole = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && whole;
        } else {
            whole = ::unlinkat(folder, name, 0) == 0 && whole;
        }
    }
    ::closedir(dir);
    return whole;
}

} // namespace

Document readDocument(const QString& path, qint64 maxBytes)
{
    Document document;
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer. O_NOCTTY keeps a terminal
    // at the path from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            document.status = Document::Status::missing;
        } else {
            document.status = Document::Status::refused;
            document.error = systemError(errno);
        }
        return document;
    }
    // Refused from here on unless the read below completes; only that path sets `read`.
    document.status = Document::Status::refused;
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        document.error = systemError(errno);
    } else if (!S_ISREG(info.st_mode)) {
        document.error = QStringLiteral("not a regular file");
    } else if (info.st_size > maxBytes) {
        document.error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    } else {
        // The file may grow while being read: never more than the bound.
        QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(info.st_size, maxBytes) + 1), Qt::Uninitialized);
        // The buffer holds one byte more than the size fstat saw, capped at maxBytes + 1, so a
        // file that grew is noticed. For example, size 100 and maxBytes 1000 give 101 bytes; if
        // all 101 fill, it grows to min(202, 1001) = 202. Growth stops once 1001 bytes are in,
        // which is refused as too large.
        qint64 filled = 0;
        int error = 0;
        for (;;) {
            if (filled == bytes.size()) {
                // A full buffer already past the bound means the file is too large, so reading
                // stops without growing further.
                if (filled > maxBytes)
                    break;
                bytes.resize(static_cast<qsizetype>(std::min<qint64>(filled * 2, maxBytes + 1)));
            }
            const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled));
            // A read cut short by a signal is retried, not treated as an error.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            // Zero bytes means end of file. The loop's only other exits are an error or passing
            // the bound.
            if (n == 0)
                break;
            filled += n;
        }
        if (error != 0) {
            document.error = systemError(error);
        } else if (filled > maxBytes) {
            document.error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        } else {
            // Drops the unused tail of the buffer so `bytes` holds exactly what was read.
            bytes.truncate(static_cast<qsizetype>(filled));
            document.bytes = std::move(bytes);
            document.status = Document::Status::read;
        }
    }
    ::close(fd);
    return document;
}

bool isOwnFolder(const QString& path)
{
    struct stat info { };
    // lstat, not stat: a link at the path reports as a link and fails S_ISDIR, even when it points
    // at one of our folders.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

bool privateFolderReady(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    // Only a missing path is created, with any missing parents. Any other lstat failure gives
    // false. Something else already there goes on to the open below, where O_DIRECTORY and
    // O_NOFOLLOW refuse it.
    if (::lstat(encoded.constData(), &info) != 0) {
        if (errno != ENOENT || !QDir().mkpath(path))
            return false;
    }
    // Checked on the opened folder itself, so a swap after the check changes nothing.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Type, owner and the 0700 mode are all applied through the same descriptor, so they concern
    // one folder. A failed fchmod also counts as not ready.
    const bool ours
        = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours;
}

bool removeOwnFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Nothing at the path counts as removed. A link or non-folder there fails the open and gives
    // false.
    if (fd < 0)
        return errno == ENOENT;
    struct stat info { };
    // Another user's folder is left untouched, contents included.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    // Emptied through the descriptor, so the walk stays inside the folder that was checked even if
    // the path changes meanwhile.
    const bool emptied = removeContents(fd, 0);
    ::close(fd);
    // A link put in its place meanwhile is no folder: rmdir refuses it.
    return ::rmdir(encoded.constData()) == 0 && emptied;
}

} // namespace zorv::OwnFiles
