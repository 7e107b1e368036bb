/*
 * Reads a file's first video track that is not an attached picture through FFmpeg, decoding its
 * pictures in order and converting them to RGBA or BGRA at a chosen output size. open sets up the
 * demuxer and decoder and discards every other track. decode pulls packets until a picture comes
 * out, and fill keeps one decoded picture waiting in pending_. Every reading method passes through
 * resolveSeek and fill, so a seek only takes effect on the next read: seek moves to a key frame
 * before the target, and resolveSeek decodes forward from there. The first failure is kept in
 * failure_ and stops all further reading.
 */
#include "platform/engines/ffmpeg/FfmpegVideoDecoder.h"

#include "platform/engines/ffmpeg/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <mutex>

namespace zorv {

namespace {

// A picture counts as shown at a time when it starts at most this much after it, so rounding in
// stored time stamps never skips the intended picture.
constexpr double kTimeSlack = 0.0005;

// An unset or invalid rational, with a part at or below zero, gives 0, which the rest of the code
// reads as unknown; for example, a time base of 0 makes seek use stamp 0.
double seconds(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

bool sideOk(int side)
{
    return side > 0 && side <= FfmpegVideoDecoder::maxSide;
}

// Picks swscale's YUV coefficient set for a picture's colour space; every space not listed,
// including an unspecified one, gets swscale's default set.
int swsMatrix(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

} // namespace

Expected<std::unique_ptr<FfmpegVideoDecoder>, RecordingError> FfmpegVideoDecoder::open(
    const std::filesystem::path& path, const Options& options)
{
    // The log level is lowered once per process, even when several decoders open on different
    // threads.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    // The object exists before anything is opened, so fail() has somewhere to keep its error, and
    // on every early return the destructor frees whatever was already set up.
    std::unique_ptr<FfmpegVideoDecoder> decoder(new FfmpegVideoDecoder());
    auto failed = [&]() { return Unexpected(*decoder->failure_); };
    const std::string file = path.string();
    if (int error = avformat_open_input(&decoder->format_, file.c_str(), nullptr, nullptr); error < 0) {
        decoder->fail("", error);
        return failed();
    }
    if (int error = avformat_find_stream_info(decoder->format_, nullptr); error < 0) {
        decoder->fail("", error);
        return failed();
    }
    AVFormatContext* format = decoder->format_;
    // Audio tracks are only counted. The first video track that isn't cover art is the one
    // decoded.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            ++decoder->audioTracks_;
        else if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && decoder->stream_ < 0
            && !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            decoder->stream_ = static_cast<int>(i);
    }
    if (decoder->stream_ < 0)
        return Unexpected(RecordingError::noFrames());
    AVStream* stream = format->streams[decoder->stream_];
    const AVCodecParameters* parameters = stream->codecpar;
    decoder->width_ = parameters->width;
    decoder->height_ = parameters->height;
    if (!sideOk(decoder->width_) || !sideOk(decoder->height_))
        return Unexpected(RecordingError::writeFailed("the video's size is out of range"));
    // With no requested size, pictures come out at the video's own size.
    decoder->output_ = options.outputSize.value_or(PixelSize { decoder->width_, decoder->height_ });
    if (!sideOk(decoder->output_.width) || !sideOk(decoder->output_.height))
        return Unexpected(RecordingError::writeFailed("the requested picture size is out of range"));

    decoder->timeBase_ = seconds(stream->time_base);
    // The average rate comes first; the stream's base rate is used only when the average is
    // unknown.
    decoder->frameRate_ = seconds(stream->avg_frame_rate);
    if (decoder->frameRate_ <= 0)
        decoder->frameRate_ = seconds(stream->r_frame_rate);
    // The container's duration is in AV_TIME_BASE units (for example 12500000 gives 12.5 s); the
    // stream's duration is used otherwise, and with neither, duration_ stays 0.
    if (format->duration > 0)
        decoder->duration_ = static_cast<double>(format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        decoder->duration_ = static_cast<double>(stream->duration) * decoder->timeBase_;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return Unexpected(RecordingError::writeFailed("there is no decoder for the video's format"));
    decoder->codec_ = avcodec_alloc_context3(codec);
    decoder->packet_ = av_packet_alloc();
    decoder->frame_ = av_frame_alloc();
    decoder->pending_ = av_frame_alloc();
    decoder->ahead_ = av_frame_alloc();
    // A single check covers all five allocations; whichever did succeed is freed by the
    // destructor.
    if (!decoder->codec_ || !decoder->packet_ || !decoder->frame_ || !decoder->pending_ || !decoder->ahead_) {
        decoder->fail("", AVERROR(ENOMEM));
        return failed();
    }
    if (int error = avcodec_parameters_to_context(decoder->codec_, parameters); error < 0) {
        decoder->fail("", error);
        return failed();
    }
    // Decoded time stamps then stay in the stream's time base, which timeOf multiplies by
    // timeBase_.
    decoder->codec_->pkt_timebase = stream->time_base;
    // A negative thread count is raised to 0, which lets FFmpeg choose the number of threads.
    decoder->codec_->thread_count = std::max(options.threads, 0);
    decoder->codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (int error = avcodec_open2(decoder->codec_, codec, nullptr); error < 0) {
        decoder->fail("the video decoder refused the video", error);
        return failed();
    }
    // Other tracks are never read: the demuxer drops their packets early.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != decoder->stream_)
            format->streams[i]->discard = AVDISCARD_ALL;
    return decoder;
}

// Frees in reverse order of setup; after a failed open, some of these pointers are still null.
FfmpegVideoDecoder::~FfmpegVideoDecoder()
{
    sws_freeContext(scaler_);
    av_frame_free(&ahead_);
    av_frame_free(&pending_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

// Only the first failure is kept, with `what` as a prefix when it is given. The result is always
// false, so callers can return it directly.
bool FfmpegVideoDecoder::fail(const std::string& what, int error)
{
    if (!failure_) {
        const std::string reason = ffmpegErrorText(error);
        failure_ = RecordingError::writeFailed(what.empty() ? reason : what + ": " + reason);
    }
    return false;
}

// Example: a stamp of 3003 with a time base of 1/90000 gives about 0.0334 s. A picture with no
// stamp at all counts as 0.
double FfmpegVideoDecoder::timeOf(const AVFrame* frame) const
{
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        stamp = frame->pts;
    return stamp == AV_NOPTS_VALUE ? 0 : static_cast<double>(stamp) * timeBase_;
}

// Asks the decoder for a picture first and feeds it a packet only when it answers EAGAIN. At the
// end of the file, a null packet drains the pictures it still holds. ended_ latches, so later
// calls return false without touching the codec until seek clears it.
bool FfmpegVideoDecoder::decode(AVFrame* into)
{
    while (!failure_ && !ended_) {
        const int received = avcodec_receive_frame(codec_, into);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
            return fail("the video couldn't be decoded", received);
        // Once the end has been sent, a decoder that still wants input has nothing left to give.
        if (drained_) {
            ended_ = true;
            return false;
        }
        const int read = av_read_frame(format_, packet_);
        if (read == AVERROR_EOF) {
            drained_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (read < 0)
            return fail("the video couldn't be read", read);
        // Packets of other tracks are only released.
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(codec_, packet_);
            // A damaged packet is passed over, as players do; the pictures around it still count.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                return fail("the video couldn't be decoded", sent);
            }
        }
        av_packet_unref(packet_);
    }
    return false;
}

// A picture already waiting stays until it is taken. One parked in ahead_ by resolveSeek moves up
// before anything new is decoded, which keeps pictures in order.
bool FfmpegVideoDecoder::fill()
{
    if (hasPending_)
        return true;
    if (hasAhead_) {
        av_frame_unref(pending_);
        av_frame_move_ref(pending_, ahead_);
        hasAhead_ = false;
        hasPending_ = true;
        return true;
    }
    av_frame_unref(pending_);
    hasPending_ = decode(pending_);
    return hasPending_;
}

void FfmpegVideoDecoder::resolveSeek()
{
    if (!seekTarget_)
        return;
    const double target = *seekTarget_;
    // The target is cleared first, so an end or failure inside the loop doesn't make later reads
    // repeat the search.
    seekTarget_.reset();
    // The latest picture at or before the target becomes the next one; the first past it, or
    // the first of all when none is that early, waits behind it.
    while (decode(ahead_)) {
        if (hasPending_ && timeOf(ahead_) > target + kTimeSlack) {
            hasAhead_ = true;
            return;
        }
        av_frame_unref(pending_);
        av_frame_move_ref(pending_, ahead_);
        hasPending_ = true;
        if (timeOf(pending_) > target + kTimeSlack)
            return;
    }
}

bool FfmpegVideoDecoder::takeNext()
{
    if (failure_)
        return false;
    resolveSeek();
    if (!fill())
        return false;
    // The picture stays in pending_ for the caller to read; the next fill releases it, so callers
    // must use it before reading again.
    hasPending_ = false;
    return true;
}

bool FfmpegVideoDecoder::next(DecodedFrame& out)
{
    return takeNext() && convert(pending_, out);
}

// The picture is handed out at its decoded size, not converted, so its size is checked here
// instead of by convertInto.
std::optional<FfmpegVideoDecoder::Picture> FfmpegVideoDecoder::nextPicture()
{
    if (!takeNext())
        return std::nullopt;
    if (!sideOk(pending_->width) || !sideOk(pending_->height)) {
        fail("a picture's size is out of range", AVERROR_INVALIDDATA);
        return std::nullopt;
    }
    AVFramePtr frame(av_frame_alloc());
    if (!frame) {
        fail("", AVERROR(ENOMEM));
        return std::nullopt;
    }
    // The time is read before the move, which leaves pending_ blank.
    const double time = timeOf(pending_);
    av_frame_move_ref(frame.get(), pending_);
    return Picture { FfmpegPicture::wrap(std::move(frame)), time };
}

// Only looks: hasPending_ stays true, so the next read hands out this same picture.
std::optional<double> FfmpegVideoDecoder::nextTime()
{
    if (failure_)
        return std::nullopt;
    resolveSeek();
    if (!fill())
        return std::nullopt;
    return timeOf(pending_);
}

// Takes every picture up to `seconds` and converts only the last. Example: with pictures at 0,
// 0.04 and 0.08, advanceTo(0.05) takes 0 and 0.04, converts 0.04, and leaves 0.08 pending. If the
// first picture is already later, nothing is taken and `out` is untouched.
bool FfmpegVideoDecoder::advanceTo(double seconds, DecodedFrame& out)
{
    if (failure_)
        return false;
    resolveSeek();
    bool chosen = false;
    while (fill() && timeOf(pending_) <= seconds + kTimeSlack) {
        av_frame_unref(frame_);
        av_frame_move_ref(frame_, pending_);
        hasPending_ = false;
        chosen = true;
    }
    // A read that failed after a picture was chosen still makes the call fail.
    return chosen && !failure_ && convert(frame_, out);
}

bool FfmpegVideoDecoder::seek(double seconds)
{
    if (failure_ || !std::isfinite(seconds))
        return false;
    // NaN and infinite targets were refused above; negative ones clamp to 0. Example: 2.5 s in a
    // 1/1000 time base gives stamp 2500, floored so the seek never lands after the target.
    const double target = std::max(seconds, 0.0);
    const AVStream* stream = format_->streams[stream_];
    std::int64_t stamp = timeBase_ > 0 ? static_cast<std::int64_t>(std::floor(target / timeBase_)) : 0;
    if (stream->start_time != AV_NOPTS_VALUE)
        stamp = std::max(stamp, stream->start_time);
    // The backward flag lands on a key frame at or before the stamp.
    if (int error = av_seek_frame(format_, stream_, stamp, AVSEEK_FLAG_BACKWARD); error < 0) {
        // Before the first key frame there is nothing to go back to: take the nearest one.
        if (avformat_seek_file(format_, stream_, INT64_MIN, stamp, INT64_MAX, 0) < 0)
            return fail("the video couldn't be searched", error);
    }
    // Pictures and packets from the old position are dropped, and the end flags are cleared, so
    // reading can resume even after the end was reached.
    avcodec_flush_buffers(codec_);
    av_frame_unref(pending_);
    av_frame_unref(ahead_);
    hasPending_ = false;
    hasAhead_ = false;
    drained_ = false;
    ended_ = false;
    // resolveSeek decodes forward to this target on the next read.
    seekTarget_ = target;
    return true;
}

std::optional<double> FfmpegVideoDecoder::nextBgra(const Rows& rows)
{
    const std::size_t rowBytes = static_cast<std::size_t>(output_.width) * 4;
    // Rows must have the same layout convert gives its staging: stride a multiple of 64 and at
    // least 4 bytes per pixel, plus 64 spare bytes. Example: width 1000 needs stride 4032 or more.
    // Bad rows return before takeNext, so no picture is used up and failure_ stays clear.
    if (!rows.data || rows.stride < rowBytes || rows.stride % 64 != 0
        || rows.bytes < rows.stride * static_cast<std::size_t>(output_.height) + 64)
        return std::nullopt;
    if (!takeNext() || !convertInto(pending_, AV_PIX_FMT_BGRA, rows.data, rows.stride))
        return std::nullopt;
    return timeOf(pending_);
}

bool FfmpegVideoDecoder::convertInto(const AVFrame* frame, int format, std::uint8_t* data, std::size_t stride)
{
    if (!sideOk(frame->width) || !sideOk(frame->height))
        return fail("a picture's size is out of range", AVERROR_INVALIDDATA);
    const bool sameSize = frame->width == output_.width && frame->height == output_.height;
    // The cached context is reused while sizes and formats stay the same. Point sampling is used
    // when nothing is resized, bicubic otherwise.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        output_.width, output_.height, static_cast<AVPixelFormat>(format), sameSize ? SWS_POINT : SWS_BICUBIC, nullptr,
        nullptr, nullptr);
    if (!scaler_)
        return fail("the picture converter couldn't be set up", AVERROR(EINVAL));
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // For YUV sources, the matrix follows the picture's colour space and its range flag (limited
    // unless JPEG range), and the output is full range. Brightness is 0, and contrast and
    // saturation are 1<<16, which is 1.0 in 16.16 fixed point.
    if (description && !(description->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int* matrix = sws_getCoefficients(swsMatrix(frame->colorspace));
        const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(scaler_, matrix, fullRange, matrix, 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* target[4] = { data, nullptr, nullptr, nullptr };
    const int targetStride[4] = { static_cast<int>(stride), 0, 0, 0 };
    // sws_scale returns the number of output rows written; anything short of the full height
    // counts as a failure.
    if (sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, target, targetStride) != output_.height)
        return fail("a picture couldn't be converted", AVERROR(EINVAL));
    return true;
}

bool FfmpegVideoDecoder::convert(const AVFrame* frame, DecodedFrame& out)
{
    // The converter's vector code writes whole blocks and may run past the end of a tightly
    // packed last row, so it writes into padded rows first.
    const std::size_t rowBytes = static_cast<std::size_t>(output_.width) * 4;
    // Rounds each row up to a multiple of 64 bytes: a width of 1000 gives 4000 bytes, padded to
    // 4032, plus 64 bytes after the last row.
    const std::size_t paddedRow = (rowBytes + 63) / 64 * 64;
    staging_.resize(paddedRow * static_cast<std::size_t>(output_.height) + 64);
    if (!convertInto(frame, AV_PIX_FMT_RGBA, staging_.data(), paddedRow))
        return false;
    out.image.width = output_.width;
    out.image.height = output_.height;
    out.image.pixels.resize(rowBytes * static_cast<std::size_t>(output_.height));
    // Only the rowBytes of each padded row are copied into the tightly sized image.
    for (int y = 0; y < output_.height; ++y)
        std::memcpy(out.image.row(y), staging_.data() + static_cast<std::size_t>(y) * paddedRow, rowBytes);
    out.time = timeOf(frame);
    return true;
}

} // namespace zorv
