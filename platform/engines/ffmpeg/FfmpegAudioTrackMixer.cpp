/*
 * Replaces a recording holding video and two or more audio tracks by one with the same video and a
 * single AAC stereo track mixing them all. run reads the file once in order: video packets are
 * copied into a temporary MP4 beside it, audio is decoded, converted to 48 kHz stereo floats by
 * place and summed into left_/right_ by mix. After each packet, writeOut encodes the mix up to
 * where no unfinished track can still add samples. At the end, decoders and resamplers are
 * flushed, the tail is encoded, and the synced temporary replaces the original.
 */
#include "platform/engines/ffmpeg/FfmpegMediaEngine.h"

#include "platform/engines/MediaFiles.h"
#include "platform/engines/ffmpeg/AudioDecoding.h"
#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"
#include "platform/engines/ffmpeg/FfmpegOutput.h"
#include "platform/engines/ffmpeg/PacketCopy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zorv {

namespace {

// Mix sample rate; mix positions and encoder timestamps both count samples at this rate.
constexpr int kMixRate = 48'000;
constexpr int kMixBitRate = 160'000;
// A track whose next samples start more than this after where the previous ones ended has a
// gap, kept as silence; smaller differences are rounding and the samples follow on.
constexpr std::int64_t kGapSamples = 2048;

// One audio track of the source: its decoder, its converter to the mix's format, and where in
// the mix its next samples go.
struct Track {
    AVStream* stream = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    std::int64_t next = -1; // in mix samples; -1 before its first samples
    // Set only while flushing at the end of the file; until then the track's next position limits
    // how much of the mix is encoded.
    bool finished = false;

    // Each track owns its decoder and resampler, which are freed even when opening them stopped
    // half way.
    ~Track()
    {
        swr_free(&resampler);
        avcodec_free_context(&decoder);
    }
};

class Mixdown {
public:
    Mixdown(const std::filesystem::path& file, const std::atomic<bool>* cancel)
        : file_(file)
        , cancel_(cancel)
    {
    }
    // Frees in reverse of setup and deletes the half-written temporary unless run got as far as
    // swapping it in.
    ~Mixdown()
    {
        av_packet_free(&packet_);
        avcodec_free_context(&encoder_);
        if (output_) {
            if (output_->pb)
                closeOutput(&output_->pb);
            avformat_free_context(output_);
        }
        avformat_close_input(&input_);
        if (!temporary_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
    }

    std::optional<RecordingError> run();

private:
    // Turns an FFmpeg code into writeFailed, prefixed with `what` when that isn't empty.
    std::optional<RecordingError> failed(const std::string& what, int error)
    {
        const std::string reason = ffmpegErrorText(error);
        return RecordingError::writeFailed(what.empty() ? reason : what + ": " + reason);
    }
    int openTrack(Track& track);
    int openOutput();
    int decode(Track& track, const AVPacket* packet);
    int place(Track& track, const AVFrame* frame);
    int mix(Track& track, const float* const* planes, int count);
    int writeOut(std::int64_t upTo, bool flush);
    int drainEncoder();

    std::filesystem::path file_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::filesystem::path temporary_;
    AVFormatContext* input_ = nullptr;
    AVFormatContext* output_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    const AVStream* video_ = nullptr;
    AVStream* videoOut_ = nullptr;
    AVStream* audioOut_ = nullptr;
    std::vector<std::unique_ptr<Track>> tracks_;
    std::vector<int> trackOf_; // input stream → index in tracks_, or -1
    // Mixed samples not yet encoded, from mix sample `mixBase_` on.
    std::vector<float> left_;
    std::vector<float> right_;
    std::int64_t mixBase_ = 0;
    // Scratch planes for one conversion, reused across calls and resized to the resampler's output
    // bound.
    std::vector<float> converted_[2];
};

int Mixdown::openTrack(Track& track)
{
    return openAudioDecoder(track.stream, &track.decoder, &track.resampler, AV_SAMPLE_FMT_FLTP, kMixRate);
}

int Mixdown::openOutput()
{
    // The new file is written beside the original and takes its place only at the end of run.
    temporary_ = siblingTemporaryPath(file_, ".mp4", false);
    const std::string name = temporary_.string();
    if (int error = avformat_alloc_output_context2(&output_, nullptr, "mp4", name.c_str()); error < 0)
        return error;
    // Video keeps its encoded packets unchanged; only the audio is re-encoded.
    videoOut_ = PacketCopy::addStream(output_, video_);
    if (!videoOut_)
        return AVERROR(ENOMEM);
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return AVERROR_ENCODER_NOT_FOUND;
    encoder_ = avcodec_alloc_context3(aac);
    if (!encoder_)
        return AVERROR(ENOMEM);
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = kMixRate;
    av_channel_layout_default(&encoder_->ch_layout, 2);
    encoder_->bit_rate = kMixBitRate;
    encoder_->time_base = { 1, kMixRate };
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int error = avcodec_open2(encoder_, aac, nullptr); error < 0)
        return error;
    audioOut_ = avformat_new_stream(output_, nullptr);
    if (!audioOut_)
        return AVERROR(ENOMEM);
    audioOut_->time_base = encoder_->time_base;
    if (int error = avcodec_parameters_from_context(audioOut_->codecpar, encoder_); error < 0)
        return error;
    if (int error = avio_open(&output_->pb, name.c_str(), AVIO_FLAG_WRITE); error < 0)
        return error;
    return avformat_write_header(output_, nullptr);
}

std::optional<RecordingError> Mixdown::run()
{
    // Lowers FFmpeg's log level to errors once per process, on the first mixdown.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    const std::string name = file_.string();
    if (int error = avformat_open_input(&input_, name.c_str(), nullptr, nullptr); error < 0)
        return failed("", error);
    if (int error = avformat_find_stream_info(input_, nullptr); error < 0)
        return failed("", error);
    // Every audio stream becomes a track; the video is the first video stream that isn't an
    // attached cover picture.
    trackOf_.assign(input_->nb_streams, -1);
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        AVStream* stream = input_->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            trackOf_[i] = static_cast<int>(tracks_.size());
            tracks_.push_back(std::make_unique<Track>());
            tracks_.back()->stream = stream;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !video_
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            video_ = stream;
        }
    }
    // With fewer than two audio tracks or no video there is nothing to mix: the file stays as it
    // is, and that counts as success.
    if (tracks_.size() < 2 || !video_)
        return std::nullopt;
    for (auto& track : tracks_)
        if (int error = openTrack(*track); error < 0)
            return failed("an audio track couldn't be decoded", error);
    packet_ = av_packet_alloc();
    if (!packet_)
        return failed("", AVERROR(ENOMEM));
    if (int error = openOutput(); error < 0)
        return failed("", error);

    // One pass in file order: video packets go straight across, audio is decoded into the mix.
    while (true) {
        // Checked before each packet; returning lets the destructor delete the temporary and leave
        // the original untouched.
        if (cancel_ && cancel_->load())
            return RecordingError::cancelled();
        const int read = av_read_frame(input_, packet_);
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return failed("the recording couldn't be read", read);
        const int index = packet_->stream_index;
        if (index == video_->index) {
            if (int error = PacketCopy::write(output_, packet_, video_, videoOut_); error < 0)
                return failed("", error);
            continue;
        }
        // Packets of streams that are neither the video nor an audio track are read and then
        // dropped.
        const int track = index >= 0 && index < static_cast<int>(trackOf_.size()) ? trackOf_[index] : -1;
        int error = track >= 0 ? decode(*tracks_[static_cast<std::size_t>(track)], packet_) : 0;
        av_packet_unref(packet_);
        if (error < 0)
            return failed("the audio couldn't be mixed", error);
        // The mix is complete only up to the earliest position still awaited from any track; one
        // with no samples yet (next −1) holds everything at 0. Example: tracks at 96000 and 95000
        // let samples before 95000 be encoded.
        std::int64_t ready = INT64_MAX;
        for (const auto& t : tracks_)
            if (!t->finished)
                ready = std::min(ready, std::max<std::int64_t>(t->next, 0));
        if (int failure = writeOut(ready, false); failure < 0)
            return failed("the mixed audio couldn't be encoded", failure);
    }
    // Flushing each decoder may add samples; the end is the furthest any track reached, and never
    // before what was already encoded.
    std::int64_t end = mixBase_;
    for (auto& track : tracks_) {
        if (int error = decode(*track, nullptr); error < 0)
            return failed("the audio couldn't be mixed", error);
        track->finished = true;
        end = std::max(end, track->next);
    }
    // Pads with silence up to end and encodes the tail, including a last frame shorter than the
    // encoder's frame size.
    if (int error = writeOut(end, true); error < 0)
        return failed("the mixed audio couldn't be encoded", error);
    // A null frame tells the encoder no more input follows, so draining then yields its remaining
    // packets.
    if (int error = avcodec_send_frame(encoder_, nullptr); error < 0)
        return failed("the mixed audio couldn't be encoded", error);
    if (int error = drainEncoder(); error < 0)
        return failed("", error);
    if (int error = av_write_trailer(output_); error < 0)
        return failed("", error);
    if (int error = closeOutput(&output_->pb); error < 0)
        return failed("", error);
    // The temporary is forced to disk before it replaces the original.
    if (int error = syncFile(temporary_); error < 0)
        return failed("", error);
    // Input closed before it is replaced; the temporary file is the new recording now.
    avformat_close_input(&input_);
    // Cleared first, so the destructor no longer deletes the file, whatever replaceWithTemporary
    // returns.
    const std::filesystem::path temporary = std::exchange(temporary_, {});
    return replaceWithTemporary(temporary, file_);
}

int Mixdown::decode(Track& track, const AVPacket* packet)
{
    int sent = avcodec_send_packet(track.decoder, packet);
    // A damaged packet is a moment of silence, not a lost recording.
    if (sent == AVERROR_INVALIDDATA)
        sent = 0;
    // A null packet flushes the decoder, whose EOF answer is then expected rather than an error.
    if (sent < 0 && sent != AVERROR_EOF)
        return sent;
    AVFramePtr frame(av_frame_alloc());
    if (!frame)
        return AVERROR(ENOMEM);
    while (true) {
        const int received = avcodec_receive_frame(track.decoder, frame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received == AVERROR_INVALIDDATA)
            continue;
        if (received < 0)
            return received;
        const int placed = place(track, frame.get());
        av_frame_unref(frame.get());
        if (placed < 0)
            return placed;
    }
    // On flush, the resampler is drained with null input until it gives nothing more or fails.
    if (!packet) {
        // What the resampler still holds.
        while (true) {
            const int placed = place(track, nullptr);
            if (placed <= 0)
                return placed;
        }
    }
    return 0;
}

// Converts a decoded frame (or, for null, what the converter holds back) and adds it to the
// mix; the number of samples added, or an error.
int Mixdown::place(Track& track, const AVFrame* frame)
{
    if (frame) {
        // The best-effort timestamp is preferred; the frame's pts is used only when it is missing.
        const std::int64_t stamp
            = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        if (stamp != AV_NOPTS_VALUE) {
            // Stream ticks become a mix sample position: 1500 ticks in a 1/1000 base is 1500 ×
            // 0.001 × 48000 = 72000.
            const auto at = static_cast<std::int64_t>(
                std::llround(static_cast<double>(stamp) * av_q2d(track.stream->time_base) * kMixRate));
            // The first timestamp places the track (never before 0); later ones only move it
            // forward past a gap over kGapSamples. Example: next 72000 and a frame at 74100 jumps
            // to 74100, leaving 2100 silent samples; a frame at 73000 keeps 72000.
            if (track.next < 0)
                track.next = std::max<std::int64_t>(at, 0);
            else if (at > track.next + kGapSamples)
                track.next = at;
        }
        // A track with no usable timestamp starts at mix sample 0.
        if (track.next < 0)
            track.next = 0;
    }
    // Upper bound on output for this input plus what the resampler holds back; 0 means nothing to
    // convert or flush.
    const int capacity = swr_get_out_samples(track.resampler, frame ? frame->nb_samples : 0);
    if (capacity < 0)
        return capacity;
    if (capacity == 0)
        return 0;
    for (auto& plane : converted_)
        plane.resize(static_cast<std::size_t>(capacity));
    std::uint8_t* out[2] = { reinterpret_cast<std::uint8_t*>(converted_[0].data()),
        reinterpret_cast<std::uint8_t*>(converted_[1].data()) };
    const int count = swr_convert(track.resampler, out, capacity,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, frame ? frame->nb_samples : 0);
    // Nothing converted or an error returns here; during a flush, 0 ends the drain loop in decode.
    if (count <= 0)
        return count;
    if (track.next < 0)
        track.next = 0;
    const float* planes[2] = { converted_[0].data(), converted_[1].data() };
    if (int error = mix(track, planes, count); error < 0)
        return error;
    return count;
}

int Mixdown::mix(Track& track, const float* const* planes, int count)
{
    // Samples go where the track left off, and next advances by all of them even when some are
    // dropped below.
    std::int64_t at = track.next;
    track.next += count;
    int skip = 0;
    if (at < mixBase_) { // behind what was already encoded: those samples are too late
        // Example: mixBase_ 1000, at 900, count 300 gives skip 100, and samples 100 to 299 land at
        // offsets 0 to 199.
        skip = static_cast<int>(std::min<std::int64_t>(mixBase_ - at, count));
        at = mixBase_;
    }
    const auto offset = static_cast<std::size_t>(at - mixBase_);
    // The buffers grow with zeros, so a track ahead of the others leaves silence that later tracks
    // add into.
    const std::size_t needed = offset + static_cast<std::size_t>(count - skip);
    if (left_.size() < needed) {
        left_.resize(needed, 0.0f);
        right_.resize(needed, 0.0f);
    }
    for (int i = skip; i < count; ++i) {
        const std::size_t j = offset + static_cast<std::size_t>(i - skip);
        // Tracks are summed without scaling; clipping happens only when a frame is encoded.
        left_[j] += planes[0][i];
        right_[j] += planes[1][i];
    }
    return 0;
}

int Mixdown::writeOut(std::int64_t upTo, bool flush)
{
    // The encoder's fixed frame size, or 1024 when it reports none.
    const int frameSize = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
    // On flush, any stretch up to upTo that no track filled is padded with silence.
    if (flush && static_cast<std::int64_t>(left_.size()) < upTo - mixBase_) {
        left_.resize(static_cast<std::size_t>(upTo - mixBase_), 0.0f);
        right_.resize(static_cast<std::size_t>(upTo - mixBase_), 0.0f);
    }
    std::size_t used = 0;
    while (true) {
        const std::int64_t available
            = std::min<std::int64_t>(upTo - mixBase_, static_cast<std::int64_t>(left_.size() - used));
        // Only full frames go out while mixing continues; on flush a last short frame carries the
        // rest. Example: frame size 1024 with 2500 available sends two frames and keeps 452, which
        // a flush sends as a third.
        if (available < frameSize && !(flush && available > 0))
            break;
        const int count = static_cast<int>(std::min<std::int64_t>(available, frameSize));
        AVFramePtr frame(av_frame_alloc());
        if (!frame)
            return AVERROR(ENOMEM);
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kMixRate;
        if (int error = av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout); error < 0)
            return error;
        if (int error = av_frame_get_buffer(frame.get(), 0); error < 0)
            return error;
        // Two loud tracks can add up past full scale; clip rather than wrap in the encoder.
        auto* l = reinterpret_cast<float*>(frame->data[0]);
        auto* r = reinterpret_cast<float*>(frame->data[1]);
        for (int i = 0; i < count; ++i) {
            l[i] = std::clamp(left_[used + static_cast<std::size_t>(i)], -1.0f, 1.0f);
            r[i] = std::clamp(right_[used + static_cast<std::size_t>(i)], -1.0f, 1.0f);
        }
        frame->pts = mixBase_;
        used += static_cast<std::size_t>(count);
        mixBase_ += count;
        if (int error = avcodec_send_frame(encoder_, frame.get()); error < 0)
            return error;
        if (int error = drainEncoder(); error < 0)
            return error;
    }
    // Encoded samples are removed from the front in one step after the loop.
    left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(used));
    right_.erase(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(used));
    return 0;
}

int Mixdown::drainEncoder()
{
    while (true) {
        const int received = avcodec_receive_packet(encoder_, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return 0;
        if (received < 0)
            return received;
        // Packets come out in the encoder's time base and are rescaled to the stream's, which the
        // muxer may have changed when writing the header.
        av_packet_rescale_ts(packet_, encoder_->time_base, audioOut_->time_base);
        packet_->stream_index = audioOut_->index;
        // On error the packet is released here; on success the interleaving write takes over its
        // data.
        if (int error = av_interleaved_write_frame(output_, packet_); error < 0) {
            av_packet_unref(packet_);
            return error;
        }
    }
}

} // namespace

// Each call uses its own Mixdown, whose destructor frees everything and removes any leftover
// temporary on every return.
std::optional<RecordingError> FfmpegMediaEngine::mixDown(
    const std::filesystem::path& file, const std::atomic<bool>* cancel)
{
    Mixdown mixdown(file, cancel);
    return mixdown.run();
}

} // namespace zorv
