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
// the caller. Presses that queue up while a sound is being started are played once. Where
// findSoundOutput() finds nothing, the library is never asked: it would only fill standard error
// with the sound system's complaints.
std::unique_ptr<SoundPlayer> makeSoundPlayer();

// Where event sounds can be heard: through a sound server, straight on a sound card, or nowhere.
enum class SoundOutput { server, card, none };

// A server that answers comes first; without one, a card the kernel lists. `cardList` is the
// text of /proc/asound/cards, empty when there is none to read.
SoundOutput chooseSoundOutput(bool serverAnswers, std::string_view cardList);

// Asks the sound server (never starting one for the question) and the kernel, quietly. Takes up
// to a second or two when a server hangs: call it off the main thread. Thread-safe.
SoundOutput findSoundOutput();

} // namespace zorv
