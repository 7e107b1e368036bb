#pragma once

#include "core/recording/RecordingFormat.h"
#include "core/util/Expected.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv {

class RecordingLock;

// Where a finished recording goes: the resolved folder and the file's base name.
struct RecordingSaveTarget {
    QString folder;
    std::string baseName;
};

// Where recordings in progress live and where finished ones go. Any thread.
namespace RecordingFiles {

// "Zorv-Recordings" in the temporary folder: the editor's exports in progress.
QString tempFolder();
// Empties that folder (never through a link) but for leftover spool files, which stay until
// they are safely elsewhere; the folder goes once nothing is left. Errors are ignored.
void removeTempFiles();
// A new name for a spool file in `folder`, as recordings were once spooled in the temporary folder.
QString newSpoolFile(const QString& folder);
// Spool files of recordings that were never finished (a crash, a full disk): regular, non-empty
// files in the temporary folder, when that is a folder of ours.
QStringList leftoverSpoolFiles();

// Recordings are spooled where they are kept, so that saving one is a rename, a long one never
// fills a memory-backed temporary folder, and one the disk could not take survives a reboot:
// ".spool" in the recordings folder (private, 0700), one folder per recording holding its video
// ("raw.mp4"), its pointer log and its facts. A project that still holds the facts file was
// stopped but not yet delivered. Each folder holds its RecordingLock while a process works on it.
QString spoolRoot();
inline constexpr const char* kSpoolVideo = "raw.mp4";
inline constexpr const char* kPointerLog = "pointer.log";
inline constexpr const char* kFactsFile = "recording.json";
// A new, empty, private spool folder for one recording, and its lock, taken before any other
// copy of the program can; why not, when it can't be made.
struct Spool {
    QString folder;
    std::shared_ptr<RecordingLock> lock;
};
Expected<Spool, QString> newSpool();

// What recordings were left unfinished by a crash, a full disk or a quit during their save.
struct Unfinished {
    QStringList spools; // spool folders holding a video
    QStringList projects; // project folders still holding the facts file
    QStringList legacyFiles; // spool files in the temporary folder
    // Spool folders of recordings that can't be finished, and why: the user is told before they go.
    std::vector<std::pair<QString, QString>> lost;
    // The locks of the folders above, held until they are finished.
    std::vector<std::shared_ptr<RecordingLock>> locks;
    bool isEmpty() const { return spools.isEmpty() && projects.isEmpty() && legacyFiles.isEmpty() && lost.empty(); }
};
// Start-up, before any recording: finds them, removes what else is in the spool folder (folders
// of ours in which nothing was recorded, stray files) and the partial renders a kill left in
// project folders. Links, others' folders and recordings another live copy of the program works
// on are left alone.
Unfinished takeUnfinished();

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
// writer, a piece at a time. The source is removed once the new file is whole, unless it is kept (then always a
// copy, so the two never share their bytes). The new path, or why it failed.
Expected<QString, QString> moveInto(const QString& file, const QString& folder, const std::string& base,
    Keep keep = Keep::none, const std::string& ext = "mp4");

} // namespace RecordingFiles
} // namespace zorv
