#include "platform/engines/ffmpeg/FfmpegMp4Writer.h"

#include "core/util/ThreadPool.h"
#include "platform/engines/ffmpeg/FfmpegAudioPackets.h"
#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/engines/ffmpeg/FfmpegOutput.h"
#include "platform/engines/ffmpeg/PacketCopy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

namespace zorv {

namespace {

// Fine enough that capture jitter never makes two pictures share a time stamp.
constexpr AVRational kVideoTimeBase { 1, 90'000 };

std::int64_t videoTicks(double seconds)
{
    return std::isfinite(seconds) ? std::llround(seconds * kVideoTimeBase.den) : 0;
}

} // namespace

struct FfmpegMp4Writer::AudioTrack {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    int channels = 0;
    AudioSampleClock clock { kRecordingSampleRate };
    std::vector<std::vector<float>> pending; // one list of samples per channel
    std::size_t consumed = 0; // samples of `pending` already encoded
    std::int64_t samplesSent = 0;

    ~AudioTrack() { avcodec_free_context(&codec); }
    std::size_t available() const { return pending.empty() ? 0 : pending[0].size() - consumed; }
};

Expected<std::unique_ptr<FfmpegMp4Writer>, RecordingError> FfmpegMp4Writer::open(
    const std::filesystem::path& path, const Mp4WriterSettings& settings)
{
    // Failures reach the user through RecordingError; the encoders' chatter stays out of the log.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    std::unique_ptr<FfmpegMp4Writer> writer(new FfmpegMp4Writer());
    writer->path_ = path;
    writer->fragmented_ = settings.fragmented;
    const std::string file = path.string();
    if (int error = avformat_alloc_output_context2(&writer->format_, nullptr, "mp4", file.c_str()); error < 0) {
        writer->fail("can't make an MP4 file", error);
        return Unexpected(*writer->failure_);
    }
    writer->packet_ = av_packet_alloc();
    writer->heldPacket_ = av_packet_alloc();
    if (!writer->packet_ || !writer->heldPacket_ || !writer->openVideo(settings))
        return Unexpected(writer->failure_.value_or(RecordingError::writeFailed("out of memory")));
    for (int channels : settings.audioTracks)
        if (!writer->openAudio(channels))
            return Unexpected(*writer->failure_);
    // Packets to copy come from the engine's own reader.
    if (settings.copiedAudio) {
        writer->copiedSource_ = static_cast<const FfmpegAudioPackets*>(settings.copiedAudio)->stream();
        writer->copiedStream_ = PacketCopy::addStream(writer->format_, writer->copiedSource_);
        if (!writer->copiedStream_) {
            writer->failure_ = RecordingError::writeFailed("the recorded sound can't be copied");
            return Unexpected(*writer->failure_);
        }
    }
    if (int error = avio_open(&writer->format_->pb, file.c_str(), AVIO_FLAG_WRITE); error < 0) {
        writer->fail("", error);
        return Unexpected(*writer->failure_);
    }
    AVDictionary* muxing = nullptr;
    if (settings.fragmented) {
        av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        av_dict_set(&muxing, "frag_duration", "500000", 0);
        writer->format_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    }
    const int header = avformat_write_header(writer->format_, &muxing);
    av_dict_free(&muxing);
    if (int error = header; error < 0) {
        writer->fail("", error);
        writer->closeFile();
        return Unexpected(*writer->failure_);
    }
    writer->headerWritten_ = true;
    return writer;
}

FfmpegMp4Writer::~FfmpegMp4Writer()
{
    if (!closed_)
        closeFile();
    audio_.clear();
    avcodec_free_context(&video_);
    av_packet_free(&packet_);
    av_packet_free(&heldPacket_);
    avformat_free_context(format_);
}

bool FfmpegMp4Writer::fail(const std::string& what, int error)
{
    if (!failure_) {
        const std::string reason = ffmpegErrorText(error);
        failure_ = RecordingError::writeFailed(what.empty() ? reason : what + ": " + reason);
    }
    return false;
}

bool FfmpegMp4Writer::openVideo(const Mp4WriterSettings& settings)
{
    const bool hevc = settings.encoding.codec == VideoCodec::hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec) {
        failure_ = RecordingError::writeFailed(
            hevc ? "the HEVC encoder (libx265) isn't installed" : "the H.264 encoder (libx264) isn't installed");
        return false;
    }
    video_ = avcodec_alloc_context3(codec);
    if (!video_)
        return fail("", AVERROR(ENOMEM));
    layout_ = PictureLayout::nv12;
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P)
            layout_ = PictureLayout::yuv420p;
    const int fps = settings.encoding.fps > 0 ? settings.encoding.fps : 30;
    fps_ = fps;
    video_->width = settings.video.width;
    video_->height = settings.video.height;
    video_->pix_fmt = layout_ == PictureLayout::nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    video_->time_base = kVideoTimeBase;
    video_->framerate = { fps, 1 };
    video_->gop_size = settings.encoding.keyFrameInterval;
    video_->bit_rate = settings.encoding.bitRate;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_range = AVCOL_RANGE_MPEG;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // Live capture must keep up: at 60 frames a second a full-HD stream needs the faster preset
    // on a busy machine; HEVC only comes in for huge frames and gets the fastest.
    av_dict_set(&options, "preset",
        hevc                                    ? "ultrafast"
            : fps >= 60 || settings.preferSpeed ? "superfast"
                                                : "veryfast",
        0);
    // The encoder's default is one and a half threads a core, each with pictures of its own:
    // past eight, more threads add memory but little speed at these sizes.
    video_->thread_count = std::clamp(ThreadPool::hardwareThreads(), 1, 8);
    // A live recording's pictures go out as they come in: no look-ahead, no B-frames and threads
    // that share each picture, so the encoder holds none back for a crash to lose, and dropping
    // frames on a busy machine never stretches its delay.
    if (settings.fragmented)
        av_dict_set(&options, "tune", "zerolatency", 0);
    if (hevc) {
        av_dict_set(&options, "x265-params", "log-level=error", 0);
    } else {
        av_dict_set(&options, "profile", "high", 0);
        // The tune assumes a steady rate; dropped frames leave their bits to the next ones.
        if (settings.fragmented)
            av_dict_set(&options, "x264-params", "vfr-input=1", 0);
    }
    const int opened = avcodec_open2(video_, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return fail("the video encoder refused its settings", opened);
    videoStream_ = avformat_new_stream(format_, nullptr);
    if (!videoStream_)
        return fail("", AVERROR(ENOMEM));
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    if (int error = avcodec_parameters_from_context(videoStream_->codecpar, video_); error < 0)
        return fail("", error);
    return true;
}

bool FfmpegMp4Writer::openAudio(int channels)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        failure_ = RecordingError::writeFailed("the AAC encoder isn't installed");
        return false;
    }
    auto track = std::make_unique<AudioTrack>();
    track->channels = std::clamp(channels, 1, 2);
    track->codec = avcodec_alloc_context3(codec);
    if (!track->codec)
        return fail("", AVERROR(ENOMEM));
    AVCodecContext* context = track->codec;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = kRecordingSampleRate;
    av_channel_layout_default(&context->ch_layout, track->channels);
    context->bit_rate = track->channels == 2 ? 128'000 : 96'000;
    context->time_base = { 1, kRecordingSampleRate };
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int error = avcodec_open2(context, codec, nullptr); error < 0)
        return fail("the audio encoder refused its settings", error);
    track->stream = avformat_new_stream(format_, nullptr);
    if (!track->stream)
        return fail("", AVERROR(ENOMEM));
    track->stream->time_base = context->time_base;
    if (int error = avcodec_parameters_from_context(track->stream->codecpar, context); error < 0)
        return fail("", error);
    track->pending.assign(static_cast<std::size_t>(track->channels), {});
    audio_.push_back(std::move(track));
    return true;
}

void FfmpegMp4Writer::writeVideo(VideoPicturePtr made, double fileTime)
{
    AVFramePtr picture = FfmpegPicture::take(std::move(made));
    if (failure_ || closed_ || !picture)
        return;
    // Pictures sit on the frame grid: capture jitter of a few milliseconds would otherwise make
    // players and editors see an odd, varying frame rate. A picture whose slot is taken (a late
    // one followed by an early one) takes the next.
    const std::int64_t slot = std::max<std::int64_t>(kVideoTimeBase.den / fps_, 1);
    std::int64_t pts = std::isfinite(fileTime) ? std::llround(fileTime * fps_) * slot : 0;
    if (pts <= lastPts_)
        pts = lastPts_ + slot;
    picture->pts = pts;
    if (held_) {
        durations_[held_->pts] = pts - held_->pts;
        encodeVideo(held_.get());
    }
    held_ = std::move(picture);
    lastPts_ = pts;
}

void FfmpegMp4Writer::encodeVideo(AVFrame* picture)
{
    if (int error = avcodec_send_frame(video_, picture); error < 0 && error != AVERROR_EOF) {
        fail("the video encoder failed", error);
        return;
    }
    drain(video_, videoStream_, true);
}

void FfmpegMp4Writer::drain(AVCodecContext* codec, AVStream* stream, bool videoDurations)
{
    while (!failure_) {
        const int received = avcodec_receive_packet(codec, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0) {
            fail("encoding failed", received);
            return;
        }
        if (videoDurations) {
            // The encoder reorders pictures; each packet finds its own picture's duration.
            if (auto found = durations_.find(packet_->pts); found != durations_.end()) {
                packet_->duration = found->second;
                durations_.erase(found);
            }
            if (!sawVideoPacket_) {
                sawVideoPacket_ = true;
                firstPts_ = packet_->pts;
                firstDts_ = packet_->dts;
            }
            const bool previousWritten = !heldPacket_->data || writePacket(heldPacket_, codec, stream);
            av_packet_move_ref(heldPacket_, packet_);
            if (!previousWritten)
                return;
            continue;
        }
        if (!writePacket(packet_, codec, stream))
            return;
    }
}

bool FfmpegMp4Writer::writePacket(AVPacket* packet, AVCodecContext* codec, AVStream* stream)
{
    // The duration goes in before rescaling, so it is rescaled with the time stamps.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int error = av_interleaved_write_frame(format_, packet);
    av_packet_unref(packet);
    return error >= 0 || fail("", error);
}

void FfmpegMp4Writer::writeLastVideoPacket(std::int64_t end)
{
    if (!heldPacket_->data)
        return;
    // A sample lasts until the next one in decode order, so the last one stored decides where
    // the samples end: a fragmented file has nothing else to tell its length. A whole file takes
    // its length from the pictures' ends (time stamp plus duration), which this must not overshoot.
    if (heldPacket_->dts != AV_NOPTS_VALUE && heldPacket_->pts != AV_NOPTS_VALUE) {
        std::int64_t rest = end - firstPts_ - (heldPacket_->dts - firstDts_);
        if (!fragmented_)
            rest = std::min(rest, end - heldPacket_->pts);
        heldPacket_->duration = std::max<std::int64_t>(rest, std::max<std::int64_t>(heldPacket_->duration, 1));
    }
    writePacket(heldPacket_, video_, videoStream_);
}

void FfmpegMp4Writer::writeAudio(std::size_t index, const AudioBlock& block, double fileTime)
{
    if (failure_ || closed_ || index >= audio_.size() || block.channels < 1)
        return;
    AudioTrack& track = *audio_[index];
    const long long frames = block.frames();
    const AudioSampleClock::Placement placement = track.clock.place(fileTime, frames);
    for (auto& channel : track.pending)
        channel.insert(channel.end(), static_cast<std::size_t>(placement.silence), 0.0f);
    for (long long i = placement.skip; i < frames; ++i) {
        const float* sample = block.samples.data() + i * block.channels;
        if (track.channels == block.channels) {
            for (int c = 0; c < track.channels; ++c)
                track.pending[static_cast<std::size_t>(c)].push_back(sample[c]);
        } else if (track.channels == 1) {
            float sum = 0;
            for (int c = 0; c < block.channels; ++c)
                sum += sample[c];
            track.pending[0].push_back(sum / static_cast<float>(block.channels));
        } else {
            for (int c = 0; c < track.channels; ++c)
                track.pending[static_cast<std::size_t>(c)].push_back(sample[std::min(c, block.channels - 1)]);
        }
    }
    encodeAudioFrames(track, false);
}

void FfmpegMp4Writer::writeCopiedAudio(AVPacket* packet, double shift)
{
    if (failure_ || closed_ || !copiedStream_ || !packet) {
        if (packet)
            av_packet_unref(packet);
        return;
    }
    if (int error = PacketCopy::write(format_, packet, copiedSource_, copiedStream_, shift); error < 0)
        fail("", error);
}

void FfmpegMp4Writer::encodeAudioFrames(AudioTrack& track, bool flush)
{
    const std::size_t frameSize
        = track.codec->frame_size > 0 ? static_cast<std::size_t>(track.codec->frame_size) : 1024;
    while (!failure_ && (track.available() >= frameSize || (flush && track.available() > 0))) {
        const std::size_t count = std::min(frameSize, track.available());
        AVFramePtr frame(av_frame_alloc());
        if (!frame) {
            fail("", AVERROR(ENOMEM));
            return;
        }
        frame->nb_samples = static_cast<int>(count);
        frame->format = track.codec->sample_fmt;
        frame->sample_rate = track.codec->sample_rate;
        if (int error = av_channel_layout_copy(&frame->ch_layout, &track.codec->ch_layout); error < 0) {
            fail("", error);
            return;
        }
        if (int error = av_frame_get_buffer(frame.get(), 0); error < 0) {
            fail("", error);
            return;
        }
        for (int c = 0; c < track.channels; ++c)
            std::copy_n(
                track.pending[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(track.consumed), count,
                reinterpret_cast<float*>(frame->data[c]));
        track.consumed += count;
        frame->pts = track.samplesSent;
        track.samplesSent += static_cast<std::int64_t>(count);
        if (int error = avcodec_send_frame(track.codec, frame.get()); error < 0) {
            fail("the audio encoder failed", error);
            return;
        }
        drain(track.codec, track.stream, false);
    }
    // Encoded samples are dropped in one go, not frame by frame.
    for (auto& channel : track.pending)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(track.consumed));
    track.consumed = 0;
    if (flush && !failure_) {
        avcodec_send_frame(track.codec, nullptr);
        drain(track.codec, track.stream, false);
    }
}

std::optional<RecordingError> FfmpegMp4Writer::finish(double endTime)
{
    if (closed_)
        return failure_.value_or(RecordingError::writeFailed("the file was already closed"));
    const std::int64_t end = std::max(videoTicks(endTime), lastPts_ + 1);
    if (held_ && !failure_) {
        durations_[held_->pts] = end - held_->pts;
        encodeVideo(held_.get());
        held_.reset();
    }
    if (!failure_)
        encodeVideo(nullptr);
    if (!failure_)
        writeLastVideoPacket(end);
    for (auto& track : audio_) {
        // Sound that stopped short (a source that fell silent or lagged) is padded with silence,
        // so every track lasts as long as the picture.
        const auto wanted = static_cast<long long>(std::llround(endTime * kRecordingSampleRate));
        const long long missing = wanted - track->clock.next();
        if (missing > 0) {
            track->clock.place(static_cast<double>(track->clock.next()) / kRecordingSampleRate, missing);
            for (auto& channel : track->pending)
                channel.insert(channel.end(), static_cast<std::size_t>(missing), 0.0f);
        }
        if (!failure_)
            encodeAudioFrames(*track, true);
    }
    if (!failure_ && headerWritten_)
        if (int error = av_write_trailer(format_); error < 0)
            fail("", error);
    closeFile();
    releaseEncoders();
    if (!failure_)
        syncToDisk();
    return failure_;
}

void FfmpegMp4Writer::releaseEncoders()
{
    // The encoders' look-ahead and reference pictures are most of a recording's memory: they go
    // with the file, not with the writer, which its owner may keep a while longer.
    held_.reset();
    durations_.clear();
    audio_.clear();
    avcodec_free_context(&video_);
}

void FfmpegMp4Writer::syncToDisk()
{
    if (int error = syncFile(path_); error < 0)
        fail("", error);
}

void FfmpegMp4Writer::abandon()
{
    av_packet_unref(heldPacket_);
    if (!closed_)
        closeFile();
    releaseEncoders();
}

void FfmpegMp4Writer::closeFile()
{
    closed_ = true;
    if (format_ && format_->pb)
        if (int error = closeOutput(&format_->pb); error < 0)
            fail("", error);
}

} // namespace zorv
