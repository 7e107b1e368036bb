/*
 * Records the microphone or the computer's sound through PulseAudio's simple API and delivers it
 * in blocks of a hundredth of a second of float samples. connect opens a record stream (the
 * default monitor source for system audio) with one block per fragment, and the Connection owns
 * that stream plus a reader thread that reads each block, stamps when it was heard and passes it
 * to the callbacks. Destroying the Connection stops and joins the thread before freeing the stream
 * it reads.
 */
#include "platform/audio/PulseAudioSource.h"

#include "core/recording/StreamSession.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <pthread.h>

#include <thread>

namespace zorv {

namespace {

// A hundredth of a second whatever the rate: 480 frames if the rate were 48000.
constexpr int kBlockFrames = kRecordingSampleRate / 100;

} // namespace

class PulseAudioSource::Connection final : public SourceConnection {
public:
    Connection(pa_simple* stream, int channels, SourceCallbacks<AudioBlock> callbacks)
        : stream_(stream)
    {
        thread_ = std::jthread([this, channels, callbacks = std::move(callbacks)](std::stop_token stop) {
            pthread_setname_np(pthread_self(), "zorv.sound");
            // The server hands over blocks in bursts; their times come from counting samples.
            CaptureSampleClock clock(kRecordingSampleRate);
            while (!stop.stop_requested()) {
                AudioBlock block;
                block.channels = channels;
                block.samples.resize(static_cast<std::size_t>(kBlockFrames * channels));
                int error = 0;
                // Returns after one block, so a stop is seen within 10 ms.
                if (pa_simple_read(stream_, block.samples.data(), block.samples.size() * sizeof(float), &error) < 0) {
                    // After a failed read the thread ends, so nothing is delivered after failed.
                    callbacks.failed(std::string("the sound server stopped: ") + pa_strerror(error));
                    return;
                }
                const double now = hostClockNow();
                const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
                // The block's first sample was heard one block's length plus the server's latency
                // before now; with 10 ms blocks and 20 ms latency, that is now minus 0.03. A
                // latency of -1 means unknown and counts as zero.
                const double heard = now - static_cast<double>(kBlockFrames) / kRecordingSampleRate
                    - (latency == static_cast<pa_usec_t>(-1) ? 0.0 : static_cast<double>(latency) * 1e-6);
                block.time = clock.stamp(heard, kBlockFrames);
                callbacks.deliver(std::move(block));
            }
        });
    }
    ~Connection() override
    {
        // The join must come before pa_simple_free, or the thread could still be reading a freed
        // stream.
        thread_.request_stop();
        thread_.join();
        pa_simple_free(stream_);
    }

private:
    pa_simple* stream_;
    // Reads libpulse; no Qt objects are used on it.
    std::jthread thread_;
};

PulseAudioSource::PulseAudioSource(Device device)
    : device_(device)
{
}

Expected<std::unique_ptr<SourceConnection>, std::string> PulseAudioSource::connect(
    SourceCallbacks<AudioBlock> callbacks)
{
    pa_sample_spec format {};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = kRecordingSampleRate;
    format.channels = static_cast<std::uint8_t>(channels());
    // Frames times channels times four bytes per float sample.
    const std::uint32_t blockBytes = static_cast<std::uint32_t>(kBlockFrames * channels()) * sizeof(float);
    pa_buffer_attr buffer {};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.fragsize = blockBytes; // small fragments: blocks arrive as they are heard
    const bool system = device_ == Device::systemAudio;
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Zorvik", PA_STREAM_RECORD, system ? "@DEFAULT_MONITOR@" : nullptr,
        system ? "System audio" : "Microphone", &format, nullptr, &buffer, &error);
    if (!stream)
        return Unexpected(std::string(system ? "can't record the computer's sound: " : "can't record the microphone: ")
            + pa_strerror(error));
    return std::unique_ptr<SourceConnection>(std::make_unique<Connection>(stream, channels(), std::move(callbacks)));
}

} // namespace zorv
