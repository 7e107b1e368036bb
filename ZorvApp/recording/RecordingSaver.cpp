#include "ZorvApp/recording/RecordingSaver.h"
#include "platform/process/HeapTrim.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/QtBridge.h"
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

} // namespace

RecordingSaver::RecordingSaver(const Tools& tools, Reports reports)
    : tools_(tools)
    , reports_(std::move(reports))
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

void RecordingSaver::run(const Job& job)
{
    auto fail = [&](const QString& reason, const QString& message, const std::optional<QString>& kept) {
        logLine(QStringLiteral("couldn't save recording: ") + reason);
        onMainThread([this, message, kept] {
            if (reports_.failed)
                reports_.failed(message, kept);
        });
    };

    if (const std::optional<RecordingError> error = job.recorder->stop()) {
        // A file cut short by a failed write may still play: it is kept where the user keeps
        // recordings, else where it is. With nothing recorded there is nothing to keep.
        if (error->kind == RecordingError::Kind::noFrames) {
            QFile::remove(job.rawFile);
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

    bool micApart = false;
    if (job.mixes && tools_.mixDown)
        if (const std::optional<RecordingError> error = tools_.mixDown(nativePath(job.rawFile))) {
            logLine(QStringLiteral("couldn't merge audio tracks, keeping them separate: ") + description(*error));
            micApart = true;
        }

    // The recording is ours to keep from here on: whatever fails, the video is not thrown away.
    const Expected<RecordingProject, QString> adopted = adopt(job.rawFile, job.info, track, images);
    if (!adopted) {
        const std::optional<QString> kept = keepRawVideo(job);
        fail(adopted.error(), keptMessage(job.rawFile, kept), kept);
        return;
    }
    const RecordingProject project = *adopted;
    const RecordingProject::Hold hold(project.folder); // no prune takes it while it is being saved
    reportProjectAdded();
    const RecordingEdits edits = plainEdits(job.info);

    const Expected<QString, QString> destination = job.target
        ? RecordingFiles::destination(job.format, *job.target)
        : Expected<QString, QString>(Unexpected(QStringLiteral("no save folder")));
    if (!destination) {
        fail(destination.error(), QStringLiteral("Couldn't save the recording"), std::nullopt);
        return;
    }
    bool gifFailed = false;
    const std::optional<QString> written = writeOutput(job, project, edits, *destination, gifFailed);
    if (!written) {
        QFile::remove(*destination);
        fail(gifFailed ? QStringLiteral("the GIF couldn't be made") : QStringLiteral("the output couldn't be written"),
            gifFailed ? QStringLiteral("Couldn't make the GIF") : QStringLiteral("Couldn't save the recording"),
            std::nullopt);
        return;
    }
    project.setLastOutput(*written);
    logLine(QStringLiteral("recording saved to ") + *written);
    onMainThread([this, file = *written, project, micApart] {
        if (reports_.saved)
            reports_.saved(file, project, micApart);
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

Expected<RecordingProject, QString> RecordingSaver::adopt(const QString& rawFile, const RecordingProject::Info& given,
    const CursorTrack& track, const std::vector<RgbaImage>& images)
{
    const Expected<RecordingProject, QString> created = RecordingProject::create();
    if (!created)
        return created;
    const RecordingProject project = *created;
    const RecordingProject::Hold hold(project.folder);
    if (const Expected<QString, QString> moved
        = RecordingFiles::moveInto(rawFile, project.folder, "raw", RecordingFiles::Keep::none);
        !moved) {
        // Nothing of the recording is in it yet: no empty project stays behind.
        RecordingFiles::removeFolder(project.folder);
        return Unexpected(moved.error());
    }
    RecordingProject::Info info = given;
    info.duration = VideoProbe::duration(nativePath(project.file("raw.mp4")));
    // On failure "raw.mp4" stays in the project, which the history lists.
    if (const std::optional<QString> error = project.save(info, track, images))
        return Unexpected(*error);
    project.saveEdits(plainEdits(info));
    return project;
}

void RecordingSaver::reportProjectAdded()
{
    onMainThread([this] {
        if (reports_.projectAdded)
            reports_.projectAdded();
    });
}

void RecordingSaver::recover(
    const QStringList& spoolFiles, const RecordingProject::Info& info, const std::optional<RecordingSaveTarget>& target)
{
    queue_.post([this, spoolFiles, info, target] {
        for (const QString& file : spoolFiles) {
            RecordingProject::Info found = info;
            found.created = Date(std::chrono::milliseconds(QFileInfo(file).lastModified().toMSecsSinceEpoch()));
            const Expected<RecordingProject, QString> adopted = adopt(file, found, {}, {});
            if (adopted) {
                logLine(QStringLiteral("recovered an unfinished recording into ") + adopted->folder);
                reportProjectAdded();
                continue;
            }
            logLine(QStringLiteral("couldn't make a project of ") + file + QStringLiteral(": ") + adopted.error());
            Job job;
            job.rawFile = file;
            job.target = target;
            if (QFileInfo(file).isFile() && !keepRawVideo(job))
                logLine(QStringLiteral("an unfinished recording stays in ") + file);
        }
    });
}

std::optional<QString> RecordingSaver::writeOutput(const Job& job, const RecordingProject& project,
    const RecordingEdits& edits, const QString& destination, bool& gifFailed)
{
    const bool gif = job.format == RecordingFormat::gif;
    const QString renderFile
        = QDir(RecordingFiles::tempFolder())
              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
    const Tools::Render& render = gif ? tools_.renderGIF : tools_.render;
    std::optional<RecordingError> failure;
    if (!render)
        failure = RecordingError::writeFailed("the pointer renderer isn't available");
    else
        failure = render(project, edits, gif ? destination : renderFile);
    if (!failure) {
        if (gif)
            return destination;
        const Expected<QString, QString> moved
            = RecordingFiles::moveInto(renderFile, QFileInfo(destination).absolutePath(),
                QFileInfo(destination).completeBaseName().toStdString(), RecordingFiles::Keep::none);
        if (moved)
            return *moved;
        failure = RecordingError::writeFailed(moved.error().toStdString());
    }

    logLine(QStringLiteral("couldn't draw the pointer, saving without it: ") + description(*failure));
    QFile::remove(renderFile);
    QFile::remove(destination);
    const QString raw = project.file("raw.mp4");
    if (gif) {
        const std::optional<RecordingError> error = tools_.makeGIF
            ? tools_.makeGIF(nativePath(raw), nativePath(destination))
            : std::optional(RecordingError::writeFailed("GIF conversion isn't available"));
        if (error) {
            logLine(QStringLiteral("GIF export failed: ") + description(*error));
            gifFailed = true;
            return std::nullopt;
        }
        return destination;
    }
    const Expected<QString, QString> copied = RecordingFiles::moveInto(raw, QFileInfo(destination).absolutePath(),
        QFileInfo(destination).completeBaseName().toStdString(), RecordingFiles::Keep::source);
    if (!copied) {
        logLine(QStringLiteral("couldn't copy the recording: ") + copied.error());
        return std::nullopt;
    }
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
    return *kept;
}

void RecordingSaver::makeGIF(const QString& video, const QString& gif, std::function<void()> done)
{
    queue_.post([this, video, gif, done = std::move(done)] {
        std::optional<RecordingError> error;
        if (gif.isEmpty())
            error = RecordingError::writeFailed("every file name is taken");
        else if (!tools_.makeGIF)
            error = RecordingError::writeFailed("GIF conversion isn't available");
        else
            error = tools_.makeGIF(nativePath(video), nativePath(gif));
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
