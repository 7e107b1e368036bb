#include "ZorvApp/base/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zorv {

namespace {

constexpr qint64 kChunk = 1 << 20;

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes)
{
    // Opened without blocking, then checked on the open descriptor: a file swapped for a FIFO
    // between a check and the open can't make us wait.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read as large as fstat saw it, not as the limit allows: a read reserves all it may get, and
    // a small document shouldn't take the largest allowed of address space. The file may have
    // grown since: read on to its end, no more than allowed, and refuse what is longer.
    QByteArray bytes = file.read(info.st_size + 1);
    while (bytes.size() <= maxBytes && file.error() == QFileDevice::NoError) {
        const QByteArray more = file.read(std::min<qint64>(maxBytes + 1 - bytes.size(), kChunk));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace zorv
