/*
 * Connects the shared recording preset book to storage: presets are read from and written to the
 * recording settings, and announce emits the one process-wide notice's changed signal.
 */
#include "ZorvApp/recordingeditor/RecordingPresets.h"

#include "ZorvApp/recording/RecordingSettings.h"

namespace zorv {

RecordingPresetsNotice& RecordingPresetsNotice::shared()
{
    static RecordingPresetsNotice notice;
    return notice;
}

RecordingPresetLibrary RecordingStyles::stored()
{
    return RecordingSettings::recordingPresets();
}

void RecordingStyles::write(const RecordingPresetLibrary& library)
{
    RecordingSettings::setRecordingPresets(library);
}

void RecordingStyles::announce()
{
    emit RecordingPresetsNotice::shared().changed();
}

} // namespace zorv
