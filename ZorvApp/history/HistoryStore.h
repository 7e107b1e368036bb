#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/PngData.h"
#include "core/editor/EditorState.h"
#include "core/history/HistoryMeta.h"
#include "core/history/ZorvProject.h"
#include "core/util/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorv {

// One stored capture as the history lists it.
struct HistoryEntry {
    std::string id;
    Date createdAt;
    HistoryMeta meta;
    // The entry's "thumb.png", whether or not it has been written yet.
    QString thumbnailPath;
};

// A stored capture opened again: its image (carrying its history id) and its edits.
struct LoadedCapture {
    Capture capture;
    EditorState edits;
};

// ZorvHistoryChanged: an entry was added (at once, and again once its images are written),
// updated or deleted; never for pruning or recognised text. Emitted on the main thread.
class HistoryNotifier : public QObject {
    Q_OBJECT
public:
    static HistoryNotifier& shared();

signals:
    void historyChanged();
};

// The recent captures on disk: one folder per entry under $XDG_DATA_HOME/Zorv/History, named by
// its upper-case UUID, holding "meta.json", "original.png" and "thumb.png". Nothing is kept in
// memory but the writes still running. Main thread only; the images of a new entry are written
// on worker threads.
struct HistoryStore {
    using Entry = HistoryEntry;
    // Gives a reading the entry's stored image when its turn comes, on the reading's thread; a
    // null image once the entry is gone.
    using TextSource = std::function<QImage(const std::atomic<bool>& cancel)>;
    // The text read in an entry's image ("" for none), or why it couldn't be read.
    using RecognizedText = Expected<std::string, QString>;
    // Reads the text of an entry's image on a thread of its own and calls back on the main thread
    // with it. Nothing waits holding the image: `source` reads it when the reading's turn comes.
    // `cancel` is raised when the entry goes, and the reading is then dropped.
    using RecognizeText = std::function<void(
        TextSource source, std::shared_ptr<std::atomic<bool>> cancel, std::function<void(RecognizedText text)> done)>;
    static constexpr int thumbnailMaxSide = 160;

    static QString rootFolder();
    // The folder of an id that parses as a UUID; nothing for any other text.
    static std::optional<QString> folder(const std::string& id);

    // A new entry for the capture's image and scale (its own history id is not read): the folder
    // and "meta.json" at once, the images in the background (`fullPng`, when given, is the
    // full-size PNG being made elsewhere), then pruning; `recognizeText`, when given, reads the
    // text of the stored image for the search, and the entry's removal or pruning cancels it. Nothing, with a log line
    // and no folder left behind, when the entry can't be created. `pruned`, when given, receives how many older entries
    // the new one pushed out.
    static std::optional<std::string> add(const Capture& capture, PendingPng fullPng = {},
        const RecognizeText& recognizeText = {}, int* pruned = nullptr);
    // `add` with `edits` (when given) in the entry's first "meta.json".
    static std::optional<std::string> addWithEdits(const Capture& capture, PendingPng fullPng,
        const RecognizeText& recognizeText, int* pruned, const EditorState* edits);

    // Every folder whose "meta.json" decodes and names that folder, newest first.
    static std::vector<HistoryEntry> entries();

    // The entry's image and edits; waits for the entry's images when they are still being
    // written, so a listed entry can always be opened. Nothing when it can't be read. It reads
    // and decodes on the calling thread: never the main thread's, which opens entries with
    // FileOpening::openEntry.
    static std::optional<LoadedCapture> loadEntry(const std::string& id);
    // loadEntry as work for a worker thread: made on the main thread, it then waits on its own
    // thread for the entry's images still being written, and reads the image with the options'
    // budget, cancel flag and progress. Why not, when the entry can't be read.
    using EntryReading = std::function<Expected<LoadedCapture, ImageFile::Error>(const ImageFile::Options&)>;
    static EntryReading reading(const std::string& id);
    // loadEntry in the editor's terms (the same waiting: not on the main thread).
    static std::optional<std::pair<Capture, EditorState>> load(const std::string& id);

    // Stores the edits in the entry's "meta.json"; keeps everything else. False, with the file
    // as it was, when the entry can't be read or written.
    static bool update(const std::string& id, const EditorState& edits);
    // Removes the entry's folder (ids that aren't UUIDs are ignored).
    static void remove(const std::string& id);
    // Removes the oldest entries beyond "historyLimit" (1 … 1000), except entries open in an
    // editor.
    // How many entries went.
    static int prune();
    // At start-up: removes the entry folders a killed process left incomplete (no "original.png",
    // only "meta.json" or a ".part" file being written) when nothing can be writing them: this
    // process writes none of them and nothing in them changed since `startedAt`. How many went.
    static int removeIncomplete(const QDateTime& startedAt);

    // The entry as a project file's value, its "original.png" bytes as stored.
    static std::optional<ZorvProject> project(const std::string& id);
    // A new entry made from a project (new id, today's date), with the project's edits.
    // Nothing only when the project's image can't be decoded.
    static std::optional<LoadedCapture> importProject(const ZorvProject& project);
    // The same with the project's image already decoded (off the main thread).
    static std::optional<LoadedCapture> importProject(const ZorvProject& project, const QImage& image,
        int* pruned = nullptr, const RecognizeText& recognizeText = {});

    // A PNG of at most 160 pixels on the longer side; nothing for an empty image.
    static std::optional<QByteArray> thumbnailPNG(const QImage& image);
    // A stored scale when finite and within 0.5 … 8, else 2.
    static double loadedScale(double stored);

    // Editors keep the entries they show: pruning leaves them alone. Counted per id.
    static void retain(const std::string& id);
    static void release(const std::string& id);

    // Stores recognised text in the entry's "meta.json", read afresh; failures are ignored. ""
    // marks an entry read without text.
    static void storeRecognizedText(const std::string& id, const std::string& text);
    // At start-up: queues the reading of every entry not yet read (a quit cut its reading short,
    // or the text couldn't be read then) with `recognizeText`. How many were queued.
    static int readUnread(const RecognizeText& recognizeText);
    // Counts the recognised texts stored: rows built from an older count may miss a text.
    static std::uint64_t recognizedTextCount();

    // Quitting: the images of new entries still being encoded here (a file opened as an entry:
    // a huge one takes a minute) stop, and those entries are removed at the next start; the
    // picture is still in the file it came from. PNGs made elsewhere (a capture's) are still
    // written. Any thread.
    static void stopEncodingForQuit();
    // Whether images of new entries are still being written; waits for all of them (tests and
    // the end of the process).
    static bool hasPendingWrites();
    static void waitForPendingWrites();
    // The writing of the entry's images, to wait for on any thread; invalid once they are
    // written (or for no such entry). Main thread.
    static std::shared_future<void> imagesWritten(const std::string& id);
    // Back to what a fresh process knows: waits for the writes still running, cancels the text
    // readings, and forgets the order of adding, the entries held by editors, the count of texts,
    // the failed readings' reasons logged and a quit's stop. The files are untouched. For tests,
    // which share a process.
    static void resetProcessState();
};

} // namespace zorv
