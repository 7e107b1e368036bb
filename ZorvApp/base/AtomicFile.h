#pragma once

#include <QByteArray>
#include <QString>

namespace zorv {

// Files written so that a reader sees either nothing (or the old file) or the whole new one.
// Thread-safe; each call stands alone.
namespace AtomicFile {

enum class Status { written, exists, failed };

struct Result {
    Status status = Status::failed;
    QString error; // for the log, when failed

    bool ok() const { return status == Status::written; }
};

// Replaces `path` with `bytes` through a temporary file in the same folder (QSaveFile): a
// failed write leaves the old file whole.
Result replace(const QString& path, const QByteArray& bytes);

// Creates `path` with `bytes` only when no file of that name exists, atomically: the bytes go
// to a temporary file that is then moved into place with a rename that refuses to replace
// anything. `exists` when the name was taken (also by a file that appeared meanwhile).
Result create(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
} // namespace zorv
