/*
 * Plays a file's best audio stream through PulseAudio on a background thread. start stops any
 * earlier run, sets the outcome to playing and launches a jthread that runs run. run decodes with
 * FFmpeg, resamples to 48 kHz stereo float, trims to [from, until) and writes the result to a
 * simple PulseAudio stream, storing its result in the atomic outcome. stop requests a stop through
 * the token and joins, and the destructor calls stop, so the thread never outlives the object.
 * Media releases its FFmpeg and PulseAudio handles on every return path from run.
 */
#include "platform/engines/ffmpeg/PulseSoundPlayback.h"

#include "platform/engines/ffmpeg/AudioDecoding.h"
#include "platform/engines/ffmpeg/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorv {

namespace {

constexpr int kRate = 48'000;
constexpr int kChannels = 2;
// One interleaved stereo float frame is 8 bytes.
constexpr std::size_t kFrameBytes = sizeof(float) * kChannels;
// Written in small pieces against a short server buffer, so a stop is heard within a few
// hundredths of a second.
constexpr std::size_t kChunkFrames = kRate / 100;
constexpr std::uint32_t kBufferMs = 80;

struct Media {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    pa_simple* sink = nullptr;

    // Each free call accepts a null handle, so a Media abandoned halfway through setup is still
    // released cleanly.
    ~Media()
    {
        if (sink)
            pa_simple_free(sink);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
};

} // namespace

PulseSoundPlayback::PulseSoundPlayback(std::filesystem::path file, MediaEngine::Host& host)
    : file_(std::move(file))
    , host_(host)
{
}

PulseSoundPlayback::~PulseSoundPlayback()
{
    stop();
}

void PulseSoundPlayback::start(double from, double until)
{
    // Joining any earlier run first means only one thread ever writes to the sink.
    stop();
    outcome_ = Outcome::playing;
    // The lambda captures this, so the thread must be joined before the object is destroyed; the
    // destructor's stop does that.
    thread_ = std::jthread([this, from, until](std::stop_token stop) { outcome_ = run(stop, from, until); });
}

void PulseSoundPlayback::stop()
{
    // joinable is false when playback never started or was already joined, so calling stop twice
    // is harmless.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

SoundPlayback::Outcome PulseSoundPlayback::run(std::stop_token stop, double from, double until)
{
    Media m;
    const auto failed = [this](const std::string& why) {
        host_.log("no sound for the recording: " + why);
        return Outcome::failed;
    };
    const std::string name = file_.string();
    if (int error = avformat_open_input(&m.format, name.c_str(), nullptr, nullptr); error < 0)
        return failed(ffmpegErrorText(error));
    if (int error = avformat_find_stream_info(m.format, nullptr); error < 0)
        return failed(ffmpegErrorText(error));
    const int index = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A file without audio is not an error: it returns noAudio and logs nothing.
    if (index < 0)
        return Outcome::noAudio;
    const AVStream* stream = m.format->streams[index];
    if (int error = openAudioDecoder(stream, &m.decoder, &m.resampler, AV_SAMPLE_FMT_FLT, kRate); error < 0)
        return failed(ffmpegErrorText(error));
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame)
        return failed(ffmpegErrorText(AVERROR(ENOMEM)));

    // Positions are in output samples from the start of the file, as the pictures count them.
    const double origin
        = m.format->start_time != AV_NOPTS_VALUE ? static_cast<double>(m.format->start_time) / AV_TIME_BASE : 0;
    // The span is counted in output sample frames, with negative times clamped to 0. For example,
    // from 1.5 and until 4 give 72000 and 192000.
    const auto first = static_cast<std::int64_t>(std::llround(std::max(from, 0.0) * kRate));
    const auto last = static_cast<std::int64_t>(std::llround(std::max(until, 0.0) * kRate));
    // An empty or reversed span plays nothing but still counts as played.
    if (first >= last || stop.stop_requested())
        return Outcome::played;
    // A backward seek lands at or before the wanted stamp; play then drops the samples before
    // first, so the start is exact.
    if (from > 0) {
        const auto stamp = static_cast<std::int64_t>((origin + from) / av_q2d(stream->time_base));
        av_seek_frame(m.format, index, stamp, AVSEEK_FLAG_BACKWARD);
    }

    const pa_sample_spec format { PA_SAMPLE_FLOAT32LE, kRate, kChannels };
    pa_buffer_attr buffer;
    // -1 leaves the field to the server's default; only tlength is set.
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(kRate * kBufferMs / 1000 * kFrameBytes);
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    m.sink
        = pa_simple_new(nullptr, "Zorvik", PA_STREAM_PLAYBACK, nullptr, "Recording", &format, nullptr, &buffer, &error);
    if (!m.sink)
        return failed(pa_strerror(error));

    std::vector<float> samples;
    // Holds the output frame index of the first sample in samples. It stays -1 until the first
    // decoded frame sets it.
    std::int64_t next = -1;
    bool reachedEnd = false;
    // Hands converted samples to the server in small pieces, trimmed to [first, last).
    const auto play = [&](int count) -> bool {
        // Example: with next at 71500, count 1024 and first 72000, skip becomes 500. With at
        // 191500, count 1024 and last 192000, end becomes 500 and reachedEnd ends the outer loop.
        std::int64_t at = next;
        next += count;
        std::size_t skip = 0;
        if (at < first) {
            skip = static_cast<std::size_t>(std::min<std::int64_t>(first - at, count));
            at = first;
        }
        std::size_t end = static_cast<std::size_t>(count);
        if (next >= last) {
            reachedEnd = true;
            end = static_cast<std::size_t>(std::max<std::int64_t>(last - (next - count), 0));
        }
        // Writes in pieces of 480 frames so a stop is checked between writes. If a stop interrupts
        // the writing, the lambda still returns true and the outer loop notices the stop.
        for (std::size_t i = skip; i < end && !stop.stop_requested(); i += kChunkFrames) {
            const std::size_t n = std::min(kChunkFrames, end - i);
            if (pa_simple_write(m.sink, samples.data() + i * kChannels, n * kFrameBytes, &error) < 0)
                return false;
        }
        return true;
    };
    const auto convert = [&](const AVFrame* frame) -> int {
        // Gets an upper bound on output frames for this input plus what the resampler still holds,
        // and sizes samples to fit.
        const int capacity = swr_get_out_samples(m.resampler, frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return capacity;
        samples.resize(static_cast<std::size_t>(capacity) * kChannels);
        std::uint8_t* out[1] = { reinterpret_cast<std::uint8_t*>(samples.data()) };
        // Returns the number of frames actually produced, which play uses as its count.
        return swr_convert(m.resampler, out, capacity,
            frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, frame ? frame->nb_samples : 0);
    };

    bool draining = false;
    while (!stop.stop_requested() && !reachedEnd) {
        if (!draining) {
            // A failed read (end or error) sends a null packet, which makes the decoder give out
            // its buffered frames and then report AVERROR_EOF.
            const int read = av_read_frame(m.format, m.packet);
            if (read < 0) {
                draining = true;
                avcodec_send_packet(m.decoder, nullptr);
            } else {
                // Packets of other streams are discarded.
                if (m.packet->stream_index == index)
                    avcodec_send_packet(m.decoder, m.packet); // a damaged packet is a moment of silence
                av_packet_unref(m.packet);
            }
        }
        int received = 0;
        // Takes every frame the decoder has ready; EAGAIN means it needs another packet.
        while (!stop.stop_requested() && !reachedEnd
            && (received = avcodec_receive_frame(m.decoder, m.frame)) != AVERROR(EAGAIN) && received != AVERROR_EOF) {
            if (received < 0)
                break;
            const std::int64_t stamp = m.frame->best_effort_timestamp;
            // Set once, from the first frame only. Later positions come from counting converted
            // samples. For example, a stamp 1.2 s after the origin gives 57600.
            if (next < 0)
                next = stamp != AV_NOPTS_VALUE
                    ? std::llround((static_cast<double>(stamp) * av_q2d(stream->time_base) - origin) * kRate)
                    : 0;
            const int count = convert(m.frame);
            av_frame_unref(m.frame);
            if (count > 0 && !play(count))
                return failed(pa_strerror(error));
        }
        // The drained decoder has nothing more to give.
        if (draining && received == AVERROR_EOF)
            break;
        if (received < 0 && received != AVERROR(EAGAIN) && received != AVERROR_EOF)
            return failed(ffmpegErrorText(received));
    }
    // On a stop, the flush drops the audio still buffered so silence comes at once. Otherwise the
    // drain waits until the buffered audio has finished playing.
    if (stop.stop_requested()) {
        pa_simple_flush(m.sink, nullptr);
        return Outcome::stopped;
    }
    pa_simple_drain(m.sink, nullptr);
    return Outcome::played;
}

} // namespace zorv
