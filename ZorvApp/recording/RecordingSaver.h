#pragma once

#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "core/recording/FrameTally.h"
#include "core/recording/PointerLog.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingError.h"
#include "core/recording/RecordingFormat.h"
#include "platform/recording/SerialQueue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zorv {

class CursorLogger;
class RecordingLock;
class ScreenRecorder;

// Finishes stopped recordings one after another on a worker of its own: stops the recorder
// (waiting for its encoder), makes the project, writes the output (the edited render, else the
// plain video) and keeps the raw video in the save folder when anything fails before that; and
// makes GIFs of saved videos. Outcomes come back on the main thread, never after the saver is
// gone. Construct, call and destroy on the main thread; the worker is a QThread, since the
// renders paint with Qt.
class RecordingSaver {
public:
    // What saving reaches outside its subsystem. These run on the save worker and block until
    // done; each gives nothing on success. Each piece of work takes its own copy when it is
    // handed over, so the worker never reads what its owner may change meanwhile.
    struct Tools {
        // Merges the system-audio and microphone tracks of the file into one, in place. Ends with
        // the cancelled kind soon after `cancelled` is set, leaving the file as it was.
        std::function<std::optional<RecordingError>(
            const std::filesystem::path& file, const std::atomic<bool>& cancelled)>
            mixDown;
        // An animated GIF of a video, written to `gif`.
        using MakeGIF = std::function<std::optional<RecordingError>(
            const std::filesystem::path& video, const std::filesystem::path& gif)>;
        MakeGIF makeGIF;
        // The edited recording of a project, pointer drawn, as MP4 or GIF at `target`. Unset or
        // failing, the plain video is delivered instead. Ends with the cancelled kind soon after
        // `cancelled` is set, leaving nothing at `target`.
        using Render = std::function<std::optional<RecordingError>(const RecordingProject& project,
            const RecordingEdits& edits, const QString& target, const std::atomic<bool>& cancelled)>;
        Render render;
        Render renderGIF;
    };

    // What one stopped recording hands over.
    struct Job {
        std::shared_ptr<ScreenRecorder> recorder;
        std::shared_ptr<CursorLogger> logger;
        RecordingProject::Info info;
        RecordingFormat format = RecordingFormat::mp4;
        // The video: in its spool folder (RecordingFiles::newSpool), or a project's "raw.mp4"
        // once it is in one; from an older version, in the temporary folder.
        QString rawFile;
        std::optional<RecordingSaveTarget> target;
        bool mixes = false; // both system audio and microphone were recorded
        // The tools it is finished with, copied from the owner's when it is handed over.
        Tools tools;
        // The recording's folder is ours until the output is delivered: no other copy of the
        // program recovers it meanwhile.
        std::shared_ptr<RecordingLock> lock;
        // What the recorder kept of what it was shown; set once it has stopped.
        std::optional<FrameTally> frames;
    };

    // How saves end, on the main thread.
    struct Reports {
        // The output is written: where, its project, whether the microphone kept a track of its
        // own because the tracks couldn't be merged, and how many frames the recorder kept and
        // dropped, where it knows.
        std::function<void(const QString& file, const RecordingProject& project, bool micApart,
            const std::optional<FrameTally>& frames)>
            saved;
        // The save failed: what to tell the user, and the video kept in the save folder, if any.
        std::function<void(const QString& message, const std::optional<QString>& kept)> failed;
        // A recording left unfinished was saved after all: where, and its project.
        std::function<void(const QString& file, const RecordingProject& project)> recovered;
        // A project was added: older ones may be pruned now.
        std::function<void()> projectAdded;
        // A GIF made of a saved video, or nothing when it failed (why is logged).
        std::function<void(const std::optional<QString>& gif)> gifMade;
    };

    explicit RecordingSaver(Reports reports);
    // Finishes the saves queued (the user's recordings are not cut off), then joins the worker.
    ~RecordingSaver();
    RecordingSaver(const RecordingSaver&) = delete;
    RecordingSaver& operator=(const RecordingSaver&) = delete;

    void save(std::shared_ptr<Job> job);
    // `gif` is the free name to write; empty when none could be had. `done` runs on the main
    // thread after the report, whether the GIF was made or not.
    void makeGIF(const QString& video, const QString& gif, Tools::MakeGIF make, std::function<void()> done = {});
    // Finishes each recording left unfinished (a crash, a full disk, a quit while saving) as a
    // stop would have: its project with the pointer logged so far, and its output delivered to
    // `target`. What isn't in its facts file comes from `defaults`, the tools too.
    void recover(const RecordingFiles::Unfinished& unfinished, const Job& defaults);
    // Keeps what a recording needs to be finished after a crash in its spool folder: the options
    // it was started with and its output format. Why not, when it can't be written.
    static std::optional<QString> writeFacts(const QString& spool, const Job& job);
    // Waits until everything handed over is saved.
    void waitForDone();
    // Quitting: whatever stage a save is at (the recorder's stop, the mix, the project, the render)
    // gives way, and no other begins; each recording not yet delivered keeps its spool folder or
    // project whole and is finished at the next start. Then waits for the worker. Main thread.
    void cancelAndWait();

    // The look a stopped recording is delivered in: no background or zoom, the pointer and
    // clicks as recorded.
    static RecordingEdits plainEdits(const RecordingProject::Info& info);

private:
    // What a saved recording ends as.
    enum class Outcome { saved, recovered };
    // The save sequence, on the worker.
    void run(const Job& job);
    // The rest of it once the video is whole: the project (the spool folder made one), then the
    // output.
    void finish(const Job& job, const CursorTrack& track, const std::vector<RgbaImage>& images, Outcome outcome);
    // Folds the sound tracks of the job's video into one when both were recorded; true when they
    // had to stay apart, nothing when quitting (the file is whole, mixed or not).
    std::optional<bool> mix(const Job& job);
    // Whether quitting: then what is in `folder` is left, whole, for the next start to finish.
    bool leftForNextStart(const QString& folder) const;
    // The rest once the project holds the video. Until the output is delivered the project keeps
    // what the next start needs to finish it.
    void complete(const RecordingProject& project, const Job& job, const CursorTrack& track,
        const std::vector<RgbaImage>& images, Outcome outcome, bool micApart);
    // Reports a failure on the main thread, with the reason in the log.
    void fail(const QString& reason, const QString& message, const std::optional<QString>& kept);
    // `job` with the facts kept in `folder`, as far as they can be read.
    static Job withFacts(const QString& folder, Job job);
    // The pointer logged in `folder` as it stood; nothing without a readable log.
    static std::optional<PointerLog::Contents> loggedPointer(const QString& folder);
    // Why an output wasn't delivered: for the log and for the user; nothing to say when quitting
    // cut it short.
    struct NotWritten {
        QString reason;
        QString message;
        bool cancelled = false;
    };
    // The render of the edited recording, else the plain video (when the render itself failed).
    Expected<QString, NotWritten> writeOutput(
        const Job& job, const RecordingProject& project, const RecordingEdits& edits, const QString& destination);
    // A recording that can't be finished goes, with a log line and a word to the user.
    void lose(const QString& folder, const QString& why);
    // What becomes of an unfinished recording's video: cut to its whole frames when a crash
    // damaged its end (the log says what went), left for a later start when that cut can't be
    // written, or lost when not one whole frame is left.
    enum class Mended { whole, later, lost };
    struct Mending {
        Mended outcome = Mended::whole;
        QString why; // later or lost
    };
    Mending mend(const QString& video) const;
    // A new project holding the video of `job`: its spool folder renamed, or a video from the
    // temporary folder moved in; why not, with the video left where it was.
    static Expected<RecordingProject, QString> adopt(const Job& job);
    void reportProjectAdded();
    // What the user is told when the video couldn't go into a project: where it is now.
    static QString keptMessage(const QString& rawFile, const std::optional<QString>& kept);
    // Keeps an unsaved recording's video in the save folder rather than losing it.
    std::optional<QString> keepRawVideo(const Job& job);
    // Runs `work` on the main thread unless the saver is gone by then. Any thread.
    void onMainThread(std::function<void()> work);

    Reports reports_;
    std::unique_ptr<QObject> context_;
    std::atomic<bool> cancelled_ { false }; // quitting
    // The recorder being stopped on the worker, so that a quit can hurry it.
    std::mutex stoppingMutex_;
    std::shared_ptr<ScreenRecorder> stopping_;
    // Last: joined before anything its tasks use goes.
    SerialQueue queue_ { "zorv.save" };
};

} // namespace zorv
