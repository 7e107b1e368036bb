/*
 * Reads and writes the editor's settings through the settings store, turning missing, out-of-range
 * or unreadable values into defaults. Before the style presets are overwritten, a stored list that
 * decodes to nothing (other than a real empty array) is copied to a key named with the UTC time
 * and logged.
 */
#include "ZorvApp/editor/EditorSettings.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "core/annotation/AnnotationPalette.h"
#include "core/json/Json.h"

#include <QDateTime>

namespace zorv {

int EditorSettings::colorIndex(int paletteSize)
{
    // A stored index of 5 with a palette of 4 reads as 0, and so does any negative value.
    const std::int64_t index = Settings::intValue(SettingsKey::colorIndex);
    return index >= 0 && index < paletteSize ? static_cast<int>(index) : 0;
}

RGBA EditorSettings::startColor()
{
    RGBA color = AnnotationPalette::colorAt(colorIndex(static_cast<int>(AnnotationPalette::colors().size()))).color;
    // The alpha is forced to 1 whatever the palette entry carries.
    color.a = 1;
    return color;
}

ColorFormat EditorSettings::colorFormat()
{
    return Settings::enumValue(SettingsKey::colorFormat, ColorFormat::hex);
}

bool EditorSettings::sidebarHidden()
{
    return Settings::boolValue(SettingsKey::editorSidebarHidden);
}

void EditorSettings::setSidebarHidden(bool hidden)
{
    Settings::setBool(SettingsKey::editorSidebarHidden, hidden);
}

std::vector<StylePreset> EditorSettings::stylePresets()
{
    const std::optional<std::string> text = Settings::jsonText(SettingsKey::stylePresets);
    return StylePreset::decode(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void EditorSettings::setStylePresets(const std::vector<StylePreset>& presets)
{
    // A stored list this version can't read is set aside before anything replaces it, so a
    // newer or hand-edited list isn't lost to the next saved style.
    if (const std::optional<std::string> stored = Settings::jsonText(SettingsKey::stylePresets)) {
        const std::optional<json::Json> parsed = json::parse(*stored);
        // An empty JSON array also decodes to no presets, so it is told apart here and not set
        // aside.
        const bool emptyList = parsed && parsed->is_array() && parsed->empty();
        if (!emptyList && StylePreset::decode(*stored).empty()) {
            // The key carries the UTC time to the second, so lists set aside in different seconds
            // get separate keys.
            const QString aside
                = QStringLiteral("%1.unreadable-%2")
                      .arg(QLatin1String(SettingsKey::stylePresets))
                      .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
            Settings::setString(aside, QString::fromStdString(*stored));
            logLine(QStringLiteral("couldn't read the saved styles; kept them as \"%1\"").arg(aside));
        }
    }
    // When the presets can't be encoded, the key is removed rather than left holding the old list.
    if (const std::optional<std::string> text = StylePreset::encode(presets))
        Settings::setJsonText(SettingsKey::stylePresets, *text);
    else
        Settings::remove(SettingsKey::stylePresets);
}

} // namespace zorv
