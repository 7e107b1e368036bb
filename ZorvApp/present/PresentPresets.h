#pragma once

#include "ZorvApp/present/PresetBook.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/Presentation.h"
#include "core/presentation/PresentationPreset.h"
#include "core/presentation/PresentationPresetLibrary.h"

#include <QObject>

#include <vector>

namespace zorv {

// Tells every open sidebar of this process that the user's saved looks changed, after the
// change is stored. Main thread.
class PresentPresetsNotice : public QObject {
    Q_OBJECT
public:
    static PresentPresetsNotice& shared();

signals:
    void changed();
};

// Present-mode looks as a preset book sees them: stored under "presentationPresets", compared
// without the address text, which saved looks never carry and a picked look keeps.
struct PresentLooks {
    using Library = PresentationPresetLibrary;
    using Preset = PresentationPreset;
    using Look = Presentation;

    static Library stored();
    static void write(const Library& library);
    static const std::vector<CatalogPreset>& catalog() { return PresentationPreset::catalog(); }
    static const Look& lookOf(const Preset& preset) { return preset.presentation; }
    static Look forStorage(Look look);
    static Look applied(Look presetLook, const Look& current);
    static void announce();
};

// The presets side of a Present sidebar (see PresetBook).
class PresentPresets : public PresetBook<PresentLooks> {
public:
    using PresetBook::PresetBook;
};

} // namespace zorv
