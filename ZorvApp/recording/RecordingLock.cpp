#include "ZorvApp/recording/RecordingLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

namespace {

QByteArray lockPath(const QString& folder)
{
    return QFile::encodeName(QDir(folder).filePath(QLatin1String(RecordingLock::kFile)));
}

} // namespace

RecordingLock::RecordingLock(int fd)
    : fd_(fd)
{
}

RecordingLock::~RecordingLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<RecordingLock> RecordingLock::take(const QString& folder, bool fresh)
{
    // Never through a link, and a FIFO in its place doesn't hold us up.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (fresh ? O_EXCL : 0);
    const int fd = ::open(lockPath(folder).constData(), flags, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RecordingLock>(new RecordingLock(fd));
}

void RecordingLock::removeFile(const QString& folder)
{
    ::unlink(lockPath(folder).constData());
}

} // namespace zorv
