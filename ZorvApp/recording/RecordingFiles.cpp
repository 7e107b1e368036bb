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

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

Expected<QString, QString> ensurePrivateFolder(const QString& folder)
{
    if (!OwnFiles::privateFolderReady(folder))
        return Unexpected(folder + QStringLiteral(" is not a private folder of ours"));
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

Expected<QString, QString> moveInto(
    const QString& file, const QString& folder, const std::string& base, Keep keep, const std::string& ext)
{
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return Unexpected(QStringLiteral("couldn't create the folder ") + folder);
    const QDir dir(folder);
    auto taken = [&](const std::string& name) { return QFileInfo::exists(dir.filePath(QString::fromStdString(name))); };

    std::optional<QByteArray> bytes; // read once, when a copy is needed
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::optional<std::string> name = FilenameTemplate::uniqueFilename(base, ext, taken);
        if (!name)
            break;
        const QString target = dir.filePath(QString::fromStdString(*name));
        // link() never replaces an existing file, so a name taken meanwhile is skipped.
        if (keep == Keep::none) {
            if (::link(native(file).constData(), native(target).constData()) == 0) {
                QFile::remove(file);
                return target;
            }
            if (errno == EEXIST)
                continue;
        }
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
        if (keep == Keep::none)
            QFile::remove(file);
        return target;
    }
    return Unexpected(QStringLiteral("every file name is taken"));
}

} // namespace zorv::RecordingFiles
