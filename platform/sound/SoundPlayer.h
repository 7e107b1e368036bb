#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zorv {

// Plays short event sounds of the desktop's sound theme. play() returns at once; a session
// without audio stays silent and reports nothing. Thread-safe.
class SoundPlayer {
public:
    static constexpr std::string_view captureEvent = "screen-capture";

    virtual ~SoundPlayer() = default;
    // The sound named `eventID` in the freedesktop theme (or the user's theme).
    virtual void play(std::string_view eventID, std::string_view description) = 0;
};

// Through libcanberra, on one worker thread of its own, so a slow sound server never holds up
// the caller. Presses that queue up while a sound is being started are played once.
std::unique_ptr<SoundPlayer> makeSoundPlayer();

} // namespace zorv
