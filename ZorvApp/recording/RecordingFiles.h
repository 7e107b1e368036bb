#pragma once

#include "core/util/Expected.h"

#include <QString>

namespace zorv {

// Where recordings in progress live and where finished ones go.
namespace RecordingFiles {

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
