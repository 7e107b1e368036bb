/*
 * Fakes an audio capture. `connect` returns a ScriptedPlayer that, every hundredth of a second,
 * builds one interleaved block of a sine tone stamped with the block's due time and delivers it. A
 * scripted `connectFailure` stops the connection, and `failAfter` ends the blocks after a set
 * count.
 */
#pragma once

#include "fakes/ScriptedPlayer.h"
#include "platform/recording/MediaSource.h"

#include <atomic>
#include <cmath>
#include <optional>

namespace zorv::test {

// Plays a sine tone in 10 ms blocks at 48 kHz, stamped like a capture's. Failures can be
// injected at connection or after a number of blocks.
class FakeAudioSource final : public AudioSource {
public:
    explicit FakeAudioSource(int channels, double frequency = 440)
        : channelCount(channels)
        , frequency(frequency)
    {
    }

    int channels() const override { return channelCount; }

    Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<AudioBlock> callbacks) override
    {
        if (connectFailure)
            return Unexpected(*connectFailure);
        // One block is a hundredth of a second of samples, which matches the 0.01 s period given
        // to the player.
        constexpr int kBlock = kRecordingSampleRate / 100;
        return std::unique_ptr<SourceConnection>(
            std::make_unique<ScriptedPlayer>(0.01, [this, callbacks](long long i, double time) {
                // From block index `failAfter` onward, reports the failure and returns false,
                // which ends the script.
                if (failAfter && i >= *failAfter) {
                    callbacks.failed("the sound server went away");
                    return false;
                }
                AudioBlock block;
                block.channels = channelCount;
                block.time = time;
                block.samples.resize(static_cast<std::size_t>(kBlock * channelCount));
                for (int s = 0; s < kBlock; ++s) {
                    // Phase comes from the overall sample index, so the tone runs on unbroken
                    // across blocks. For example, block 2, sample 5 is sample 2·kBlock+5.
                    const double t = static_cast<double>(i * kBlock + s) / kRecordingSampleRate;
                    const float v = static_cast<float>(0.3 * std::sin(2 * M_PI * frequency * t));
                    // Every channel of sample s gets the same value, at index s × channelCount +
                    // c.
                    for (int c = 0; c < channelCount; ++c)
                        block.samples[static_cast<std::size_t>(s * channelCount + c)] = v;
                }
                callbacks.deliver(std::move(block));
                ++delivered;
                return true;
            }));
    }

    int channelCount;
    double frequency;
    std::optional<std::string> connectFailure;
    std::optional<long long> failAfter;
    std::atomic<long long> delivered { 0 };
};

} // namespace zorv::test
