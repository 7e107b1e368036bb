#pragma once

#include "core/background/BackgroundLibrary.h"
#include "core/util/Expected.h"

#include <QString>

#include <chrono>
#include <memory>

namespace zorv {

// "library.json" in the backgrounds folder and the advisory lock on "library.json.lock" beside
// it, which every process sharing the folder takes for one read-change-write. Failures are texts
// for the user. Any thread; one lock per thread and file, re-entrant.
class BackgroundLibraryFile {
public:
    // Held for one read-change-write of the library.
    class Lock {
    public:
        virtual ~Lock() = default;
    };
    // What a successful write returns.
    struct Written { };

    explicit BackgroundLibraryFile(QString folder);

    const QString& folder() const { return folder_; }
    QString path() const;

    // The stored library; a missing file is empty, and so is a bad one (which is logged when
    // `logProblems`).
    BackgroundLibrary read(bool logProblems) const;
    // The stored library; a missing file is empty, and one that exists but can't be read as a
    // library is the failure: what is wrong with it, in words for the user.
    Expected<BackgroundLibrary, QString> readChecked() const;
    // Writes atomically. A file that exists but can't be read as a library is set aside first
    // ("library.json.unreadable-<time>"), never overwritten. The caller holds the lock.
    Expected<Written, QString> write(const BackgroundLibrary& library) const;

    // Holds the file against every other writer, in this and other processes, waiting up to
    // `wait` for another holder (none: one try). A change is never written without it.
    Expected<std::unique_ptr<Lock>, QString> lock(std::chrono::milliseconds wait) const;

private:
    Expected<Written, QString> setAsideUnreadableFile() const;

    QString folder_;
};

} // namespace zorv
