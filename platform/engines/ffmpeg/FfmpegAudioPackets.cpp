/*
 * Reads the audio packets of a stored recording that fall in the span [start, end) seconds and
 * hands them, still encoded, to an Mp4Writer. open picks the best audio stream, discards every
 * other one and seeks near start. copyUntil pulls packets through readNext and keeps one back when
 * it lies at or past the requested time, so the next call writes it first. A read failure is kept
 * and returned once reading has ended.
 */
#include "platform/engines/ffmpeg/FfmpegAudioPackets.h"

#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/engines/ffmpeg/FfmpegMp4Writer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

namespace zorv {

namespace {

// A packet this close before the span's start still counts as inside it.
constexpr double kStartSlack = 0.0005;

} // namespace

Expected<std::unique_ptr<FfmpegAudioPackets>, RecordingError> FfmpegAudioPackets::open(
    const std::filesystem::path& path, double start, double end)
{
    std::unique_ptr<FfmpegAudioPackets> reader(new FfmpegAudioPackets());
    // A non-finite or negative start becomes 0; a non-finite end becomes start, which makes the
    // span empty so no packet is ever copied.
    reader->start_ = std::isfinite(start) && start > 0 ? start : 0;
    reader->end_ = std::isfinite(end) ? end : reader->start_;
    const std::string name = path.string();
    if (int error = avformat_open_input(&reader->input_, name.c_str(), nullptr, nullptr); error < 0)
        return Unexpected(RecordingError::writeFailed("the recording can't be read: " + ffmpegErrorText(error)));
    if (int error = avformat_find_stream_info(reader->input_, nullptr); error < 0)
        return Unexpected(RecordingError::writeFailed("the recording can't be read: " + ffmpegErrorText(error)));
    const int index = av_find_best_stream(reader->input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // No audio track is not a failure: the result is an empty pointer, and the reader built so far
    // is freed with it.
    if (index < 0)
        return std::unique_ptr<FfmpegAudioPackets> {};
    reader->stream_ = reader->input_->streams[index];
    for (unsigned i = 0; i < reader->input_->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            reader->input_->streams[i]->discard = AVDISCARD_ALL;
    reader->packet_ = av_packet_alloc();
    if (!reader->packet_)
        return Unexpected(RecordingError::writeFailed("out of memory"));
    if (reader->start_ > 0) {
        // Start in stream ticks, rounded down; for example 2.5 s in a 1/48000 time base is tick
        // 120000.
        const auto ticks = static_cast<std::int64_t>(std::floor(reader->start_ / av_q2d(reader->stream_->time_base)));
        // Landing early is fine (earlier packets are skipped); failing to seek only costs reading.
        av_seek_frame(reader->input_, index, ticks, AVSEEK_FLAG_BACKWARD);
    }
    return reader;
}

FfmpegAudioPackets::~FfmpegAudioPackets()
{
    av_packet_free(&packet_);
    avformat_close_input(&input_);
}

bool FfmpegAudioPackets::readNext()
{
    while (!ended_) {
        const int read = av_read_frame(input_, packet_);
        if (read == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        if (read < 0) {
            failure_ = RecordingError::writeFailed("the recorded sound can't be read: " + ffmpegErrorText(read));
            ended_ = true;
            return false;
        }
        // Packets without a timestamp are dropped, since their place in the span can't be judged.
        if (packet_->stream_index != stream_->index || packet_->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet_);
            continue;
        }
        const double time = packet_->pts * av_q2d(stream_->time_base);
        if (time < start_ - kStartSlack) {
            av_packet_unref(packet_);
            continue;
        }
        // The first packet at or past end stops reading for good; no later packet is looked at.
        if (time >= end_) {
            av_packet_unref(packet_);
            ended_ = true;
            return false;
        }
        return true;
    }
    return false;
}

std::optional<RecordingError> FfmpegAudioPackets::copyUntil(double until, Mp4Writer& writer)
{
    for (;;) {
        // A packet held from the previous call is written before anything new is read.
        if (!held_) {
            held_ = readNext();
            if (!held_)
                return failure_;
        }
        const double time = packet_->pts * av_q2d(stream_->time_base);
        if (time >= until)
            return std::nullopt;
        // Every writer the program holds was made by the engine.
        static_cast<FfmpegMp4Writer&>(writer).writeCopiedAudio(packet_, start_);
        // Marked consumed before the writer's state is checked, so a failed write is never sent
        // again.
        held_ = false;
        if (writer.failure())
            return writer.failure();
    }
}

} // namespace zorv
