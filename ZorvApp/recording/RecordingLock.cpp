#include "ZorvApp/recording/RecordingLock.h"

#include "ZorvApp/base/LockFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

namespace {

QString lockPath(const QString& folder)
{
    return QDir(folder).filePath(QLatin1String(RecordingLock::kFile));
}

const QString kBusy = QStringLiteral("another copy of Zorvik is working on it");

// Why the lock of a folder can't be had, in words for the log.
QString refusalText(const LockFile::Refusal& refusal)
{
    if (refusal.kind == LockFile::Refusal::Kind::held)
        return kBusy;
    return QStringLiteral("its ") + QLatin1String(RecordingLock::kFile) + QStringLiteral(" can't be used: ")
        + refusal.reason;
}

struct Cleared { };

// Removes what stands in the lock file's place. One copy at a time does, under a lock on the
// folder itself, so that a lock file another copy has just made there is never taken away.
Expected<Cleared, QString> clearStray(const QString& folder)
{
    const auto guard = LockFile::take(folder, { .folder = true });
    if (!guard)
        return Unexpected(refusalText(guard.error()));
    const QString path = lockPath(folder);
    const QByteArray native = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0) {
        if (errno == ENOENT)
            return Cleared {};
        return Unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const mode_t type = info.st_mode & S_IFMT;
    if (type == S_IFREG)
        return Cleared {}; // a lock file again: whoever made it has it, or the next take does
    const QString what = LockFile::kindName(type);
    const bool removed = type == S_IFDIR ? OwnFiles::removeOwnFolder(path) : ::unlink(native.constData()) == 0;
    if (!removed)
        return Unexpected(QStringLiteral("its ") + QLatin1String(RecordingLock::kFile) + QStringLiteral(" is ") + what
            + QStringLiteral(" that can't be removed"));
    logLine(
        QStringLiteral("removed %1 in place of the %2 in %3").arg(what, QLatin1String(RecordingLock::kFile), folder));
    return Cleared {};
}

} // namespace

RecordingLock::RecordingLock(std::unique_ptr<LockFile> file)
    : file_(std::move(file))
{
}

RecordingLock::~RecordingLock() = default;

Expected<std::unique_ptr<RecordingLock>, QString> RecordingLock::take(const QString& folder, bool fresh)
{
    auto taken = LockFile::take(lockPath(folder), { .fresh = fresh });
    if (!taken && !fresh && taken.error().kind == LockFile::Refusal::Kind::wrongKind) {
        if (const Expected<Cleared, QString> cleared = clearStray(folder); !cleared)
            return Unexpected(cleared.error());
        taken = LockFile::take(lockPath(folder), {});
    }
    if (!taken)
        return Unexpected(refusalText(taken.error()));
    return std::unique_ptr<RecordingLock>(new RecordingLock(std::move(*taken)));
}

void RecordingLock::removeFile(const QString& folder)
{
    ::unlink(QFile::encodeName(lockPath(folder)).constData());
}

void RecordingLock::removeOwnFile(const QString& folder) const
{
    if (file_->isAt(lockPath(folder)))
        removeFile(folder);
}

} // namespace zorv
