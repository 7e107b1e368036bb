#pragma once

#include "core/recording/RecordingPresetLibrary.h"

#include <string_view>

namespace zorv {

// The recording settings, read through the settings store. Thread-safe.
struct RecordingSettings {
    // "gif" when exactly "gif", else "mp4".
    static std::string_view recordingFormatRaw();
    // 60 only when exactly 60, else 30.
    static int recordingFPS();
    // 0, 3 or 5; anything else reads (and is written as) 3.
    static int recordingCountdown();
    static void setRecordingCountdown(int seconds);
    // 0 … 2.
    static int recordingWebcamSize();

    // The user's recording presets, with the older single "recordingStyle" migrated on read;
    // a damaged stored list is kept aside before saving.
    static RecordingPresetLibrary recordingPresets();
    static void setRecordingPresets(const RecordingPresetLibrary& library);
};

} // namespace zorv
