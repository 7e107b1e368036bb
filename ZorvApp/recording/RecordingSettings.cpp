/*
 * Reads and writes the recording settings through the settings store, narrowing each stored value
 * to the few it may take, so that an unexpected entry reads as a default instead of passing
 * through.
 */
#include "ZorvApp/recording/RecordingSettings.h"

#include "ZorvApp/base/Settings.h"

namespace zorv {

namespace {

// The only countdowns offered; any other stored or requested value is replaced by 3.
bool isCountdown(std::int64_t seconds)
{
    return seconds == 0 || seconds == 3 || seconds == 5;
}

// The view points into `text`. At its one use the argument is a temporary that lives to the end of
// the full expression, so `load` receives a view that is still valid.
std::optional<std::string_view> view(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

} // namespace

std::string_view RecordingSettings::recordingFormatRaw()
{
    return Settings::oneOf(SettingsKey::recordingFormat, { "mp4", "gif" });
}

int RecordingSettings::recordingFPS()
{
    // For example, a stored 45 or 0 reads as 30.
    return Settings::intValue(SettingsKey::recordingFPS) == 60 ? 60 : 30;
}

int RecordingSettings::recordingCountdown()
{
    const std::int64_t seconds = Settings::intValue(SettingsKey::recordingCountdown);
    // For example, a stored 4 reads as 3, and a stored 5 reads as 5.
    return isCountdown(seconds) ? static_cast<int>(seconds) : 3;
}

void RecordingSettings::setRecordingCountdown(int seconds)
{
    Settings::setInt(SettingsKey::recordingCountdown, isCountdown(seconds) ? seconds : 3);
}

int RecordingSettings::recordingWebcamSize()
{
    return static_cast<int>(Settings::clampedInt(SettingsKey::recordingWebcamSize, 0, 2));
}

RecordingPresetLibrary RecordingSettings::recordingPresets()
{
    std::optional<RecordingStyle> legacy;
    // The older single style is passed on only when it is stored and decodes; otherwise `load`
    // gets nothing to migrate.
    if (const std::optional<std::string> text = Settings::jsonText(SettingsKey::recordingStyle))
        if (auto decoded = RecordingStyle::decode(*text))
            legacy = *decoded;
    return RecordingPresetLibrary::load(view(Settings::jsonText(SettingsKey::recordingPresets)), legacy);
}

void RecordingSettings::setRecordingPresets(const RecordingPresetLibrary& library)
{
    // The lambda accepts the bytes only when they decode back into a preset library.
    Settings::replaceJsonDocument(SettingsKey::recordingPresets, library.encoded(),
        [](std::string_view bytes) { return bool(RecordingPresetLibrary::decode(bytes)); });
}

} // namespace zorv
