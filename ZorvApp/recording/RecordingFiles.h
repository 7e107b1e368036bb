#pragma once

#include "core/recording/RecordingFormat.h"
#include "core/util/Expected.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace zorv {

// Where a finished recording goes: the resolved folder and the file's base name.
struct RecordingSaveTarget {
    QString folder;
    std::string baseName;
};

// Where recordings in progress live and where finished ones go. Any thread.
namespace RecordingFiles {

// "Zorv-Recordings" in the temporary folder: recordings and exports in progress.
QString tempFolder();
// Empties that folder (never through a link) but for leftover spool files, which stay until
// they are safely elsewhere; the folder goes once nothing is left. Errors are ignored.
void removeTempFiles();
// A new name for a recording's spool file (its video while recording) in `folder`.
QString newSpoolFile(const QString& folder);
// Spool files of recordings that were never finished (a crash, a full disk): regular, non-empty
// files in the temporary folder, when that is a folder of ours.
QStringList leftoverSpoolFiles();

// A free name for a new output in the save target's folder (made when missing):
// "<base>.mp4", else "<base> 2.mp4" … The file is not created.
Expected<QString, QString> destination(RecordingFormat format, const RecordingSaveTarget& target);
// A free name beside `file` with its base name and the extension `ext` ("Take.gif", else
// "Take 2.gif" …); nothing when every name is taken. The file is not created.
std::optional<QString> freeNameBeside(const QString& file, const std::string& ext);

// Makes `folder` a private folder (0700) of the user's, creating it when missing. Fails for a
// link, a non-folder or a folder someone else owns: recordings never go through those.
Expected<QString, QString> ensurePrivateFolder(const QString& folder);

// Deletes `folder` and what is in it; a link in its place is removed, never followed, and a
// folder owned by someone else is left alone. Errors are ignored.
void removeFolder(const QString& folder);

// What becomes of the source once its new file is whole.
enum class Keep { none, source };

// Moves the finished `file` into `folder` as "<base>.<ext>" (then "<base> 2.<ext>" …), never over
// an existing file: a hard link within the filesystem, else a checked copy through the atomic
// writer. The source is removed once the new file is whole, unless it is kept (then always a
// copy, so the two never share their bytes). The new path, or why it failed.
Expected<QString, QString> moveInto(const QString& file, const QString& folder, const std::string& base,
    Keep keep = Keep::none, const std::string& ext = "mp4");

} // namespace RecordingFiles
} // namespace zorv
