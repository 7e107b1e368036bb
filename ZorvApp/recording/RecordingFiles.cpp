#include "ZorvApp/recording/RecordingFiles.h"

#include "ZorvApp/base/OwnFiles.h"

#include "ZorvApp/base/AtomicFile.h"
#include "core/capture/FilenameTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::RecordingFiles {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

Expected<QString, QString> ensurePrivateFolder(const QString& folder)
{
    const QByteArray path = native(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        if (error != ENOENT || !QDir().mkpath(QFileInfo(folder).absolutePath())
            || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
            return Unexpected(QStringLiteral("couldn't create ") + folder + QStringLiteral(": ") + systemError(error));
    }
    // Opened without following a link, then checked through the open descriptor, so nothing
    // can be swapped in between the check and the chmod.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Unexpected(folder + QStringLiteral(" is not a folder of ours: ") + systemError(errno));
    struct stat info { };
    const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
    const bool private_ = ours && ((info.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!ours)
        return Unexpected(folder + QStringLiteral(" is not a folder of ours"));
    if (!private_)
        return Unexpected(QStringLiteral("couldn't make ") + folder + QStringLiteral(" private"));
    return folder;
}

void removeFolder(const QString& folder)
{
    struct stat info { };
    if (::lstat(native(folder).constData(), &info) != 0)
        return;
    if (S_ISLNK(info.st_mode)) {
        QFile::remove(folder);
        return;
    }
    OwnFiles::removeOwnFolder(folder);
}

Expected<QString, QString> moveInto(const QString& file, const QString& folder, const std::string& base)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return Unexpected(QStringLiteral("couldn't create the folder ") + folder);
    const QDir dir(folder);
    auto taken = [&](const std::string& name) { return QFileInfo::exists(dir.filePath(QString::fromStdString(name))); };

    std::optional<QByteArray> bytes; // read once, when a copy is needed
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::optional<std::string> name = FilenameTemplate::uniqueFilename(base, "mp4", taken);
        if (!name)
            break;
        const QString target = dir.filePath(QString::fromStdString(*name));
        // link() never replaces an existing file, so a name taken meanwhile is skipped.
        if (::link(native(file).constData(), native(target).constData()) == 0) {
            QFile::remove(file);
            return target;
        }
        if (errno == EEXIST)
            continue;
        if (!bytes) {
            QFile source(file);
            if (!QFileInfo(file).isFile() || QFileInfo(file).isSymLink() || !source.open(QIODevice::ReadOnly))
                return Unexpected(QStringLiteral("couldn't read ") + file);
            bytes = source.readAll();
            if (source.error() != QFileDevice::NoError)
                return Unexpected(
                    QStringLiteral("couldn't read ") + file + QStringLiteral(": ") + source.errorString());
        }
        const AtomicFile::Result written = AtomicFile::create(target, *bytes);
        if (written.status == AtomicFile::Status::exists)
            continue;
        if (!written.ok())
            return Unexpected(written.error);
        QFile::remove(file);
        return target;
    }
    return Unexpected(QStringLiteral("every file name is taken"));
}

} // namespace zorv::RecordingFiles
