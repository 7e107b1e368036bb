// The settings whose values are whole looks or preset libraries, with the older keys that
// still feed them.
#include "ZorvApp/base/Settings.h"

#include "ZorvApp/base/Log.h"
#include "core/json/JsonWriter.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/PresentationPreset.h"

#include <QDateTime>

namespace zorv {

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::optional<Presentation> decodePresentation(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto decoded = json::decodeDocument<Presentation>(*text);
    return decoded ? std::optional<Presentation>(std::move(decoded).value()) : std::nullopt;
}

// Keeps stored data that no longer decodes under a dated key before it is replaced.
void setAsideUnreadable(const char* key, const std::string& data)
{
    const QString aside = QString::fromLatin1(key) + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    Settings::setJsonText(aside, data);
    logLine(QStringLiteral("the stored ") + QString::fromLatin1(key) + QStringLiteral(" could not be read; kept it as ")
            + aside);
}

// Writes a preset library, first keeping stored data that no longer decodes; a library that
// can't be written removes the key so the next read takes the fallback path.
template <class Library>
void saveLibrary(const char* key, const Library& library)
{
    const std::optional<std::string> previous = Settings::jsonText(key);
    if (previous && !Library::decode(*previous))
        setAsideUnreadable(key, *previous);
    if (auto text = library.encoded())
        Settings::setJsonText(key, *text);
    else
        Settings::remove(key);
}

} // namespace

Presentation Settings::lastPresentation()
{
    if (auto stored = decodePresentation(jsonText(SettingsKey::lastPresentation)))
        return *stored;
    const std::optional<Presentation> legacy = decodePresentation(jsonText(SettingsKey::defaultPresentation));
    const std::optional<std::string> presets = jsonText(SettingsKey::presentationPresets);
    if (auto former = PresentationPresetLibrary::formerDefault(view(presets), legacy))
        return *former;
    return PresentationPreset::catalog().front().preset.presentation;
}

void Settings::setLastPresentation(const Presentation& presentation)
{
    if (auto text = json::tryWrite(presentation.toJson()))
        setJsonText(SettingsKey::lastPresentation, *text);
    else
        remove(SettingsKey::lastPresentation);
}

PresentationPresetLibrary Settings::presentationPresets()
{
    const std::optional<Presentation> legacy = decodePresentation(jsonText(SettingsKey::defaultPresentation));
    return PresentationPresetLibrary::load(view(jsonText(SettingsKey::presentationPresets)), legacy);
}

void Settings::setPresentationPresets(const PresentationPresetLibrary& library)
{
    saveLibrary(SettingsKey::presentationPresets, library);
}

RecordingPresetLibrary Settings::recordingPresets()
{
    std::optional<RecordingStyle> legacy;
    if (const std::optional<std::string> text = jsonText(SettingsKey::recordingStyle))
        if (auto decoded = RecordingStyle::decode(*text))
            legacy = *decoded;
    return RecordingPresetLibrary::load(view(jsonText(SettingsKey::recordingPresets)), legacy);
}

void Settings::setRecordingPresets(const RecordingPresetLibrary& library)
{
    saveLibrary(SettingsKey::recordingPresets, library);
}

} // namespace zorv
