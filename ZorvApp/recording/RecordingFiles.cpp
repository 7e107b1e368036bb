/*
 * Manages screen recordings on disk. It makes a spool folder for each recording under the
 * recordings folder, handles the older spool files in the temporary folder, finds at start-up what
 * a crash or quit left unfinished, and moves each finished file to a free name where it belongs.
 * New spool folders are created with mode 0700 and locked at once through RecordingLock.
 * takeUnfinished takes each folder's lock before sorting it into "video to finish", "lost" or
 * "nothing recorded", so a folder another live copy holds is only logged and skipped. Names come
 * from FilenameTemplate::uniqueFilename with a plain existence check, so moveInto still retries
 * when a name is taken between choosing and creating.
 */
#include "ZorvApp/recording/RecordingFiles.h"

#include "ZorvApp/base/OwnFiles.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/recording/RecordingLock.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "core/capture/FilenameTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv::RecordingFiles {

namespace {

// The filesystem's byte encoding of the path, as mkdir, link and lstat take char strings.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Only checks that no file exists yet; nothing is created, so the name can be taken before the
// caller uses it.
std::optional<QString> freeName(const QDir& dir, const std::string& base, const std::string& ext)
{
    const std::optional<std::string> name
        = FilenameTemplate::uniqueFilename(base, ext, [&](const std::string& candidate) {
              return QFileInfo::exists(dir.filePath(QString::fromStdString(candidate)));
          });
    if (!name)
        return std::nullopt;
    return dir.filePath(QString::fromStdString(*name));
}

} // namespace

QString tempFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Zorv-Recordings"));
}

void removeTempFiles()
{
    // In the shared temporary folder: a link or someone else's folder there is not ours to empty.
    const QStringList kept = leftoverSpoolFiles();
    // With no leftover spool files the whole folder goes through removeFolder, which unlinks a
    // link in its place instead of following it.
    if (kept.isEmpty()) {
        removeFolder(tempFolder());
        return;
    }
    // A recording not yet safely elsewhere waits for the next start, which makes it a project.
    const QDir dir(tempFolder());
    for (const QFileInfo& entry :
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (kept.contains(entry.absoluteFilePath()))
            continue;
        // Real subfolders go through removeFolder; links and files are unlinked, so nothing a link
        // points at is touched.
        if (entry.isDir() && !entry.isSymLink())
            removeFolder(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

namespace {

const QString kSpoolPrefix = QStringLiteral("recording-");
const QString kSpoolSuffix = QStringLiteral(".mp4");

} // namespace

QString newSpoolFile(const QString& folder)
{
    // A random UUID gives a unique name without looking at the folder; the prefix and suffix are
    // what leftoverSpoolFiles matches.
    return QDir(folder).filePath(kSpoolPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + kSpoolSuffix);
}

QStringList leftoverSpoolFiles()
{
    QStringList files;
    // A temporary folder of that name that fails isOwnFolder yields no files.
    if (!OwnFiles::isOwnFolder(tempFolder()))
        return files;
    const QDir dir(tempFolder());
    // Empty files are not listed, so removeTempFiles deletes them with the rest.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (entry.fileName().startsWith(kSpoolPrefix) && entry.fileName().endsWith(kSpoolSuffix) && !entry.isSymLink()
            && entry.size() > 0)
            files.push_back(entry.absoluteFilePath());
    return files;
}

QString spoolRoot()
{
    return QDir(RecordingProject::rootFolder()).filePath(QStringLiteral(".spool"));
}

Expected<Spool, QString> newSpool()
{
    const QString root = RecordingProject::rootFolder();
    // The isDir check rejects a root path that exists but is not a folder.
    if (!QDir().mkpath(root) || !QFileInfo(root).isDir())
        return Unexpected(QStringLiteral("couldn't create the folder ") + root);
    const Expected<QString, QString> spools = ensurePrivateFolder(spoolRoot());
    if (!spools)
        return Unexpected(spools.error());
    QString why;
    // Up to four tries, each in a new UUID folder. A failing mkdir ends at once with errno's text;
    // only a lock that can't be taken moves on to the next try.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString folder = QDir(*spools).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (::mkdir(native(folder).constData(), 0700) != 0)
            return Unexpected(QStringLiteral("couldn't create the folder ") + folder + QStringLiteral(": ")
                + QString::fromLocal8Bit(std::strerror(errno)));
        // Another copy starting up may have taken the new folder for a crash's leftover first:
        // it is then that copy's to clear, and this recording takes another.
        auto lock = RecordingLock::take(folder, true);
        // The folder and its lock go out together, so the lock is held from right after the folder
        // is made.
        if (lock)
            return Spool { folder, std::move(*lock) };
        why = lock.error();
        // The folder is removed only if its lock can be taken now, and it is removed while that
        // lock is held. Otherwise it stays for the process holding it.
        if (const auto unused = RecordingLock::take(folder))
            OwnFiles::removeOwnFolder(folder);
    }
    // After four failed locks the error reported is the last lock error.
    return Unexpected(QStringLiteral("couldn't lock a recording folder in ") + *spools + QStringLiteral(": ") + why);
}

namespace {

bool holdsRegularFile(const QString& folder, const char* name, bool nonEmpty)
{
    const QFileInfo file(QDir(folder).filePath(QLatin1String(name)));
    // A link never counts, even to a regular file; nonEmpty also requires a size above zero.
    return file.isFile() && !file.isSymLink() && (!nonEmpty || file.size() > 0);
}

// Why a spool folder without a video to finish lost its recording; nothing when no recording
// ever began in it (a start that failed or was cancelled in a crash).
std::optional<QString> lostRecording(const QString& folder)
{
    // Only called when there is no non-empty raw.mp4, so a regular file here is an empty video.
    if (holdsRegularFile(folder, kSpoolVideo, false))
        return QStringLiteral("its video is empty");
    // No usable video but a non-empty pointer log means capture had begun.
    if (holdsRegularFile(folder, kPointerLog, true))
        return QStringLiteral("no video was written");
    return std::nullopt;
}

// What a render or a sound mix killed half-way leaves in a project folder: its temporary file,
// named after a new UUID. Regular files only: a link of that name is left alone.
QStringList partialRenders(const QString& folder)
{
    // Uppercase hex only, with an optional leading dot; the extension must be mp4 or gif.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.?[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(mp4|gif)$"));
    QStringList found;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!entry.isSymLink() && entry.isFile() && pattern.match(entry.fileName()).hasMatch())
            found << entry.absoluteFilePath();
    return found;
}

void leftAlone(const QString& folder, const QString& why)
{
    logLine(QStringLiteral("left the recording in ") + folder + QStringLiteral(" alone: ") + why);
}

} // namespace

Unfinished takeUnfinished()
{
    Unfinished found;
    // Legacy files are listed but not locked.
    found.legacyFiles = leftoverSpoolFiles();
    if (OwnFiles::isOwnFolder(spoolRoot())) {
        const QDir spools(spoolRoot());
        for (const QFileInfo& entry :
            spools.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString path = entry.absoluteFilePath();
            if (OwnFiles::isOwnFolder(path)) {
                // A lock that can't be taken means another process may be working here: the folder
                // is logged and skipped.
                auto taken = RecordingLock::take(path);
                if (!taken) {
                    leftAlone(path, taken.error());
                    continue;
                }
                std::shared_ptr<RecordingLock> lock = std::move(*taken);
                // A non-empty video means a spool to finish; otherwise a lost recording with its
                // reason; otherwise the folder is removed while still locked.
                if (holdsRegularFile(path, kSpoolVideo, true)) {
                    found.spools << path;
                    found.locks.push_back(std::move(lock));
                } else if (std::optional<QString> why = lostRecording(path)) {
                    found.lost.emplace_back(path, std::move(*why));
                    found.locks.push_back(std::move(lock));
                } else {
                    logLine(QStringLiteral("removed the spool folder ") + path
                        + QStringLiteral(": nothing was recorded in it"));
                    OwnFiles::removeOwnFolder(path);
                }
            } else if (entry.isFile() && !entry.isSymLink()) {
                QFile::remove(path);
            }
        }
    }
    for (const RecordingProject& project : RecordingProject::all()) {
        // Only projects holding the facts file or a partial render are locked; every other project
        // is not touched.
        if (!holdsRegularFile(project.folder, kFactsFile, false) && partialRenders(project.folder).isEmpty())
            continue;
        auto taken = RecordingLock::take(project.folder);
        if (!taken) {
            leftAlone(project.folder, taken.error());
            continue;
        }
        std::shared_ptr<RecordingLock> lock = std::move(*taken);
        // Partial renders are deleted only while the project's lock is held.
        for (const QString& file : partialRenders(project.folder)) {
            logLine(QStringLiteral("removed a render cut short: ") + file);
            QFile::remove(file);
        }
        if (holdsRegularFile(project.folder, kFactsFile, false)) {
            found.projects << project.folder;
            found.locks.push_back(std::move(lock));
        } else {
            // A project that held only partial renders is cleaned but not returned as unfinished.
            RecordingLock::removeFile(project.folder);
        }
    }
    return found;
}

Expected<QString, QString> destination(RecordingFormat format, const RecordingSaveTarget& target)
{
    if (!QDir().mkpath(target.folder) || !QFileInfo(target.folder).isDir())
        return Unexpected(QStringLiteral("couldn't create the folder ") + target.folder);
    // The name is not reserved, so two callers can be handed the same one; moveInto's retry covers
    // that.
    if (const std::optional<QString> name
        = freeName(QDir(target.folder), target.baseName, std::string(fileExtension(format))))
        return *name;
    return Unexpected(QStringLiteral("every file name is taken in ") + target.folder);
}

std::optional<QString> freeNameBeside(const QString& file, const std::string& ext)
{
    const QFileInfo info(file);
    return freeName(info.absoluteDir(), info.completeBaseName().toStdString(), ext);
}

Expected<QString, QString> ensurePrivateFolder(const QString& folder)
{
    if (!OwnFiles::privateFolderReady(folder))
        return Unexpected(folder + QStringLiteral(" is not a private folder of ours"));
    return folder;
}

void removeFolder(const QString& folder)
{
    // lstat, not stat, so a link is seen as itself; a path lstat can't read returns quietly.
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

    // Each of up to 20 rounds picks a free name and creates it without replacing. A name taken
    // meanwhile (EEXIST from link, exists from createCopy) leads to the next round.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::optional<std::string> name = FilenameTemplate::uniqueFilename(base, ext, taken);
        if (!name)
            break;
        const QString target = dir.filePath(QString::fromStdString(*name));
        // link() never replaces an existing file, so a name taken meanwhile is skipped.
        if (keep == Keep::none) {
            // Link then remove: the target is whole from the start. A link failing for another
            // reason, such as a different filesystem, falls through to the copy.
            if (::link(native(file).constData(), native(target).constData()) == 0) {
                QFile::remove(file);
                return target;
            }
            if (errno == EEXIST)
                continue;
        }
        // A missing source or a link is refused before any copy is made.
        if (!QFileInfo(file).isFile() || QFileInfo(file).isSymLink())
            return Unexpected(QStringLiteral("couldn't read ") + file);
        const AtomicFile::Result written = AtomicFile::createCopy(target, file);
        if (written.status == AtomicFile::Status::exists)
            continue;
        if (!written.ok())
            return Unexpected(written.error);
        // The source is removed only after the copy reported success.
        if (keep == Keep::none)
            QFile::remove(file);
        return target;
    }
    return Unexpected(QStringLiteral("every file name is taken"));
}

} // namespace zorv::RecordingFiles
