#include "ZorvApp/base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zorv::AtomicFile {

namespace {

SystemCalls& realCalls()
{
    static SystemCalls calls;
    return calls;
}

std::unique_ptr<SystemCalls>& replacement()
{
    static std::unique_ptr<SystemCalls> calls;
    return calls;
}

SystemCalls& calls()
{
    return replacement() ? *replacement() : realCalls();
}

Result failure(const QString& text)
{
    return { Status::failed, text };
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Moves `from` to `to` unless `to` exists: renameat2 where the file system supports it, else
// a hard link (which also refuses an existing name) and the removal of the temporary name.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Read once: umask can only be read by setting it, which must not race with itself.
mode_t processUmask()
{
    static std::once_flag once;
    static mode_t mask = 022;
    std::call_once(once, [] {
        mask = ::umask(0);
        ::umask(mask);
    });
    return mask;
}

// A file of ours being written next to its final name, removed unless kept.
class Temporary {
public:
    explicit Temporary(const QString& target)
    {
        // Short, so that it fits wherever the final name fits.
        QByteArray pattern = QFile::encodeName(QFileInfo(target).absolutePath() + QStringLiteral("/.zorv-XXXXXX.part"));
        fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC); // 5: ".part"
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        path_ = pattern;
    }
    ~Temporary()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_ && !path_.isEmpty())
            ::unlink(path_.constData());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool opened() const { return fd_ >= 0; }
    int openError() const { return error_; }
    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }

    // Writes every byte, then flushes them to disk and closes; the errno of the first failure.
    int writeAll(const QByteArray& bytes)
    {
        if (const int error = write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            return error;
        return finish();
    }

    // Writes every byte; the errno of a failure.
    int write(const char* data, std::size_t left)
    {
        while (left > 0) {
            const ssize_t written = calls().write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return EIO;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        return 0;
    }

    // Flushes what was written to disk and closes; the errno of a failure.
    int finish()
    {
        if (calls().fsync(fd_) != 0)
            return errno;
        const int fd = fd_;
        fd_ = -1;
        // A failed close may mean the data never reached the disk (network file systems).
        if (calls().close(fd) != 0)
            return errno;
        return 0;
    }
    void keep() { kept_ = true; }

private:
    int fd_ = -1;
    int error_ = 0;
    QByteArray path_;
    bool kept_ = false;
};

// Makes the rename itself durable; a folder that can't be synced changes nothing already done.
void syncFolderOf(const QString& path)
{
    const int fd
        = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ssize_t SystemCalls::write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int SystemCalls::fsync(int fd)
{
    return ::fsync(fd);
}

int SystemCalls::close(int fd)
{
    return ::close(fd);
}

std::unique_ptr<SystemCalls> setSystemCalls(std::unique_ptr<SystemCalls> replacementCalls)
{
    std::unique_ptr<SystemCalls> previous = std::move(replacement());
    replacement() = std::move(replacementCalls);
    return previous;
}

Result replace(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    Temporary temporary(path);
    if (!temporary.opened())
        return failure(systemError(temporary.openError()));
    struct stat existing { };
    const mode_t mode = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        ? (existing.st_mode & 07777)
        : (0666 & ~processUmask());
    ::fchmod(temporary.fd(), mode);
    if (const int error = temporary.writeAll(bytes))
        return failure(systemError(error));
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        return failure(systemError(errno));
    temporary.keep();
    syncFolderOf(path);
    return { Status::written, {} };
}

namespace {

// Creates `path` with what `fill` writes into the temporary file (an errno on failure).
Result createWith(const QString& path, const std::function<int(Temporary&)>& fill)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return { Status::exists, {} };
    Temporary temporary(path);
    if (!temporary.opened())
        return failure(systemError(temporary.openError()));
    // Saved images are ordinary user files: readable as any new file would be.
    ::fchmod(temporary.fd(), 0666 & ~processUmask());
    if (const int error = fill(temporary))
        return failure(systemError(error));
    const int error = moveWithoutReplacing(temporary.path(), QFile::encodeName(path));
    if (error == EEXIST)
        return { Status::exists, {} };
    if (error != 0)
        return failure(systemError(error));
    // The temporary name is gone (moved, or linked and removed).
    temporary.keep();
    syncFolderOf(path);
    return { Status::written, {} };
}

} // namespace

Result create(const QString& path, const QByteArray& bytes)
{
    return createWith(path, [&](Temporary& temporary) { return temporary.writeAll(bytes); });
}

Result createCopy(const QString& path, const QString& source)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return failure(systemError(errno));
    struct stat info { };
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(from);
        return failure(QStringLiteral("not a regular file"));
    }
    const Result result = createWith(path, [&](Temporary& temporary) {
        std::vector<char> piece(1 << 20);
        for (;;) {
            const ssize_t read = ::read(from, piece.data(), piece.size());
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                return errno;
            if (read == 0)
                break;
            if (const int error = temporary.write(piece.data(), static_cast<std::size_t>(read)))
                return error;
        }
        return temporary.finish();
    });
    ::close(from);
    return result;
}

} // namespace zorv::AtomicFile
