#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace zorv {

// Plays the first audio track of a media file to the default output of the PulseAudio server,
// on a thread of its own. Anything in the way (no audio track, no sound server, a damaged file)
// means silence and at most one log line. Main thread.
class SoundPlayback {
public:
    enum class Outcome { none, playing, played, stopped, noAudio, failed };

    explicit SoundPlayback(std::filesystem::path file);
    ~SoundPlayback();
    SoundPlayback(const SoundPlayback&) = delete;
    SoundPlayback& operator=(const SoundPlayback&) = delete;

    // Plays from `from` to `until` seconds of the file's timeline (its start at 0), replacing
    // what plays now; returns at once.
    void start(double from, double until);
    // Silences it at once, dropping what the server still holds.
    void stop();
    // How the last start went so far.
    Outcome outcome() const { return outcome_.load(); }

private:
    Outcome run(std::stop_token stop, double from, double until);

    std::filesystem::path file_;
    std::atomic<Outcome> outcome_ { Outcome::none };
    // Feeds libpulse; no Qt objects are used on it.
    std::jthread thread_;
};

} // namespace zorv
