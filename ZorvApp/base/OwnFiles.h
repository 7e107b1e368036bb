#pragma once

#include <QByteArray>
#include <QString>

namespace zorv {

// Reading our stored documents and tidying our folders where others can plant things: a FIFO or
// device in place of a document must not hang us, a huge one must not exhaust memory, and a link
// or a foreign folder in place of ours must never lead clean-up outside what we made.
namespace OwnFiles {

struct Document {
    enum class Status { read, missing, refused };
    Status status = Status::missing;
    QByteArray bytes; // when read
    QString error; // when refused: for the log and the user

    bool ok() const { return status == Status::read; }
};

// Reads a whole regular file of at most `maxBytes`. Opened without blocking, so a FIFO or device
// in its place is refused at once rather than waited on; links are followed.
Document readDocument(const QString& path, qint64 maxBytes);

// Whether `path` itself (not what a link there points to) is a directory owned by this user.
bool isOwnFolder(const QString& path);

// Makes `path` when missing; true when it then is a folder of this user, made private to them.
bool privateFolderReady(const QString& path);

// Removes the folder and everything in it without following any link, only when `path` is a
// folder of this user; anything else at `path` is left alone. False when something stayed.
bool removeOwnFolder(const QString& path);

} // namespace OwnFiles
} // namespace zorv
