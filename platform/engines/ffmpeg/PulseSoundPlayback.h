#pragma once

#include "platform/engines/MediaEngine.h"
#include "platform/engines/SoundPlayback.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace zorv {

// The video engine's sound playback (SoundPlayback): FFmpeg decodes, libpulse plays.
class PulseSoundPlayback final : public SoundPlayback {
public:
    PulseSoundPlayback(std::filesystem::path file, MediaEngine::Host& host);
    ~PulseSoundPlayback() override;
    PulseSoundPlayback(const PulseSoundPlayback&) = delete;
    PulseSoundPlayback& operator=(const PulseSoundPlayback&) = delete;

    void start(double from, double until) override;
    void stop() override;
    Outcome outcome() const override { return outcome_.load(); }

private:
    Outcome run(std::stop_token stop, double from, double until);

    std::filesystem::path file_;
    MediaEngine::Host& host_; // its log is the program's
    std::atomic<Outcome> outcome_ { Outcome::none };
    // Feeds libpulse; no Qt objects are used on it.
    std::jthread thread_;
};

} // namespace zorv
