/*
 * Reads and writes the backgrounds library file and keeps writers apart with a lock file beside
 * it. lock() builds a FileLock, which counts holdings per path for the current thread in
 * heldLocks. A nested lock on the same file in one thread succeeds without taking the file again,
 * and only the outermost holder releases it. write encodes first, moves an existing file that no
 * longer decodes to a unique set-aside name, then replaces the file atomically. A missing file
 * reads as an empty library.
 */
#include "ZorvApp/present/BackgroundLibraryFile.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/LockFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace zorv {

namespace {

// A lock belongs to its open file, so a second lock from the same thread would wait for itself.
thread_local std::map<std::string, int> heldLocks;

// A FileLock is destroyed whether or not it got the lock, and the destructor undoes the
// constructor's count.
class FileLock : public BackgroundLibraryFile::Lock {
public:
    FileLock(std::string path, std::chrono::milliseconds wait)
        : path_(std::move(path))
    {
        int& depth = heldLocks[path_];
        // The count goes up before the take and stays up even on failure. The destructor's
        // decrement relies on this to keep heldLocks balanced.
        if (depth++ > 0) {
            held_ = true;
            return;
        }
        // Another writer holds it only for one read-change-write, so a long wait means one that
        // hangs: then this edit fails, since writing without the lock could lose the other's.
        auto taken
            = LockFile::take(QString::fromStdString(path_), { .wait = std::max(wait, std::chrono::milliseconds(0)) });
        if (taken) {
            lock_ = std::move(*taken);
            held_ = true;
            return;
        }
        const LockFile::Refusal& refusal = taken.error();
        // There are three texts: the lock file couldn't be opened, it is held and no wait was
        // allowed, or it is still held after waiting.
        if (refusal.kind != LockFile::Refusal::Kind::held)
            error_ = QStringLiteral("Couldn't open %1: %2").arg(QString::fromStdString(path_), refusal.reason);
        else if (wait.count() <= 0)
            error_ = QStringLiteral(
                "Another program is changing the backgrounds right now; nothing was changed. Try again.");
        else
            error_ = QStringLiteral("Another program has been changing the backgrounds for too long; nothing was "
                                    "changed. Try again.");
    }

    ~FileLock() override
    {
        // Only the last holder on this thread releases the LockFile. `lock_` is empty for nested
        // or failed holders, and resetting it then does nothing.
        if (--heldLocks[path_] == 0) {
            heldLocks.erase(path_);
            lock_.reset();
        }
    }

    bool held() const { return held_; }
    const QString& error() const { return error_; }

private:
    std::string path_;
    std::unique_ptr<LockFile> lock_;
    bool held_ = false;
    QString error_;
};

// Far beyond any real library (names are limited), small enough to read at once.
constexpr qint64 kMaxLibraryBytes = 32 * 1024 * 1024;

// The library file's bytes; nothing when it is missing, or is no regular file of sane size
// (then `problem` says why, and it counts as existing).
std::optional<std::string> readAll(const QString& path, bool* exists, QString* problem = nullptr)
{
    // Every status but missing counts as existing, so an oversized or non-regular file is a
    // problem, not an empty library.
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxLibraryBytes);
    *exists = document.status != OwnFiles::Document::Status::missing;
    if (!document.ok()) {
        if (problem)
            *problem = document.error;
        return std::nullopt;
    }
    return document.bytes.toStdString();
}

} // namespace

BackgroundLibraryFile::BackgroundLibraryFile(QString folder)
    : folder_(std::move(folder))
{
}

QString BackgroundLibraryFile::path() const
{
    return folder_ + QStringLiteral("/library.json");
}

BackgroundLibrary BackgroundLibraryFile::read(bool logProblems) const
{
    if (!logProblems) {
        bool exists = false;
        // Nothing for a missing or unreadable file is passed on, and BackgroundLibrary::load
        // decides what it becomes.
        return BackgroundLibrary::load(readAll(path(), &exists));
    }
    auto library = readChecked();
    if (!library) {
        logLine(QStringLiteral("couldn't read the backgrounds library: ") + library.error());
        return {};
    }
    return std::move(library).value();
}

Expected<BackgroundLibrary, QString> BackgroundLibraryFile::readChecked() const
{
    bool exists = false;
    QString problem;
    const auto bytes = readAll(path(), &exists, &problem);
    // A missing file is the normal first start: an empty library, not a failure.
    if (!exists)
        return BackgroundLibrary {};
    if (!bytes)
        return Unexpected { problem };
    auto decoded = BackgroundLibrary::decode(*bytes);
    if (!decoded)
        return Unexpected { QString::fromStdString(decoded.error()) };
    return std::move(decoded).value();
}

Expected<BackgroundLibraryFile::Written, QString> BackgroundLibraryFile::setAsideUnreadableFile() const
{
    bool exists = false;
    QString problem;
    const auto bytes = readAll(path(), &exists, &problem);
    if (!exists)
        return Written {};
    if (!bytes)
        return Unexpected { QStringLiteral("Couldn't read %1 to replace it: %2.").arg(path(), problem) };
    const auto decoded = BackgroundLibrary::decode(*bytes);
    // A file that decodes stays where it is, and write replaces it.
    if (decoded)
        return Written {};
    // UTC to the second. If that name is taken, suffixes "-2", "-3" and so on are tried until one
    // is free.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path() + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path() + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path(), aside))
        return Unexpected { QStringLiteral("Couldn't set aside the unreadable %1.").arg(path()) };
    logLine(QStringLiteral("set aside the unreadable backgrounds library as %1 (%2)")
                .arg(QFileInfo(aside).fileName(), QString::fromStdString(decoded.error())));
    return Written {};
}

Expected<BackgroundLibraryFile::Written, QString> BackgroundLibraryFile::write(const BackgroundLibrary& library) const
{
    if (!QDir().mkpath(folder_))
        return Unexpected { QStringLiteral("Couldn't create the folder %1.").arg(folder_) };
    // Encoding comes before setting anything aside, so an encode failure leaves the old file
    // untouched.
    const auto bytes = library.encoded();
    if (!bytes)
        return Unexpected { QStringLiteral("Couldn't encode the backgrounds library.") };
    // A failure to set aside stops the write, so an unreadable file is never overwritten.
    if (auto aside = setAsideUnreadableFile(); !aside)
        return aside;
    const AtomicFile::Result written
        = AtomicFile::replace(path(), QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (!written.ok())
        return Unexpected { QStringLiteral("Couldn't write %1: %2").arg(path(), written.error) };
    return Written {};
}

Expected<std::unique_ptr<BackgroundLibraryFile::Lock>, QString> BackgroundLibraryFile::lock(
    std::chrono::milliseconds wait) const
{
    // The mkpath result is not checked here, and a folder that can't be made shows up as
    // LockFile's refusal.
    QDir().mkpath(folder_);
    auto lock = std::make_unique<FileLock>((path() + QStringLiteral(".lock")).toStdString(), wait);
    // The failed FileLock is destroyed on return, which undoes its count in heldLocks.
    if (!lock->held())
        return Unexpected { lock->error() };
    return std::unique_ptr<Lock>(std::move(lock));
}

} // namespace zorv
