/*
 * Writes an animated GIF with one palette in two passes. Each added picture is changed from RGBA
 * to BGRA and pushed into a palettegen graph that keeps only colour counts. Only the rows that
 * changed since the previous picture are appended to an unnamed scratch file. finish ends the
 * palette input to get the palette, replays the scratch file to rebuild every picture, maps each
 * picture through paletteuse, and encodes PAL8 frames into a temporary file next to the
 * destination before replacing it. The first failure is kept, the temporary file is removed, and
 * every later add or finish returns that failure. The calls are create, then any number of adds,
 * then one finish.
 */
#include "platform/engines/ffmpeg/FfmpegGifWriter.h"

#include "platform/engines/FrameConverter.h"
#include "platform/engines/MediaFiles.h"
#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/engines/ffmpeg/FfmpegOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zorv {

namespace {

// The packed layout the palette filters work in: B, G, R, A bytes in memory.
static_assert(AV_PIX_FMT_RGB32 == AV_PIX_FMT_BGRA, "the palette filters' layout is BGRA in memory");

// Times are in hundredths of a second, the unit of GIF frame delays.
constexpr AVRational kGifTimeBase { 1, 100 };

} // namespace

// Named, not anonymous: FfmpegGifWriter::Filters keeps a Graph, and files are compiled in batches.
namespace gif {

// A filter graph fed by buffer sources and drained through one sink.
struct Graph {
    // The graph owns every filter context, so sources and sink are freed along with it.
    AVFilterGraph* graph = nullptr;
    std::vector<AVFilterContext*> sources;
    AVFilterContext* sink = nullptr;

    // avfilter_graph_free accepts a null graph, so a build that failed early is still cleaned up.
    ~Graph() { avfilter_graph_free(&graph); }

    // `sourceArgs` describe the inputs labelled in0, in1 …; the description ends in [out].
    int build(const std::vector<std::string>& sourceArgs, const std::string& description)
    {
        // Each source becomes an open output named inN, which the description's [inN] labels
        // connect to, and the sink becomes the open input named out. avfilter_graph_parse_ptr
        // links them, and release frees whatever remains of both lists on every return path.
        graph = avfilter_graph_alloc();
        if (!graph)
            return AVERROR(ENOMEM);
        AVFilterInOut* outputs = nullptr;
        AVFilterInOut* inputs = avfilter_inout_alloc();
        auto release = [&](int result) {
            avfilter_inout_free(&outputs);
            avfilter_inout_free(&inputs);
            return result;
        };
        if (!inputs)
            return release(AVERROR(ENOMEM));
        // tail always points at the list's last next pointer, so the sources stay in index order.
        AVFilterInOut** tail = &outputs;
        for (std::size_t i = 0; i < sourceArgs.size(); ++i) {
            const std::string name = "in" + std::to_string(i);
            AVFilterContext* source = nullptr;
            if (int error = avfilter_graph_create_filter(
                    &source, avfilter_get_by_name("buffer"), name.c_str(), sourceArgs[i].c_str(), nullptr, graph);
                error < 0)
                return release(error);
            sources.push_back(source);
            *tail = avfilter_inout_alloc();
            if (!*tail)
                return release(AVERROR(ENOMEM));
            (*tail)->name = av_strdup(name.c_str());
            (*tail)->filter_ctx = source;
            tail = &(*tail)->next;
        }
        if (int error
            = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
            error < 0)
            return release(error);
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        if (int error = avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs, nullptr); error < 0)
            return release(error);
        // The graph is configured last, after every link exists, and its result is returned once
        // the lists are freed.
        return release(avfilter_graph_config(graph, nullptr));
    }
};

} // namespace gif

namespace {

// For example, 320, 240 and BGRA give
// "video_size=320x240:pix_fmt=bgra:time_base=1/100:pixel_aspect=1/1".
std::string sourceArgs(int width, int height, AVPixelFormat format)
{
    return "video_size=" + std::to_string(width) + "x" + std::to_string(height)
        + ":pix_fmt=" + av_get_pix_fmt_name(format) + ":time_base=1/100:pixel_aspect=1/1";
}

// Returns a BGRA frame with its own buffer and the given pts, or null if any allocation fails.
AVFramePtr newPicture(int width, int height, std::int64_t pts)
{
    AVFramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    frame->pts = pts;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    return frame;
}

// Keeps writing until every byte is written, retrying after EINTR. It stops on an error or a
// zero-byte write, and leaves errno for the caller.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Keeps reading until the buffer is full, retrying after EINTR. Reaching end of file before that
// counts as a failure.
bool readAll(int fd, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// An unnamed file for the waiting pictures: on the destination's disk where possible, gone by
// itself however the process ends.
int openScratch(const std::filesystem::path& folder)
{
    // O_TMPFILE is tried first in the destination's folder, or in "." when the path has no folder,
    // and then in the system temp folder. If both fail, the result is -1 with errno from the last
    // attempt.
    const std::filesystem::path places[]
        = { folder.empty() ? std::filesystem::path(".") : folder, std::filesystem::temp_directory_path() };
    for (const auto& place : places) {
        const int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

} // namespace

// Colours of every picture go to the palette generator as pictures arrive; it keeps only counts.
struct FfmpegGifWriter::Filters {
    // A Graph wrapped in a struct, so that the header can name Filters without including FFmpeg.
    gif::Graph graph;
};

// Frees the GIF muxer, encoder and packet on every return path of writeGif. The output file is
// closed before the format context is freed, and only while it is still open.
struct GifOutput {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;

    ~GifOutput()
    {
        if (format && format->pb)
            closeOutput(&format->pb);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_free_context(format);
    }
};

Expected<std::unique_ptr<FfmpegGifWriter>, RecordingError> FfmpegGifWriter::create(
    const std::filesystem::path& path, int width, int height, double frameDelay)
{
    static std::once_flag quiet;
    // The log level is set once per process, so only errors are logged.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    // Both sides must be between 1 and maxSide.
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return Unexpected(RecordingError::writeFailed("the GIF's size is out of range"));
    if (!std::isfinite(frameDelay))
        return Unexpected(RecordingError::writeFailed("the GIF's frame delay is not a number"));
    std::unique_ptr<FfmpegGifWriter> writer(new FfmpegGifWriter());
    writer->destination_ = path;
    writer->width_ = width;
    writer->height_ = height;
    // The delay in seconds becomes hundredths, rounded and clamped to 2..65535. For example, 0.033
    // gives 3, 0.01 gives 2, and a negative delay gives 2.
    writer->delayHundredths_ = static_cast<int>(std::clamp(std::round(frameDelay * 100), 2.0, 65535.0));

    // The destination's folder must take a new file: found out now rather than after the work.
    writer->temporary_ = siblingTemporaryPath(path, ".gif", true);
    // O_EXCL creates the temporary file itself. It stays in place for avio_open to write into
    // later, and discard removes it.
    const int probe = ::open(writer->temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (probe < 0) {
        const int error = AVERROR(errno);
        writer->temporary_.clear();
        return Unexpected(RecordingError::writeFailed(ffmpegErrorText(error)));
    }
    ::close(probe);

    writer->scratch_ = openScratch(path.parent_path());
    if (writer->scratch_ < 0)
        return Unexpected(*writer->fail("no room for the GIF's pictures", AVERROR(errno)));
    writer->palette_ = std::make_unique<Filters>();
    // With stats_mode=full, palettegen counts colours across all pictures and produces one palette
    // at the end of the stream.
    if (int error = writer->palette_->graph.build(
            { sourceArgs(width, height, AV_PIX_FMT_BGRA) }, "[in0]palettegen=stats_mode=full[out]");
        error < 0)
        return Unexpected(*writer->fail("the GIF palette couldn't be set up", error));
    return writer;
}

FfmpegGifWriter::~FfmpegGifWriter()
{
    // A writer that never finished removes its temporary file. Closing scratch_ also removes the
    // unnamed file.
    if (!done_)
        discard();
    if (scratch_ >= 0)
        ::close(scratch_);
}

void FfmpegGifWriter::discard()
{
    // Setting done_ makes later calls to add and finish refuse, and the temporary file is removed
    // with any error ignored.
    done_ = true;
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

std::optional<RecordingError> FfmpegGifWriter::fail(const std::string& what, int error)
{
    // Only the first failure is recorded, and later calls return that same error. An empty what
    // gives the library's text alone, e.g. fail("", AVERROR(ENOMEM)).
    if (!failure_) {
        const std::string reason = ffmpegErrorText(error);
        failure_ = RecordingError::writeFailed(what.empty() ? reason : what + ": " + reason);
    }
    discard();
    return failure_;
}

std::optional<RecordingError> FfmpegGifWriter::add(const RgbaImage& picture)
{
    if (picture.width != width_ || picture.height != height_)
        return fail("a picture of the wrong size was given", AVERROR(EINVAL));
    return add(picture.pixels.data(), picture.rowBytes());
}

std::optional<RecordingError> FfmpegGifWriter::add(const std::uint8_t* rgba, std::size_t stride)
{
    // failure_ is checked before done_, so after a failure the original error is returned, not the
    // finished message.
    if (failure_)
        return failure_;
    if (done_)
        return RecordingError::writeFailed("the GIF was already finished");
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    if (!rgba || stride < rowBytes)
        return fail("a picture was incomplete", AVERROR(EINVAL));
    // pts is the picture's index times the delay. For example, the fourth picture with a delay of
    // 5 starts at 15.
    const std::int64_t pts = frames_ * delayHundredths_;
    AVFramePtr frame = newPicture(width_, height_, pts);
    if (!frame)
        return fail("", AVERROR(ENOMEM));
    // Into the filters' layout, and onto the scratch file only the rows that changed.
    const bool first = previous_.empty();
    if (first)
        previous_.resize(rowBytes * static_cast<std::size_t>(height_));
    // A record is one flag byte per row, followed by the flagged rows in order. For a 100x50
    // picture, the first record is 50 + 50*400 = 20,050 bytes, and a later record with 3 changed
    // rows is 50 + 1,200.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(height_), 0);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* from = rgba + static_cast<std::size_t>(y) * stride;
        std::uint8_t* to = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width_; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
        std::uint8_t* kept = previous_.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        if (first || std::memcmp(kept, row, rowBytes) != 0) {
            std::memcpy(kept, row, rowBytes);
            record[static_cast<std::size_t>(y)] = 1;
            record.insert(record.end(), row, row + rowBytes);
        }
    }
    // When errno is 0, as after a zero-byte write, ENOSPC is reported.
    if (!writeAll(scratch_, record.data(), record.size()))
        return fail("no room for the GIF's pictures", AVERROR(errno ? errno : ENOSPC));
    // Pushed through at once: queued, every picture would wait in memory until the end.
    if (int error = av_buffersrc_add_frame_flags(palette_->graph.sources[0], frame.get(), AV_BUFFERSRC_FLAG_PUSH);
        error < 0)
        return fail("the GIF palette couldn't take a picture", error);
    ++frames_;
    return std::nullopt;
}

std::optional<RecordingError> FfmpegGifWriter::finish(const std::function<bool(double)>& onProgress)
{
    if (failure_)
        return failure_;
    if (done_)
        return RecordingError::writeFailed("the GIF was already finished");
    // With no pictures there is nothing to encode, so the temporary file is removed and noFrames
    // is returned.
    if (frames_ == 0) {
        discard();
        return RecordingError::noFrames();
    }
    if (auto failed = writeGif(onProgress))
        return failed;
    done_ = true;
    // temporary_ is emptied before the move, so that discard has nothing to remove once the file
    // has become the destination.
    const std::filesystem::path temporary = std::exchange(temporary_, {});
    if (auto failed = replaceWithTemporary(temporary, destination_)) {
        failure_ = failed;
        return failure_;
    }
    return std::nullopt;
}

std::optional<RecordingError> FfmpegGifWriter::writeGif(const std::function<bool(double)>& onProgress)
{
    // The one palette, from the colours of all pictures.
    AVFilterContext* gather = palette_->graph.sources[0];
    // A null frame ends palettegen's input, and it then outputs the single palette frame.
    if (int error = av_buffersrc_add_frame(gather, nullptr); error < 0)
        return fail("the GIF palette couldn't be made", error);
    AVFramePtr palette(av_frame_alloc());
    if (!palette)
        return fail("", AVERROR(ENOMEM));
    if (int error = av_buffersink_get_frame(palette_->graph.sink, palette.get()); error < 0)
        return fail("the GIF palette couldn't be made", error);
    // This frees the first graph before the second pass begins.
    palette_.reset();

    // in0 takes the pictures and in1 takes the palette.
    gif::Graph mapping;
    if (int error
        = mapping.build({ sourceArgs(width_, height_, AV_PIX_FMT_BGRA),
                            sourceArgs(palette->width, palette->height, static_cast<AVPixelFormat>(palette->format)) },
            "[in0][in1]paletteuse[out]");
        error < 0)
        return fail("the GIF palette couldn't be applied", error);
    // The palette is sent at time 0 and its input is then ended, so paletteuse keeps using that
    // one palette for every picture.
    palette->pts = 0;
    if (int error = av_buffersrc_add_frame(mapping.sources[1], palette.get()); error < 0)
        return fail("the GIF palette couldn't be applied", error);
    if (int error = av_buffersrc_add_frame(mapping.sources[1], nullptr); error < 0)
        return fail("the GIF palette couldn't be applied", error);

    GifOutput out;
    const std::string file = temporary_.string();
    if (int error = avformat_alloc_output_context2(&out.format, nullptr, "gif", file.c_str()); error < 0)
        return fail("", error);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!encoder)
        return fail("the GIF encoder isn't installed", AVERROR_ENCODER_NOT_FOUND);
    out.codec = avcodec_alloc_context3(encoder);
    out.packet = av_packet_alloc();
    if (!out.codec || !out.packet)
        return fail("", AVERROR(ENOMEM));
    out.codec->width = width_;
    out.codec->height = height_;
    // paletteuse produces PAL8, the format the GIF encoder is given here.
    out.codec->pix_fmt = AV_PIX_FMT_PAL8;
    out.codec->time_base = kGifTimeBase;
    if (int error = avcodec_open2(out.codec, encoder, nullptr); error < 0)
        return fail("the GIF encoder refused its settings", error);
    out.stream = avformat_new_stream(out.format, nullptr);
    if (!out.stream)
        return fail("", AVERROR(ENOMEM));
    out.stream->time_base = kGifTimeBase;
    if (int error = avcodec_parameters_from_context(out.stream->codecpar, out.codec); error < 0)
        return fail("", error);
    if (int error = avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE); error < 0)
        return fail("", error);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0); // forever
    // The last frame gets the same delay as the others.
    av_dict_set_int(&options, "final_delay", delayHundredths_, 0);
    // Writing the header may change the stream's time base, which is why each packet is rescaled
    // below.
    const int header = avformat_write_header(out.format, &options);
    av_dict_free(&options);
    if (header < 0)
        return fail("", header);

    // Sends every packet the encoder has ready, each lasting one frame delay. EAGAIN and end of
    // stream both mean nothing is ready yet, not an error.
    auto drainEncoder = [&]() -> int {
        while (true) {
            const int received = avcodec_receive_packet(out.codec, out.packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return 0;
            if (received < 0)
                return received;
            out.packet->duration = delayHundredths_;
            av_packet_rescale_ts(out.packet, out.codec->time_base, out.stream->time_base);
            out.packet->stream_index = out.stream->index;
            if (int error = av_interleaved_write_frame(out.format, out.packet); error < 0)
                return error;
        }
    };
    AVFramePtr mapped(av_frame_alloc());
    if (!mapped)
        return fail("", AVERROR(ENOMEM));
    // Takes every mapped frame the graph has ready, hands it to the encoder, and writes the
    // resulting packets. The frame is unreferenced after each one, so mapped can be reused.
    auto drainFilters = [&]() -> int {
        while (true) {
            const int got = av_buffersink_get_frame(mapping.sink, mapped.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return 0;
            if (got < 0)
                return got;
            const int sent = avcodec_send_frame(out.codec, mapped.get());
            av_frame_unref(mapped.get());
            if (sent < 0)
                return sent;
            if (int error = drainEncoder(); error < 0)
                return error;
        }
    };

    // Second pass: the waiting pictures, rebuilt row by row from the scratch file.
    if (::lseek(scratch_, 0, SEEK_SET) != 0)
        return fail("the GIF's pictures couldn't be read back", AVERROR(errno));
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(height_));
    // previous_ still holds the last picture, but the first record flags every row, so each
    // picture is rebuilt only from what was recorded.
    for (long long i = 0; i < frames_; ++i) {
        if (!readAll(scratch_, flags.data(), flags.size()))
            return fail("the GIF's pictures couldn't be read back", AVERROR(EIO));
        for (int y = 0; y < height_; ++y)
            if (flags[static_cast<std::size_t>(y)]
                && !readAll(scratch_, previous_.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes))
                return fail("the GIF's pictures couldn't be read back", AVERROR(EIO));
        AVFramePtr frame = newPicture(width_, height_, i * delayHundredths_);
        if (!frame)
            return fail("", AVERROR(ENOMEM));
        for (int y = 0; y < height_; ++y)
            std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                previous_.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        if (int error = av_buffersrc_add_frame(mapping.sources[0], frame.get()); error < 0)
            return fail("the GIF palette couldn't be applied", error);
        if (int error = drainFilters(); error < 0)
            return fail("the GIF couldn't be encoded", error);
        // The fraction of pictures done, e.g. 0.3 after the 3rd of 10. A false return cancels the
        // work and removes the temporary file.
        if (onProgress && !onProgress(static_cast<double>(i + 1) / static_cast<double>(frames_))) {
            failure_ = RecordingError::cancelled();
            discard();
            return failure_;
        }
    }
    // This frees the picture memory before the encoder is flushed.
    previous_.clear();
    previous_.shrink_to_fit();
    // The stages are flushed in order: ending in0 flushes paletteuse, and a null frame flushes the
    // encoder. Then the trailer is written, the file is closed, and it is synced before finish
    // replaces the destination.
    if (int error = av_buffersrc_add_frame(mapping.sources[0], nullptr); error < 0)
        return fail("the GIF palette couldn't be applied", error);
    if (int error = drainFilters(); error < 0)
        return fail("the GIF couldn't be encoded", error);
    if (int error = avcodec_send_frame(out.codec, nullptr); error < 0)
        return fail("the GIF couldn't be encoded", error);
    if (int error = drainEncoder(); error < 0)
        return fail("", error);
    if (int error = av_write_trailer(out.format); error < 0)
        return fail("", error);
    if (int error = closeOutput(&out.format->pb); error < 0)
        return fail("", error);
    if (int error = syncFile(temporary_); error < 0)
        return fail("", error);
    return std::nullopt;
}

} // namespace zorv
