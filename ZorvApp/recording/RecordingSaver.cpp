#include "ZorvApp/recording/RecordingSaver.h"
#include "platform/process/ProcessHeap.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/OwnFiles.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/recording/RecordingLock.h"
#include "core/json/Json.h"
#include "core/json/JsonWriter.h"
#include "platform/engines/MediaEngine.h"
#include "platform/engines/VideoDecoder.h"
#include "platform/engines/VideoRepair.h"
#include "platform/recording/CursorLogger.h"
#include "platform/recording/ScreenRecorder.h"
#include "platform/recording/VideoProbe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace zorv {

namespace {

QString description(const RecordingError& error)
{
    return QString::fromStdString(error.description());
}

// Whether `video` is a recording's video in its own spool folder.
bool spooled(const QString& video)
{
    const QFileInfo file(video);
    return file.fileName() == QLatin1String(RecordingFiles::kSpoolVideo)
        && QFileInfo(file.absolutePath()).absolutePath() == QFileInfo(RecordingFiles::spoolRoot()).absoluteFilePath();
}

} // namespace

RecordingSaver::RecordingSaver(Reports reports)
    : reports_(std::move(reports))
    , context_(std::make_unique<QObject>())
{
}

RecordingSaver::~RecordingSaver() = default;

void RecordingSaver::onMainThread(std::function<void()> work)
{
    // Tied to our context object, so nothing queued runs after the saver is gone.
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

void RecordingSaver::waitForDone()
{
    queue_.waitForDone();
}

void RecordingSaver::cancelAndWait()
{
    cancelled_ = true;
    {
        std::lock_guard lock(stoppingMutex_);
        if (stopping_)
            stopping_->hurry();
    }
    queue_.waitForDone();
}

bool RecordingSaver::leftForNextStart(const QString& folder) const
{
    if (!cancelled_)
        return false;
    logLine(QStringLiteral("left the recording in ") + folder + QStringLiteral(" to be finished at the next start"));
    return true;
}

void RecordingSaver::save(std::shared_ptr<Job> job)
{
    queue_.post([this, job = std::move(job)]() mutable {
        run(*job);
        // The recorder, its file's encoders and the render's buffers go with the job; the heap
        // keeps their pages unless told to give them back.
        job.reset();
        trimHeap();
    });
}

void RecordingSaver::fail(const QString& reason, const QString& message, const std::optional<QString>& kept)
{
    logLine(QStringLiteral("couldn't save recording: ") + reason);
    onMainThread([this, message, kept] {
        if (reports_.failed)
            reports_.failed(message, kept);
    });
}

void RecordingSaver::run(const Job& job)
{
    // Either the quit finds the recorder here, or the recorder finds the quit already asked for.
    {
        std::lock_guard lock(stoppingMutex_);
        stopping_ = job.recorder;
    }
    if (cancelled_)
        job.recorder->hurry();
    const std::optional<RecordingError> stopped = job.recorder->stop();
    {
        std::lock_guard lock(stoppingMutex_);
        stopping_.reset();
    }
    if (const std::optional<RecordingError>& error = stopped) {
        // A file cut short by a failed write may still play: it is kept where the user keeps
        // recordings, else where it is (and finished at the next start). With nothing recorded
        // there is nothing to keep, nor without a file (its engine never came in).
        if (error->kind == RecordingError::Kind::noFrames || !QFileInfo::exists(job.rawFile)) {
            QFile::remove(job.rawFile);
            if (spooled(job.rawFile))
                RecordingFiles::removeFolder(QFileInfo(job.rawFile).absolutePath());
            fail(description(*error), description(*error), std::nullopt);
            return;
        }
        const std::optional<QString> kept = keepRawVideo(job);
        QString message = description(*error);
        if (!kept && QFileInfo(job.rawFile).isFile())
            message += QStringLiteral("; the video was kept in ") + job.rawFile;
        fail(description(*error), message, kept);
        return;
    }

    CursorTrack track;
    std::vector<RgbaImage> images;
    if (job.logger) {
        const RecordingTimeline timeline = job.recorder->timeline();
        job.logger->stop();
        CursorLogger::Log log = job.logger->log();
        track = log.builder.build(timeline, log.mapping.scale());
        for (CursorLogger::ShapeImage& shape : log.images)
            images.push_back(std::move(shape.image));
    }
    Job whole = job;
    whole.frames = job.recorder->frameTally();
    finish(whole, track, images, Outcome::saved);
}

void RecordingSaver::finish(
    const Job& job, const CursorTrack& track, const std::vector<RgbaImage>& images, Outcome outcome)
{
    // Until it is adopted the spool folder holds all the next start needs: the video, its facts
    // and the pointer log.
    const QString spool = QFileInfo(job.rawFile).absolutePath();
    if (leftForNextStart(spool))
        return;
    const std::optional<bool> micApart = mix(job);
    if (leftForNextStart(spool) || !micApart)
        return;
    // The recording is ours to keep from here on: whatever fails, the video is not thrown away.
    const Expected<RecordingProject, QString> adopted = adopt(job);
    if (!adopted) {
        const std::optional<QString> kept = keepRawVideo(job);
        fail(adopted.error(), keptMessage(job.rawFile, kept), kept);
        return;
    }
    if (outcome == Outcome::recovered)
        logLine(QStringLiteral("recovered an unfinished recording into ") + adopted->folder);
    Job adoptedJob = job;
    adoptedJob.rawFile = adopted->file(RecordingFiles::kSpoolVideo);
    complete(*adopted, adoptedJob, track, images, outcome, *micApart);
}

std::optional<bool> RecordingSaver::mix(const Job& job)
{
    if (!job.mixes || !job.tools.mixDown)
        return false;
    const std::optional<RecordingError> error = job.tools.mixDown(nativePath(job.rawFile), cancelled_);
    // Mixed or not, the file is whole; what wasn't mixed is mixed at the next start.
    if (cancelled_)
        return std::nullopt;
    if (error)
        logLine(QStringLiteral("couldn't merge audio tracks, keeping them separate: ") + description(*error));
    return error.has_value();
}

void RecordingSaver::complete(const RecordingProject& project, const Job& job, const CursorTrack& track,
    const std::vector<RgbaImage>& images, Outcome outcome, bool micApart)
{
    RecordingProject::Hold hold(project.folder, job.lock); // no prune takes it while it is being saved
    // Once delivered, the project is no longer one to finish. Until then its facts and pointer log
    // stay, so that whatever stops the delivery (a full disk, a quit, a crash) the next start
    // finishes it.
    const auto finished = [&] {
        QFile::remove(project.file(RecordingFiles::kFactsFile));
        QFile::remove(project.file(RecordingFiles::kPointerLog));
        hold.dropLockFile(); // an editor open on it still keeps other copies off
    };
    // Until delivered, the project keeps its facts and pointer log: a quit leaves it to the next
    // start from any point on.
    if (leftForNextStart(project.folder))
        return;
    const QString raw = project.file("raw.mp4");
    RecordingProject::Info info = job.info;
    info.duration = VideoProbe::duration(nativePath(raw));
    if (leftForNextStart(project.folder))
        return;
    // On failure "raw.mp4" stays in the project, which the history lists.
    if (const std::optional<QString> error = project.save(info, track, images)) {
        fail(*error, keptMessage(job.rawFile, std::nullopt), std::nullopt);
        return;
    }
    if (!QFileInfo::exists(project.file("edits.json")))
        project.saveEdits(plainEdits(info));
    reportProjectAdded();
    const RecordingEdits edits = plainEdits(info);

    const Expected<QString, QString> destination = job.target
        ? RecordingFiles::destination(job.format, *job.target)
        : Expected<QString, QString>(Unexpected(QStringLiteral("no save folder")));
    if (!destination) {
        // With no save folder at all there is nowhere it could go later either.
        if (!job.target)
            finished();
        fail(destination.error(), QStringLiteral("Couldn't save the recording"), std::nullopt);
        return;
    }
    const Expected<QString, NotWritten> written = cancelled_
        ? Expected<QString, NotWritten>(Unexpected(NotWritten { {}, {}, true }))
        : writeOutput(job, project, edits, *destination);
    if (!written) {
        if (written.error().cancelled)
            logLine(QStringLiteral("left the recording in ") + project.folder
                + QStringLiteral(" to be finished at the next start"));
        else
            fail(written.error().reason, written.error().message, std::nullopt);
        return;
    }
    finished();
    project.setLastOutput(*written);
    logLine(QStringLiteral("recording saved to ") + *written);
    onMainThread([this, file = *written, project, micApart, outcome, frames = job.frames] {
        if (outcome == Outcome::recovered) {
            if (reports_.recovered)
                reports_.recovered(file, project);
        } else if (reports_.saved) {
            reports_.saved(file, project, micApart, frames);
        }
    });
}

RecordingEdits RecordingSaver::plainEdits(const RecordingProject::Info& info)
{
    RecordingEdits edits;
    edits.style = RecordingStyle::plain();
    edits.style.cursor.show = info.showsCursor;
    edits.style.cursor.clicks = info.showsClicks;
    return edits;
}

QString RecordingSaver::keptMessage(const QString& rawFile, const std::optional<QString>& kept)
{
    if (kept)
        return QStringLiteral("Couldn't save the recording; the video was kept as ") + QFileInfo(*kept).fileName();
    if (QFileInfo(rawFile).isFile())
        return QStringLiteral("Couldn't save the recording; the video was kept in ") + rawFile;
    return QStringLiteral("Couldn't save the recording");
}

Expected<RecordingProject, QString> RecordingSaver::adopt(const Job& job)
{
    // Spooled beside the projects: the whole folder becomes the project, in one rename.
    if (spooled(job.rawFile))
        return RecordingProject::adopt(QFileInfo(job.rawFile).absolutePath());
    const Expected<RecordingProject, QString> created = RecordingProject::create();
    if (!created)
        return created;
    const RecordingProject::Hold hold(created->folder);
    if (const Expected<QString, QString> moved
        = RecordingFiles::moveInto(job.rawFile, created->folder, "raw", RecordingFiles::Keep::none);
        !moved) {
        // Nothing of the recording is in it yet: no empty project stays behind.
        RecordingFiles::removeFolder(created->folder);
        return Unexpected(moved.error());
    }
    return created;
}

void RecordingSaver::reportProjectAdded()
{
    onMainThread([this] {
        if (reports_.projectAdded)
            reports_.projectAdded();
    });
}

namespace {

constexpr int kFactsVersion = 1;
constexpr qint64 kMaxFactsBytes = 64 * 1024;

} // namespace

std::optional<QString> RecordingSaver::writeFacts(const QString& spool, const Job& job)
{
    json::OrderedJson facts = json::OrderedJson::object();
    facts["version"] = kFactsVersion;
    facts["fps"] = job.info.fps;
    facts["showsCursor"] = job.info.showsCursor;
    facts["showsClicks"] = job.info.showsClicks;
    facts["format"] = std::string(fileExtension(job.format));
    facts["mixes"] = job.mixes;
    const std::optional<std::string> text = json::tryWrite(facts);
    if (!text)
        return QStringLiteral("the recording's facts can't be written as JSON");
    const QString path = QDir(spool).filePath(QLatin1String(RecordingFiles::kFactsFile));
    const AtomicFile::Result written = AtomicFile::replace(path, QByteArray::fromStdString(*text));
    if (!written.ok())
        return path + QStringLiteral(": ") + written.error;
    return std::nullopt;
}

RecordingSaver::Job RecordingSaver::withFacts(const QString& folder, Job job)
{
    const OwnFiles::Document document
        = OwnFiles::readDocument(QDir(folder).filePath(QLatin1String(RecordingFiles::kFactsFile)), kMaxFactsBytes);
    const std::optional<json::Json> facts = document.ok()
        ? json::parse(std::string_view(document.bytes.constData(), static_cast<std::size_t>(document.bytes.size())))
        : std::nullopt;
    const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        const auto found = facts->find(key);
        return found != facts->end() && found->is_number_integer() ? std::optional(found->get<std::int64_t>())
                                                                   : std::nullopt;
    };
    if (!facts || !facts->is_object() || integer("version") != kFactsVersion) {
        logLine(QStringLiteral("the facts of the unfinished recording in ") + folder
            + QStringLiteral(" can't be read; it is finished with the current settings"));
        return job;
    }
    const auto flag = [&](const char* key, bool& out) {
        if (const auto found = facts->find(key); found != facts->end() && found->is_boolean())
            out = found->get<bool>();
    };
    if (const std::optional<std::int64_t> fps = integer("fps"); fps && *fps > 0 && *fps <= 240)
        job.info.fps = static_cast<int>(*fps);
    flag("showsCursor", job.info.showsCursor);
    flag("showsClicks", job.info.showsClicks);
    flag("mixes", job.mixes);
    if (const auto format = facts->find("format"); format != facts->end() && format->is_string())
        job.format = format->get<std::string>() == "gif" ? RecordingFormat::gif : RecordingFormat::mp4;
    return job;
}

std::optional<PointerLog::Contents> RecordingSaver::loggedPointer(const QString& folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(RecordingFiles::kPointerLog));
    const OwnFiles::Document document = OwnFiles::readDocument(path, RecordingProject::kMaxCursorBytes);
    if (!document.ok())
        return std::nullopt;
    Expected<PointerLog::Contents, std::string> read = PointerLog::read(
        std::string_view(document.bytes.constData(), static_cast<std::size_t>(document.bytes.size())));
    if (!read) {
        logLine(QStringLiteral("the pointer log ") + path + QStringLiteral(" can't be read: ")
            + QString::fromStdString(read.error()));
        return std::nullopt;
    }
    return std::move(*read);
}

void RecordingSaver::lose(const QString& path, const QString& why)
{
    logLine(QStringLiteral("couldn't recover the unfinished recording ") + path + QStringLiteral(": ") + why
        + QStringLiteral("; removed it"));
    if (QFileInfo(path).isDir())
        RecordingFiles::removeFolder(path);
    else
        QFile::remove(path);
    onMainThread([this, message = QStringLiteral("Couldn't recover an unfinished recording: ") + why] {
        if (reports_.failed)
            reports_.failed(message, std::nullopt);
    });
}

RecordingSaver::Mending RecordingSaver::mend(const QString& video) const
{
    // A crash leaves the last fragment of the video cut short: delivered as it is, the file would
    // fail where it ends, and the pointer couldn't be drawn on any of it.
    const Expected<VideoRepair::WholeFrames, RecordingError> kept
        = VideoRepair::keepWholeFrames(nativePath(video), &cancelled_);
    if (!kept) {
        if (kept.error().kind == RecordingError::Kind::noFrames)
            return { Mended::lost, QStringLiteral("its video holds no picture") };
        return { Mended::lost,
            QStringLiteral("its video can't be read (")
                + QString::fromStdString(kept.error().cause.value_or(kept.error().description()))
                + QStringLiteral(")") };
    }
    if (!kept->damage)
        return {};
    if (kept->unwritten)
        return { Mended::later,
            QStringLiteral("its damaged end couldn't be cut away (") + description(*kept->unwritten)
                + QStringLiteral(")") };
    logLine(QStringLiteral("the video ") + video + QStringLiteral(" was damaged at its end: ")
        + QString::fromStdString(*kept->damage)
        + QString::asprintf("; kept its first %lld whole frames (%.1f s) and dropped the last %lld bytes", kept->frames,
            kept->seconds, static_cast<long long>(kept->droppedBytes)));
    return {};
}

void RecordingSaver::recover(const RecordingFiles::Unfinished& unfinished, const Job& defaults)
{
    queue_.post([this, unfinished, defaults] {
        for (const auto& [folder, why] : unfinished.lost)
            lose(folder, why);
        // The video's last write is about when the recording stopped.
        const auto stoppedAt = [](const QString& video) {
            return Date(std::chrono::milliseconds(QFileInfo(video).lastModified().toMSecsSinceEpoch()));
        };
        // Videos a crash left are checked before anything is made of them: one that can't be mended
        // goes, or waits for a later start when only its rewrite failed.
        const auto usable = [this](const QString& left, const QString& video) {
            const Mending mended = mend(video);
            if (leftForNextStart(left))
                return false;
            if (mended.outcome == Mended::lost)
                lose(left, mended.why);
            else if (mended.outcome == Mended::later)
                logLine(QStringLiteral("left the unfinished recording ") + left
                    + QStringLiteral(" for the next start: ") + mended.why);
            return mended.outcome == Mended::whole;
        };
        // Without the engine that reads them they wait for a start that has it.
        std::optional<std::string> noEngine;
        if (!unfinished.spools.isEmpty() || !unfinished.legacyFiles.isEmpty())
            if (const std::optional<EngineError> failure = mediaEngineFailure())
                noEngine = failure->text();
        if (noEngine)
            logLine(QStringLiteral("unfinished recordings are left for the next start: ")
                + QString::fromStdString(*noEngine));
        for (const QString& spool : unfinished.spools) {
            if (cancelled_ || noEngine)
                break;
            Job job = withFacts(spool, defaults);
            job.rawFile = QDir(spool).filePath(QLatin1String(RecordingFiles::kSpoolVideo));
            job.info.created = stoppedAt(job.rawFile);
            if (!usable(spool, job.rawFile))
                continue;
            const std::optional<PointerLog::Contents> pointer = loggedPointer(spool);
            finish(job, pointer ? pointer->track() : CursorTrack {},
                pointer ? pointer->images : std::vector<RgbaImage> {}, Outcome::recovered);
        }
        for (const QString& folder : unfinished.projects) {
            if (cancelled_)
                break;
            const RecordingProject project { folder };
            Job job = withFacts(folder, defaults);
            job.rawFile = project.file("raw.mp4");
            job.info.created = stoppedAt(job.rawFile);
            logLine(QStringLiteral("recovered an unfinished recording into ") + folder);
            // Mixing again is harmless: a file with one sound track is left as it is.
            const std::optional<bool> micApart = mix(job);
            if (leftForNextStart(folder) || !micApart)
                break;
            if (const std::optional<PointerLog::Contents> pointer = loggedPointer(folder)) {
                complete(project, job, pointer->track(), pointer->images, Outcome::recovered, *micApart);
                continue;
            }
            // Stopped after its pointer was saved, or recorded without one.
            RecordingProject::Cursor cursor = project.loadCursor();
            complete(project, job, cursor.track, cursor.images, Outcome::recovered, *micApart);
        }
        for (const QString& file : unfinished.legacyFiles) {
            if (cancelled_ || noEngine)
                break;
            Job job = defaults;
            job.rawFile = file;
            job.info.created = stoppedAt(file);
            if (!usable(file, file))
                continue;
            finish(job, {}, {}, Outcome::recovered);
        }
    });
}

Expected<QString, RecordingSaver::NotWritten> RecordingSaver::writeOutput(
    const Job& job, const RecordingProject& project, const RecordingEdits& edits, const QString& destination)
{
    const bool gif = job.format == RecordingFormat::gif;
    const QString folder = QFileInfo(destination).absolutePath();
    const std::string base = QFileInfo(destination).completeBaseName().toStdString();
    // The save folder refused the file: the video waits in its project for the next start.
    const auto notDelivered = [&](const QString& why) {
        return Unexpected(
            NotWritten { QStringLiteral("couldn't write the recording into ") + folder + QStringLiteral(": ") + why,
                QStringLiteral("Couldn't save the recording: ") + why
                    + QStringLiteral(". It will be saved at the next start") });
    };
    // Beside the video, so that delivering it is a rename wherever the save folder shares its disk.
    const QString renderFile = project.file("render.mp4");
    const Tools::Render& render = gif ? job.tools.renderGIF : job.tools.render;
    const std::optional<RecordingError> failure = render
        ? render(project, edits, gif ? destination : renderFile, cancelled_)
        : std::optional(RecordingError::writeFailed("the pointer renderer isn't available"));
    if (!failure) {
        if (gif)
            return destination;
        const Expected<QString, QString> moved
            = RecordingFiles::moveInto(renderFile, folder, base, RecordingFiles::Keep::none);
        if (moved)
            return *moved;
        // The render is whole: the plain video would meet the same refusal.
        QFile::remove(renderFile);
        return notDelivered(moved.error());
    }
    QFile::remove(renderFile);
    if (gif)
        QFile::remove(destination);
    if (failure->kind == RecordingError::Kind::cancelled || cancelled_)
        return Unexpected(NotWritten { {}, {}, true });

    logLine(QStringLiteral("couldn't draw the pointer, saving without it: ") + description(*failure));
    const QString raw = project.file("raw.mp4");
    if (gif) {
        const std::optional<RecordingError> error = job.tools.makeGIF
            ? job.tools.makeGIF(nativePath(raw), nativePath(destination))
            : std::optional(RecordingError::writeFailed("GIF conversion isn't available"));
        if (error) {
            QFile::remove(destination);
            // A project that keeps its facts is finished again at the next start; one without
            // them (a video found loose) is not.
            const bool triedAgain = QFileInfo(project.file(RecordingFiles::kFactsFile)).isFile();
            return Unexpected(NotWritten { QStringLiteral("the GIF couldn't be made: ") + description(*error),
                triedAgain ? QStringLiteral("Couldn't make the GIF. It will be tried again at the next start")
                           : QStringLiteral("Couldn't make the GIF") });
        }
        return destination;
    }
    const Expected<QString, QString> copied = RecordingFiles::moveInto(raw, folder, base, RecordingFiles::Keep::source);
    if (!copied)
        return notDelivered(copied.error());
    return *copied;
}

std::optional<QString> RecordingSaver::keepRawVideo(const Job& job)
{
    if (!job.target || !QFileInfo(job.rawFile).isFile() || QFileInfo(job.rawFile).size() == 0)
        return std::nullopt;
    const Expected<QString, QString> kept
        = RecordingFiles::moveInto(job.rawFile, job.target->folder, job.target->baseName, RecordingFiles::Keep::none);
    if (!kept) {
        logLine(QStringLiteral("couldn't keep the recorded video: ") + kept.error());
        return std::nullopt;
    }
    logLine(QStringLiteral("kept the recorded video as ") + *kept);
    // What else its spool folder held is of no use without it.
    if (spooled(job.rawFile))
        RecordingFiles::removeFolder(QFileInfo(job.rawFile).absolutePath());
    return *kept;
}

void RecordingSaver::makeGIF(const QString& video, const QString& gif, Tools::MakeGIF make, std::function<void()> done)
{
    queue_.post([this, video, gif, make = std::move(make), done = std::move(done)] {
        std::optional<RecordingError> error;
        if (gif.isEmpty())
            error = RecordingError::writeFailed("every file name is taken");
        else if (!make)
            error = RecordingError::writeFailed("GIF conversion isn't available");
        else
            error = make(nativePath(video), nativePath(gif));
        if (error) {
            if (!gif.isEmpty())
                QFile::remove(gif);
            logLine(QStringLiteral("GIF export failed: ") + description(*error));
        }
        onMainThread([this, made = error ? std::nullopt : std::optional(gif), done] {
            if (reports_.gifMade)
                reports_.gifMade(made);
            if (done)
                done();
        });
    });
}

} // namespace zorv
