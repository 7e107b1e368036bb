#include "ZorvApp/base/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::AtomicFile {

namespace {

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

} // namespace

Result replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return failure(error);
    }
    if (!file.commit())
        return failure(file.errorString());
    return { Status::written, {} };
}

Result create(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return { Status::exists, {} };
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.zorv-XXXXXX.part"));
    if (!temporary.open())
        return failure(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return failure(temporary.errorString());
    // Saved images are ordinary user files: readable as any new file would be.
    ::fchmod(temporary.handle(), 0666 & ~processUmask());
    const int error = moveWithoutReplacing(QFile::encodeName(temporary.fileName()), QFile::encodeName(path));
    if (error == EEXIST)
        return { Status::exists, {} };
    if (error != 0)
        return failure(systemError(error));
    // The temporary name is gone; keep QTemporaryFile from removing the new file's old name.
    temporary.setAutoRemove(false);
    return { Status::written, {} };
}

} // namespace zorv::AtomicFile
