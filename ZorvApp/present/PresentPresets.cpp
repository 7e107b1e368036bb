/*
 * Backs the PresentLooks hooks that the preset book calls: reads and writes go through
 * PresentSettings, and announce() emits the single process-wide notice that every open sidebar can
 * listen to.
 */
#include "ZorvApp/present/PresentPresets.h"

#include "ZorvApp/present/PresentSettings.h"

namespace zorv {

PresentPresetsNotice& PresentPresetsNotice::shared()
{
    static PresentPresetsNotice notice;
    return notice;
}

PresentationPresetLibrary PresentLooks::stored()
{
    return PresentSettings::presentationPresets();
}

void PresentLooks::write(const PresentationPresetLibrary& library)
{
    PresentSettings::setPresentationPresets(library);
}

Presentation PresentLooks::forStorage(Presentation look)
{
    // Saved looks carry no address, and applied() copies the current address onto the preset's
    // look, so picking a preset keeps what was typed.
    look.urlText.clear();
    return look;
}

Presentation PresentLooks::applied(Presentation presetLook, const Presentation& current)
{
    presetLook.urlText = current.urlText;
    return presetLook;
}

void PresentLooks::announce()
{
    emit PresentPresetsNotice::shared().changed();
}

} // namespace zorv
