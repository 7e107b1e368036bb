/*
 * Turns a project's "raw.mp4" and its edits into an MP4 or GIF file, and builds the composition a
 * preview draws with. prepare() opens the decoder, reads fps and duration, resolves the trim and
 * builds the shared renderer. render() and renderGIF() then pull frames from a producer and hand
 * each one to a writer. For MP4, a renderer that draws only the pointer goes through
 * PointerOverPictures, which edits decoded pictures in place; any other look goes through
 * RecordingCompositor, with DecodedFrames as its source and EncoderPictures turning canvases into
 * encoder pictures. The MP4 is written to a temporary sibling path that TemporaryFile deletes
 * unless replaceWithTemporary has moved it onto the target.
 */
#include "ZorvApp/recordingeditor/RecordingExporter.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/recordingeditor/ImagePool.h"
#include "ZorvApp/recordingeditor/RecordingCompositor.h"
#include "core/recording/GIFPlan.h"
#include "core/recording/VideoEncoding.h"
#include "core/util/BoundedQueue.h"
#include "platform/engines/AudioPackets.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/GifWriter.h"
#include "platform/engines/MediaFiles.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/engines/VideoDecoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <pthread.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zorv {

namespace {

// Frame rates read from "info.json" beyond these come from a damaged file.
constexpr int kMinFps = 1;
constexpr int kMaxFps = 240;
// Used when info.json is absent or its rate lies outside 1..240, so a recorded 0 or 500 both
// export at 30 frames a second.
constexpr int kDefaultFps = 30;

// Converts through QString::toStdString, which yields UTF-8 bytes.
std::filesystem::path pathOf(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// The recording's pictures from the trimmed start on, timed from its first picture, decoded
// straight into the canvas's byte order in memory that goes round again once drawn.
class DecodedFrames : public FrameSource {
public:
    // Decodes the first picture at once to learn origin_, the timestamp that all later times are
    // measured from. If a positive trim start then seeks successfully, that first picture is
    // dropped and next() resumes at the seek point. If the first decode fails, pending_ stays
    // empty and origin_ stays 0.
    DecodedFrames(std::unique_ptr<VideoDecoder> decoder, double start)
        : decoder_(std::move(decoder))
        , pool_(QSize(decoder_->outputSize().width, decoder_->outputSize().height), QImage::Format_RGB32)
    {
        pending_ = decode();
        if (!pending_)
            return;
        origin_ = pending_->time;
        // The picture on screen at the start and those after it; the ones before are skipped.
        if (start > 0 && decoder_->seek(origin_ + start))
            pending_.reset();
    }

    // Hands out the picture kept from construction first, then decodes one per call. Each time is
    // shifted by origin_: a picture stamped 12.5 s in a file whose first picture is at 2.0 s comes
    // out at 10.5.
    std::optional<SourceFrame> next() override
    {
        std::optional<SourceFrame> frame = std::move(pending_);
        pending_.reset();
        if (!frame)
            frame = decode();
        if (!frame)
            return std::nullopt;
        frame->time -= origin_;
        return frame;
    }

    // A pool failure of this source's own is reported ahead of any failure the decoder recorded.
    std::optional<RecordingError> failure() const override
    {
        if (failure_)
            return failure_;
        return decoder_->failure();
    }

private:
    // Takes a free image from the pool and has the decoder write BGRA straight into its bits,
    // using the pool's stride and byte size. An empty time from the decoder means no picture was
    // produced, and the taken image is simply dropped.
    std::optional<SourceFrame> decode()
    {
        ImagePool::Taken taken = pool_.take();
        if (taken.image.isNull()) {
            failure_ = RecordingError::writeFailed("out of memory for a picture of the recording");
            return std::nullopt;
        }
        // The image alone holds the pool's memory, so bits() writes there without copying.
        const auto time = decoder_->nextBgra({ taken.image.bits(), pool_.stride(), pool_.bytes() });
        if (!time)
            return std::nullopt;
        return SourceFrame { std::move(taken.image), *time };
    }

    // Declared before pool_, because the pool's size is read from the decoder while the pool is
    // being constructed.
    std::unique_ptr<VideoDecoder> decoder_;
    ImagePool pool_;
    // The first decoded picture, held from construction until the first next() unless a seek
    // discarded it.
    std::optional<SourceFrame> pending_;
    // Timestamp of the file's first picture; every time handed out is relative to it.
    double origin_ = 0;
    std::optional<RecordingError> failure_;
};

// Everything prepare() builds for one export. The decoder is moved into a frame producer later,
// and start and end are the trimmed span in seconds of the source.
struct Prepared {
    RecordingExporter::Composition composition;
    std::unique_ptr<VideoDecoder> decoder;
    double start = 0;
    double end = 0;
};

int projectFps(const RecordingProject& project)
{
    const auto info = project.info();
    if (!info || info->fps < kMinFps || info->fps > kMaxFps)
        return kDefaultFps;
    return info->fps;
}

// Checks and opens raw.mp4 and takes its duration from the decoder, or else from info.json. It
// then resolves the trim over that duration and builds the renderer from the pointer track and
// images. When neither source gives a positive duration, the trim is resolved over 0. A renderer
// whose canvas comes out empty is reported as an output too large to make.
Expected<Prepared, RecordingError> prepare(const RecordingProject& project, const RecordingEdits& edits,
    const std::optional<RecordingProject::Cursor>& cursor, std::optional<QSizeF> maxOutput)
{
    const QString raw = project.file("raw.mp4");
    const QFileInfo rawInfo(raw);
    // A pipe or device in its place could block the export for ever.
    if (!rawInfo.exists())
        return Unexpected(RecordingError::noFrames());
    // A missing recording means there is nothing to export, while anything other than a regular
    // file at that path is a write failure.
    if (!rawInfo.isFile())
        return Unexpected(RecordingError::writeFailed("the recording isn't a regular file"));
    auto opened = VideoDecoder::open(pathOf(raw));
    if (!opened)
        return Unexpected(opened.error());
    Prepared out;
    out.decoder = std::move(opened.value());
    const VideoDecoder& decoder = *out.decoder;
    double duration = decoder.duration();
    // The negated test also catches NaN as well as zero and negative durations.
    if (!(duration > 0)) {
        const auto info = project.info();
        duration = info && info->duration && *info->duration > 0 ? *info->duration : 0;
    }
    out.composition.fps = projectFps(project);
    out.composition.sourceSize = QSize(decoder.width(), decoder.height());
    out.composition.duration = duration;
    const auto [start, end] = edits.trimRange(duration);
    out.start = start;
    out.end = end;

    // A cursor the caller already loaded avoids a second read; render and renderGIF always pass
    // none.
    const RecordingProject::Cursor pointer = cursor ? *cursor : project.loadCursor();
    std::vector<QImage> images;
    images.reserve(pointer.images.size());
    for (const RgbaImage& image : pointer.images)
        images.push_back(wrapImage(image, false));
    // Held by shared pointer because the composition, PointerOverPictures and RecordingCompositor
    // each keep a reference to it.
    out.composition.renderer = std::make_shared<const RecordingRenderer>(pointer.track, images, edits,
        out.composition.sourceSize, out.composition.fps, maxOutput, std::vector<double> {});
    if (out.composition.renderer->canvasSize().isEmpty())
        return Unexpected(RecordingError::writeFailed("the output would be too large"));
    return out;
}

// The destination's folder must be there: nothing is created on the user's behalf.
std::optional<RecordingError> checkTarget(const QString& target)
{
    const QFileInfo info(target);
    // A target such as "folder/" has an empty file name and is refused here.
    if (target.isEmpty() || info.fileName().isEmpty())
        return RecordingError::writeFailed("no file name was given");
    if (!info.absoluteDir().exists())
        return RecordingError::writeFailed("the folder " + info.absolutePath().toStdString() + " doesn't exist");
    // Checked after the parent folder, so a path naming an existing folder gets its own message.
    if (info.isDir())
        return RecordingError::writeFailed(target.toStdString() + " is a folder");
    return std::nullopt;
}

// Clamps the fraction at 1 so that a done count above total never shows more than full, and a
// total of 0 reports nothing. For example, 45 of 90 stores 0.5 and calls onProgress(0.5).
void report(ExportProgress* progress, std::size_t done, std::size_t total)
{
    if (!progress || total == 0)
        return;
    const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    progress->fraction.store(fraction);
    if (progress->onProgress)
        progress->onProgress(fraction);
}

// Producers read this flag on their own threads; it is null when there is no progress object.
const std::atomic<bool>* cancelFlag(ExportProgress* progress)
{
    return progress ? &progress->cancelRequested : nullptr;
}

// Setting an export up (opening the recording, its sound, the encoder) takes long on a busy
// machine: a wish to stop is heard between its steps too.
bool stopWished(const ExportProgress* progress)
{
    return progress && progress->isCancelled();
}

// Each drawn canvas becomes the encoder's picture on its drawing thread.
class EncoderPictures : public FrameFinisher {
public:
    // The converter is made once per finisher. If making it fails, that error is returned from
    // every finish() call.
    EncoderPictures(PixelSize size, PictureLayout layout)
        : converter_(FrameConverter::make(size, layout))
    {
    }
    // ARGB32 premultiplied is B, G, R, A in memory: the converter's BGRX, its alpha ignored.
    Expected<std::shared_ptr<void>, QString> finish(const QImage& canvas) override
    {
        if (!converter_)
            return Unexpected(QString::fromStdString(converter_.error().description()));
        auto picture = converter_.value()->convert(canvas.constBits(), static_cast<std::size_t>(canvas.sizeInBytes()),
            canvas.width(), canvas.height(), static_cast<std::size_t>(canvas.bytesPerLine()));
        if (!picture)
            return Unexpected(QString::fromStdString(picture.error()));
        // The picture is boxed in a shared_ptr<void> so the compositor can carry it without
        // knowing its type; render() casts it back to VideoPicturePtr*.
        return std::shared_ptr<void>(std::make_shared<VideoPicturePtr>(std::move(picture.value())));
    }

private:
    Expected<std::unique_ptr<FrameConverter>, RecordingError> converter_;
};

// Each drawn canvas becomes straight RGBA rows for the GIF.
class GifPictures : public FrameFinisher {
public:
    Expected<std::shared_ptr<void>, QString> finish(const QImage& canvas) override
    {
        // Converts to byte order R, G, B, A, which the GIF writer reads row by row using
        // bytesPerLine.
        auto rgba = std::make_shared<QImage>(canvas.convertToFormat(QImage::Format_RGBA8888));
        if (rgba->isNull())
            return Unexpected(QStringLiteral("out of memory for a GIF frame"));
        return std::shared_ptr<void>(std::move(rgba));
    }
};

// One picture for the encoder at its output time (seconds of the source), or a repeat of the
// one before, which simply lasts longer.
struct EncoderFrame {
    VideoPicturePtr picture;
    double time = 0;
    // When set, the frame carries no picture and nothing is written; the earlier picture simply
    // lasts longer.
    bool repeated = false;
};
using EncoderFrameResult = Expected<std::optional<EncoderFrame>, RecordingError>;

// The plain look's frames without drawing whole canvases: each decoded picture goes to the
// encoder as it is, with only the pointer's few pixels converted, drawn and put back. One
// thread decodes and picks the picture of each output time, one draws the pointer, and the
// consumer takes the frames in order through next(); bounded queues between them keep memory
// flat. The choice of picture and of repeats is the compositor's.
class PointerOverPictures {
public:
    // The times are output times in seconds of the source, not of the trimmed span; start is the
    // trim start, used only for the seek.
    PointerOverPictures(std::shared_ptr<const RecordingRenderer> renderer, std::unique_ptr<VideoDecoder> decoder,
        double start, std::vector<double> times, PixelSize size, PictureLayout layout, const std::atomic<bool>* cancel)
        : renderer_(std::move(renderer))
        , decoder_(std::move(decoder))
        , start_(start)
        , times_(std::move(times))
        , size_(size)
        , layout_(layout)
        , cancel_(cancel)
    {
        decoding_ = std::jthread([this](std::stop_token stop) { decodeLoop(stop); });
        drawing_ = std::jthread([this](std::stop_token stop) { drawLoop(stop); });
    }

    // Blocks until the pointer thread hands on an item. An empty stop token means the consumer
    // waits on the queue alone. After the queue closes empty, or after an error, every later call
    // returns no frame.
    EncoderFrameResult next()
    {
        if (ended_)
            return std::optional<EncoderFrame> {};
        std::optional<Item> item = drawn_.pop({});
        if (!item) {
            ended_ = true;
            return std::optional<EncoderFrame> {};
        }
        if (item->error) {
            ended_ = true;
            return Unexpected(std::move(*item->error));
        }
        return std::optional(std::move(item->frame));
    }

private:
    // Either a frame or, when error is set, the reason production stopped; next() stops at the
    // first Item carrying an error.
    struct Item {
        EncoderFrame frame;
        std::optional<RecordingError> error;
    };

    bool cancelled() const { return cancel_ && cancel_->load(); }

    // Walks the output times in order. For each time t it advances the decoder past every picture
    // due by then, so current is the picture on screen at t, and ordinal counts the pictures taken
    // (0 for the first one after any seek). If the renderer's key for (t, ordinal) equals the
    // previous key, only the time is sent. For example, at 30 fps from a 60 fps source, t = 1/30
    // takes the pictures at 1/60 and 2/60, and the second one shows.
    void decodeLoop(std::stop_token stop)
    {
        pthread_setname_np(pthread_self(), "zorv-decode");
        // Pushes the error as the last item and closes the queue, so the drawing thread drains it
        // and passes the error on.
        const auto fail = [&](RecordingError error) {
            decoded_.push(Item { {}, std::move(error) }, stop);
            decoded_.close();
        };
        // The first picture fixes origin before any seek, so times stay measured from the file's
        // first picture.
        std::optional<VideoDecoder::Picture> upcoming = decoder_->nextPicture();
        if (!upcoming)
            return fail(decoder_->failure().value_or(RecordingError::noFrames()));
        const double origin = upcoming->time;
        // The picture on screen at the start and those after it; the ones before are skipped.
        if (start_ > 0 && decoder_->seek(origin + start_)) {
            upcoming = decoder_->nextPicture();
            if (!upcoming)
                return fail(decoder_->failure().value_or(RecordingError::noFrames()));
        }
        std::optional<VideoDecoder::Picture> current;
        std::int64_t ordinal = -1;
        std::optional<RecordingScene::FrameKey> lastKey;
        for (const double t : times_) {
            if (stop.stop_requested() || cancelled())
                return fail(RecordingError::cancelled());
            // Before the first picture the first one shows.
            while (upcoming && (!current || upcoming->time - origin <= t + kPictureTimeSlack)) {
                current = std::move(upcoming);
                ++ordinal;
                upcoming = decoder_->nextPicture();
                // A picture that can't be read is never replaced by an older one.
                if (!upcoming)
                    if (auto failure = decoder_->failure())
                        return fail(std::move(*failure));
            }
            Item item;
            item.frame.time = t;
            const auto key = renderer_->frameKey(t, ordinal);
            // A missing key never counts as a repeat, so such frames are always sent with their
            // picture.
            item.frame.repeated = key && lastKey && *key == *lastKey;
            lastKey = key;
            if (!item.frame.repeated) {
                // A null result from share() ends the export with a write failure.
                item.frame.picture = current->frame->share();
                if (!item.frame.picture)
                    return fail(RecordingError::writeFailed("out of memory for a video frame"));
            }
            // When the push fails, the thread returns without pushing an error or closing the
            // queue.
            if (!decoded_.push(std::move(item), stop))
                return;
        }
        decoded_.close();
    }

    // Takes each decoded item in order, adopts its picture into the converter's layout and draws
    // the pointer onto it; repeats and errors pass through untouched. before and drawn are kept
    // across frames and reused for every patch.
    void drawLoop(std::stop_token stop)
    {
        pthread_setname_np(pthread_self(), "zorv-pointer");
        auto made = FrameConverter::make(size_, layout_);
        if (!made) {
            // A converter that can't be made ends the stream with its error before any frame is
            // passed on.
            drawn_.push(Item { {}, made.error() }, stop);
            drawn_.close();
            return;
        }
        FrameConverter& converter = *made.value();
        VideoFrame before;
        VideoFrame drawn;
        while (std::optional<Item> item = decoded_.pop(stop)) {
            if (!item->error && !item->frame.repeated) {
                auto adopted = converter.adopt(std::move(item->frame.picture));
                if (adopted) {
                    item->frame.picture = std::move(adopted.value());
                    drawPointer(*item->frame.picture, item->frame.time, before, drawn);
                } else {
                    // The error travels with this item, and next() stops there.
                    item->error = RecordingError::writeFailed(
                        "a picture of the recording couldn't be prepared: " + adopted.error());
                }
            }
            if (!drawn_.push(std::move(*item), stop))
                return;
        }
        drawn_.close();
    }

    // Only the pointer's area is touched. readArea copies the requested area into before and
    // returns the area it actually read. A copy in drawn is then wrapped as an RGB32 QImage for
    // the renderer to draw on, and writeArea puts the result back. An empty pointer area, or a
    // read narrower than one pixel, leaves the picture as it is.
    void drawPointer(VideoPicture& picture, double t, VideoFrame& before, VideoFrame& drawn) const
    {
        const QRect area = renderer_->pointerArea(t);
        if (area.isEmpty())
            return;
        const VideoPicture::Area read = picture.readArea({ area.x(), area.y(), area.width(), area.height() }, before);
        if (read.width < 1)
            return;
        drawn = before;
        // The QImage only wraps drawn's bytes, so the renderer's drawing lands in drawn.bgrx.
        QImage image(
            drawn.bgrx.data(), drawn.width, drawn.height, static_cast<qsizetype>(drawn.stride), QImage::Format_RGB32);
        renderer_->drawPointer(image, QPoint(read.x, read.y), t);
        picture.writeArea(drawn, before, read);
    }

    // A picture is on screen from its time on; an output time this close before it shows it.
    static constexpr double kPictureTimeSlack = 0.0001;

    std::shared_ptr<const RecordingRenderer> renderer_;
    std::unique_ptr<VideoDecoder> decoder_;
    double start_ = 0;
    std::vector<double> times_;
    PixelSize size_;
    PictureLayout layout_;
    const std::atomic<bool>* cancel_ = nullptr;
    // Set at the first end or error; only the consumer's calls to next() read or write it.
    bool ended_ = false;
    // A capacity of 6 per queue keeps the decoding thread only a few frames ahead of the encoder,
    // whatever the speed of each stage.
    BoundedQueue<Item> decoded_ { 6 };
    BoundedQueue<Item> drawn_ { 6 };
    // Last: they start once everything above exists, and stop and join first.
    std::jthread decoding_;
    std::jthread drawing_;
};

// Each time is computed from its index rather than by summing steps, so no rounding builds up. For
// example, 3 frames at 30 fps from 2.0 give 2.0, 2.0333… and 2.0666….
std::vector<double> outputTimes(double start, std::size_t count, double step)
{
    std::vector<double> times(count);
    for (std::size_t i = 0; i < count; ++i)
        times[i] = start + static_cast<double>(i) * step;
    return times;
}

// Removes a temporary file on every way out but the one that moved it into place.
struct TemporaryFile {
    std::filesystem::path path;
    bool kept = false;
    ~TemporaryFile()
    {
        // Uses the error_code overload so a failed removal can't throw from the destructor.
        std::error_code ignored;
        if (!kept)
            std::filesystem::remove(path, ignored);
    }
};

} // namespace

// Runs the same preparation as an export but returns only the composition; the opened decoder is
// released when prepared goes out of scope.
Expected<RecordingExporter::Composition, RecordingError> RecordingExporter::composition(const RecordingProject& project,
    const RecordingEdits& edits, const std::optional<RecordingProject::Cursor>& cursor, std::optional<QSizeF> maxOutput)
{
    auto prepared = prepare(project, edits, cursor, maxOutput);
    if (!prepared)
        return Unexpected(prepared.error());
    return prepared.value().composition;
}

// Steps run in this order: check the target, prepare, open the sound over the trimmed span, open
// the writer on a temporary path, then pull frames until the producer ends. Each non-repeated
// frame first lets the sound catch up to its time, then is written at its time minus the trim
// start, so the MP4 starts at 0. Cancellation is checked between the setup steps.
std::optional<RecordingError> RecordingExporter::render(
    const RecordingProject& project, const RecordingEdits& edits, const QString& target, ExportProgress* progress)
{
    QElapsedTimer timer;
    timer.start();
    if (auto problem = checkTarget(target))
        return problem;
    if (stopWished(progress))
        return RecordingError::cancelled();
    auto prepared = prepare(project, edits, std::nullopt, std::nullopt);
    if (!prepared)
        return prepared.error();
    if (stopWished(progress))
        return RecordingError::cancelled();
    Prepared& p = prepared.value();
    const double length = p.end - p.start;
    // The negated test also refuses NaN as well as an empty or reversed trim.
    if (!(length > 0))
        return RecordingError::noFrames();
    const auto& renderer = p.composition.renderer;
    const QSize canvas = renderer->canvasSize();
    const int fps = p.composition.fps;
    // One output frame per 1/fps of the trimmed span, rounded up, with at least one. The 1e-6
    // keeps an exact product from gaining a frame through rounding: 2.0 s at 30 fps gives 60, 2.01
    // s gives ceil(60.3) = 61, and 0.01 s gives 1.
    const auto count = static_cast<std::size_t>(std::max(1.0, std::ceil(length * fps - 1e-6)));

    auto audio = AudioPackets::open(pathOf(project.file("raw.mp4")), p.start, p.end);
    if (!audio)
        return audio.error();
    const std::unique_ptr<AudioPackets> sound = std::move(audio.value());
    if (stopWished(progress))
        return RecordingError::cancelled();

    const std::filesystem::path destination = pathOf(target);
    // Created before the writer opens the path, so every return from here on removes the partial
    // file.
    TemporaryFile temporary { siblingTemporaryPath(destination, ".mp4", true) };
    const PixelSize size { canvas.width(), canvas.height() };
    const Mp4WriterSettings settings { size, VideoEncoding::choose(size.width, size.height, fps), {}, sound.get(),
        true };
    auto opened = Mp4Writer::open(temporary.path, settings);
    if (!opened)
        return opened.error();
    Mp4Writer& writer = *opened.value();
    // From here on the writer exists, so every early exit goes through abandon().
    if (stopWished(progress)) {
        writer.abandon();
        return RecordingError::cancelled();
    }
    const PictureLayout layout = writer.pictureLayout();
    std::vector<double> times = outputTimes(p.start, count, 1.0 / fps);
    std::unique_ptr<PointerOverPictures> plain;
    std::unique_ptr<RecordingCompositor> compositor;
    // Pointer-only looks skip drawing whole canvases. The decoder moves into whichever producer is
    // built, so p.decoder is empty afterwards.
    if (renderer->drawsOnlyPointer())
        plain = std::make_unique<PointerOverPictures>(
            renderer, std::move(p.decoder), p.start, std::move(times), size, layout, cancelFlag(progress));
    else
        compositor = std::make_unique<RecordingCompositor>(renderer,
            std::make_unique<DecodedFrames>(std::move(p.decoder), p.start), std::move(times), 0, cancelFlag(progress),
            [size, layout] { return std::make_unique<EncoderPictures>(size, layout); });
    // Brings both producers to one shape. A compositor frame's finished payload is the
    // VideoPicturePtr boxed by EncoderPictures, and it is moved out of that box.
    const auto nextFrame = [&]() -> EncoderFrameResult {
        if (plain)
            return plain->next();
        auto next = compositor->next();
        if (!next)
            return Unexpected(next.error());
        if (!next.value())
            return std::optional<EncoderFrame> {};
        const RecordingCompositor::Frame& frame = *next.value();
        EncoderFrame out { nullptr, frame.time, frame.repeated };
        if (!frame.repeated)
            if (auto* picture = static_cast<VideoPicturePtr*>(frame.finished.get()))
                out.picture = std::move(*picture);
        return std::optional(std::move(out));
    };

    std::size_t done = 0;
    // Every error after the writer opened goes through here, so the writer abandons its output
    // first; the temporary file is then removed as render returns.
    const auto fail = [&](RecordingError error) {
        writer.abandon();
        return std::optional(std::move(error));
    };
    for (;;) {
        auto next = nextFrame();
        if (!next)
            return fail(next.error());
        if (!next.value())
            break;
        EncoderFrame& frame = *next.value();
        // A repeat is left out: the picture before simply lasts until the next one.
        if (!frame.repeated) {
            if (!frame.picture)
                return fail(RecordingError::writeFailed("a frame was lost on its way to the encoder"));
            // The sound packets up to this frame's time are written before the frame, keeping
            // sound and picture in time order in the file.
            if (sound)
                if (auto error = sound->copyUntil(frame.time, writer))
                    return fail(*error);
            writer.writeVideo(std::move(frame.picture), frame.time - p.start);
            if (writer.failure())
                return fail(*writer.failure());
        }
        // Repeats count toward progress too, since each output time is one of count.
        report(progress, ++done, count);
    }
    // The producer may end before yielding anything, even though count is at least 1.
    if (done == 0)
        return fail(RecordingError::noFrames());
    // The rest of the sound, up to the trim end, follows the last picture.
    if (sound)
        if (auto error = sound->copyUntil(p.end, writer))
            return fail(*error);
    if (auto error = writer.finish(length))
        return error;
    // Only after a complete finish does the file take the target's name; setting kept then stops
    // the temporary file from being removed.
    if (auto error = replaceWithTemporary(temporary.path, destination))
        return error;
    temporary.kept = true;
    logLine(QString::asprintf("rendered %.1fs of %dx%d video in %.1fs", length, size.width, size.height,
        static_cast<double>(timer.elapsed()) / 1000));
    return std::nullopt;
}

// Works like render, with these differences: the canvas is capped at kGifMaxWidth, GIFPlan picks
// the frame times and delay, and every frame is drawn in full by the compositor. The writer writes
// to the target path itself. The progress bar's first half follows drawing and its second half
// follows the writer's finish callback.
std::optional<RecordingError> RecordingExporter::renderGIF(
    const RecordingProject& project, const RecordingEdits& edits, const QString& target, ExportProgress* progress)
{
    QElapsedTimer timer;
    timer.start();
    if (auto problem = checkTarget(target))
        return problem;
    if (stopWished(progress))
        return RecordingError::cancelled();
    auto prepared = prepare(project, edits, std::nullopt, QSizeF(kGifMaxWidth, kGifMaxHeight));
    if (!prepared)
        return prepared.error();
    if (stopWished(progress))
        return RecordingError::cancelled();
    Prepared& p = prepared.value();
    const double length = p.end - p.start;
    const auto& renderer = p.composition.renderer;
    const QSize canvas = renderer->canvasSize();
    const auto plan = GIFPlan::make(length, canvas.width(), canvas.height(), kGifFps, static_cast<int>(kGifMaxWidth));
    // A plan that can't be made is reported as there being no frames.
    if (!plan)
        return RecordingError::noFrames();
    std::vector<double> times = plan->frameTimes;
    // The plan's times start at 0 within the trimmed span; adding start moves them onto the
    // source's clock, which DecodedFrames also uses.
    for (double& t : times)
        t += p.start;

    auto created = GifWriter::create(pathOf(target), canvas.width(), canvas.height(), plan->frameDelay);
    if (!created)
        return created.error();
    GifWriter& gif = *created.value();
    RecordingCompositor compositor(renderer, std::make_unique<DecodedFrames>(std::move(p.decoder), p.start),
        std::move(times), 0, cancelFlag(progress), [] { return std::make_unique<GifPictures>(); });
    const std::size_t count = plan->frameTimes.size();
    std::size_t done = 0;
    for (;;) {
        auto next = compositor.next();
        if (!next)
            return next.error();
        if (!next.value())
            break;
        const RecordingCompositor::Frame& frame = *next.value();
        const auto* rgba = static_cast<const QImage*>(frame.finished.get());
        if (!rgba)
            return RecordingError::writeFailed("a frame was lost on its way to the GIF");
        if (auto error = gif.add(rgba->constBits(), static_cast<std::size_t>(rgba->bytesPerLine())))
            return error;
        // Drawing is the first half of the bar; choosing the palette and encoding the second.
        report(progress, ++done, 2 * count);
    }
    // Checked before the palette and encoding step begins.
    if (progress && progress->isCancelled())
        return RecordingError::cancelled();
    // Maps the writer's fraction onto the second half of the bar: fraction 0.5 with 40 frames
    // reports 40 + 20 = 60 of 80. The callback returns false once cancellation is requested.
    const auto encoding = [progress, count](double fraction) {
        report(
            progress, count + static_cast<std::size_t>(std::lround(fraction * static_cast<double>(count))), 2 * count);
        return !(progress && progress->isCancelled());
    };
    if (auto error = gif.finish(encoding))
        return error;
    logLine(QString::asprintf("rendered %.1fs GIF (%dx%d) in %.1fs", length, plan->width, plan->height,
        static_cast<double>(timer.elapsed()) / 1000));
    return std::nullopt;
}

} // namespace zorv
