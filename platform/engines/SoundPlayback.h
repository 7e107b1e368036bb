#pragma once

#include <filesystem>
#include <memory>

namespace zorv {

// Plays the first audio track of a media file to the default output of the PulseAudio server,
// on a thread of its own. Anything in the way (no audio track, no sound server, a damaged file,
// no video engine) means silence and at most one log line. Main thread. Made by the video engine.
class SoundPlayback {
public:
    enum class Outcome { none, playing, played, stopped, noAudio, failed };

    static std::unique_ptr<SoundPlayback> make(const std::filesystem::path& file);
    virtual ~SoundPlayback() = default;

    // Plays from `from` to `until` seconds of the file's timeline (its start at 0), replacing
    // what plays now; returns at once.
    virtual void start(double from, double until) = 0;
    // Silences it at once, dropping what the server still holds.
    virtual void stop() = 0;
    // How the last start went so far.
    virtual Outcome outcome() const = 0;
};

} // namespace zorv
