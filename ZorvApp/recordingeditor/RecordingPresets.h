#pragma once

#include "ZorvApp/present/PresetBook.h"
#include "core/recording/RecordingCatalogPreset.h"
#include "core/recording/RecordingPreset.h"
#include "core/recording/RecordingPresetLibrary.h"
#include "core/recording/RecordingStyle.h"

#include <QObject>

#include <vector>

namespace zorv {

// Tells every open recording inspector of this process that the user's saved recording styles
// changed, after the change is stored. Main thread.
class RecordingPresetsNotice : public QObject {
    Q_OBJECT
public:
    static RecordingPresetsNotice& shared();

signals:
    void changed();
};

// Recording styles as a preset book sees them: stored under "recordingPresets", kept whole.
struct RecordingStyles {
    using Library = RecordingPresetLibrary;
    using Preset = RecordingPreset;
    using Look = RecordingStyle;

    static Library stored();
    static void write(const Library& library);
    static const std::vector<RecordingCatalogPreset>& catalog() { return RecordingPreset::catalog(); }
    static const Look& lookOf(const Preset& preset) { return preset.style; }
    static Look forStorage(Look look) { return look; }
    static Look applied(Look presetLook, const Look&) { return presetLook; }
    static void announce();
};

using RecordingPresets = PresetBook<RecordingStyles>;

} // namespace zorv
