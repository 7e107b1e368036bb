#include "ZorvApp/recording/RecordingLock.h"

#include "ZorvApp/base/LockFile.h"

#include <QDir>
#include <QFile>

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

} // namespace

RecordingLock::RecordingLock(std::unique_ptr<LockFile> file)
    : file_(std::move(file))
{
}

RecordingLock::~RecordingLock() = default;

Expected<std::unique_ptr<RecordingLock>, QString> RecordingLock::take(const QString& folder, bool fresh)
{
    auto taken = LockFile::take(lockPath(folder), { .fresh = fresh });
    if (!taken)
        return Unexpected(refusalText(taken.error()));
    return std::unique_ptr<RecordingLock>(new RecordingLock(std::move(*taken)));
}

void RecordingLock::removeFile(const QString& folder)
{
    ::unlink(QFile::encodeName(lockPath(folder)).constData());
}

} // namespace zorv
