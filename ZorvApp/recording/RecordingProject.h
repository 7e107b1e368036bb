#pragma once

#include "core/image/RgbaImage.h"
#include "core/json/Iso8601.h"
#include "core/json/Json.h"
#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingEdits.h"
#include "core/util/Expected.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

class RecordingLock;

// One recording folder under "Zorv/Recordings", named "yyyyMMdd-HHmmss-XXXXXX" (local time of its
// making, six upper-case characters of a new UUID): "raw.mp4", "info.json", "cursor.json", one
// "cursor-N.png" per pointer shape, "edits.json", "output.json" (the last output's plain path)
// and "thumb.png". Only folders holding "raw.mp4" count as recordings. Main thread, except where
// said.
struct RecordingProject {
    QString folder;

    bool operator==(const RecordingProject&) const = default;

    // The recording's facts in "info.json".
    struct Info {
        int fps = 0;
        bool showsCursor = false;
        bool showsClicks = false;
        Date created {}; // when the recording was stopped
        std::optional<double> duration; // seconds of "raw.mp4", once known

        // Longer than any recording: a stored duration beyond it is taken for unknown.
        static constexpr double kMaxDuration = 7 * 24 * 3600.0;

        bool operator==(const Info&) const = default;

        // Compact JSON in field order; nothing when a number can't be written.
        std::optional<std::string> encoded() const;
        // Every key but "duration" required; nothing for anything else.
        static std::optional<Info> decode(std::string_view text);
    };

    // The pointer log as the renderer takes it: the images match the track's shapes one to one.
    struct Cursor {
        CursorTrack track;
        std::vector<RgbaImage> images;
        // "cursor.json" was larger than any real track and left unread: the recording plays
        // without its pointer.
        bool tooLarge = false;
    };
    // The largest "cursor.json" read: hours of pointer samples, far beyond any real recording.
    static constexpr qint64 kMaxCursorBytes = 64LL * 1024 * 1024;

    static QString rootFolder();
    // Whether `name` has the form of a project folder's name.
    static bool isProjectName(const QString& name);

    // A new, empty project folder; why not, when it can't be made.
    static Expected<RecordingProject, QString> create();
    // A new project made of `folder` (a recording's spool folder, on the root's file system) by
    // renaming it under a new name, never over an existing folder; why not, when that fails.
    static Expected<RecordingProject, QString> adopt(const QString& folder);
    // Folders of ours under the root that hold "raw.mp4", hidden ones skipped, newest first (by
    // name, descending); empty without the root.
    static std::vector<RecordingProject> all();
    // Keeps the newest recordings within "recordingHistoryLimit" (1 … 100). Only project folders
    // count and are removed; one being saved or kept open (see Hold), by this copy of the program
    // or another, or left unfinished stays.
    static void prune();

    // One spelling of a folder ("a/b/", "a/./b", a link to it): the canonical path, else the
    // clean absolute one. Any thread.
    static QString normalisedFolder(const QString& folder);

    // Marks a project as in use for as long as it lives, so pruning leaves it alone: a save in
    // flight, an open editor (whatever spelling of the folder either uses). Other copies of the
    // program are kept off it by its RecordingLock: the one handed in (a save's, which this
    // process holds already), else one the first hold of the folder takes, shared by every hold
    // of it here and let go with the last. Movable; any thread.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(const QString& folder, std::shared_ptr<RecordingLock> lock = nullptr);
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // The work is over for good (a save delivered): the lock file goes, at once or, while
        // another hold here still needs it, with the last hold.
        void dropLockFile();

    private:
        QString folder_;
    };
    static bool isHeld(const QString& folder);

    QString infoFile() const;
    QString file(const char* name) const;
    // "cursor-<index>.png".
    QString cursorImageFile(std::size_t index) const;

    // Writes "info.json", then the pointer images, then "cursor.json"; an image that can't be
    // written takes its shape out of the stored track rather than losing every shape on reading.
    // The first failure of the JSON files ends it, with its reason.
    std::optional<QString> save(const Info& info, const CursorTrack& track, const std::vector<RgbaImage>& images) const;
    // "edits.json"; failures are logged and otherwise ignored (the previous file stays).
    void saveEdits(const RecordingEdits& edits) const;
    // The output's absolute path as plain text in "output.json"; then a thumbnail of it (of
    // "raw.mp4" for a GIF) in the background.
    // Each output is also stamped in "exports.json" (path, size, modification time), so that only a
    // file this recording made is ever replaced.
    void setLastOutput(const QString& output) const;
    // "thumb.png" from the picture at 0.5 s of `video`, at most 360 × 240, on a worker thread;
    // a notice once written, nothing when no picture comes.
    void makeThumbnail(const QString& video) const;
    // Fills a missing "duration" in "info.json" on a worker thread.
    void backfillDuration() const;
    // Removes the folder (never following a link out of the root), then posts the notice.
    void remove() const;

    // "info.json" decoded; nothing when it can't be read.
    std::optional<Info> info() const;
    // The last exported file, when "output.json" names one that still exists.
    std::optional<QString> lastExport() const;
    // Whether `path` is a regular file (not a link) that this recording's exports made and that
    // nobody has changed since; anything else is the user's and is left alone.
    bool madeByExport(const QString& path) const;
    // "cursor.json" and its images; an empty track of scale 1 without a readable log (one
    // beyond kMaxCursorBytes or CursorTrack::limits refused unparsed, with a log line), and the
    // track without shapes when any image is missing. Takes a while for a long recording: meant
    // for worker threads.
    Cursor loadCursor() const;

private:
    std::vector<json::Json> exportStamps() const;
    void stampExport(const QString& path) const;
};

// The recording projects' change notice (added, thumbnail or duration written, removed,
// pruned); the composition root forwards it to the history's. Main thread.
class RecordingProjectNotifier : public QObject {
    Q_OBJECT
public:
    static RecordingProjectNotifier& shared();
    // From any thread: emitted on the main thread.
    static void post();

signals:
    void changed();
};

} // namespace zorv
