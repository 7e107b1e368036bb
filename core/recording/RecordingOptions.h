#pragma once

namespace zorv {

// One recording's settings, as read from the settings store when the recording starts.
struct RecordingOptions {
    int fps = 30; // 30 or 60
    bool showsCursor = true; // drawn later by the renderer; never captured
    bool showsClicks = true;
    bool at1x = false; // one pixel per point instead of the display's scale
    bool systemAudio = false; // the computer's sound on its own track
    bool microphone = false; // the microphone on a second track
    bool hidesNotifications = true;

    bool operator==(const RecordingOptions&) const = default;

    // The stored "recordingFPS": exactly 60 gives 60, anything else 30.
    static int fpsFromStored(long long stored) { return stored == 60 ? 60 : 30; }
};

} // namespace zorv
