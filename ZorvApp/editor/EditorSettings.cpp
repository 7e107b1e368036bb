#include "ZorvApp/editor/EditorSettings.h"

#include "ZorvApp/base/Settings.h"
#include "core/annotation/AnnotationPalette.h"

namespace zorv {

RGBA EditorSettings::startColor()
{
    const std::int64_t stored = Settings::intValue(SettingsKey::colorIndex);
    const int count = static_cast<int>(AnnotationPalette::colors().size());
    const int index = stored >= 0 && stored < count ? static_cast<int>(stored) : 0;
    RGBA color = AnnotationPalette::colorAt(index).color;
    color.a = 1;
    return color;
}

bool EditorSettings::sidebarHidden()
{
    return Settings::boolValue(SettingsKey::editorSidebarHidden);
}

void EditorSettings::setSidebarHidden(bool hidden)
{
    Settings::setBool(SettingsKey::editorSidebarHidden, hidden);
}

} // namespace zorv
