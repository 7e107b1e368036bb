// The settings whose values are whole looks or preset libraries, with the older keys that
// still feed them.
#include "ZorvApp/present/PresentSettings.h"

#include "ZorvApp/base/Settings.h"
#include "core/json/JsonWriter.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/PresentationPreset.h"

namespace zorv {

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text)
{
    // The view points into the caller's string, which must outlive it; here the string is either a
    // local or a temporary that lasts through the call it is passed to.
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

std::optional<Presentation> decodePresentation(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // Text that doesn't decode gives nullopt, just like a missing key, so damaged text falls
    // through to the next source.
    auto decoded = json::decodeDocument<Presentation>(*text);
    return decoded ? std::optional<Presentation>(std::move(decoded).value()) : std::nullopt;
}

} // namespace

Presentation PresentSettings::lastPresentation()
{
    if (auto stored = decodePresentation(Settings::jsonText(SettingsKey::lastPresentation)))
        return *stored;
    // Only reached when the current key is missing or unreadable; the older default and the stored
    // preset list together decide the former default.
    const std::optional<Presentation> legacy = decodePresentation(Settings::jsonText(SettingsKey::defaultPresentation));
    const std::optional<std::string> presets = Settings::jsonText(SettingsKey::presentationPresets);
    if (auto former = PresentationPresetLibrary::formerDefault(view(presets), legacy))
        return *former;
    return PresentationPreset::catalog().front().preset.presentation;
}

void PresentSettings::setLastPresentation(const Presentation& presentation)
{
    // When writing fails, the key is removed, so a later read falls back instead of returning an
    // earlier look.
    if (auto text = json::tryWrite(presentation.toJson()))
        Settings::setJsonText(SettingsKey::lastPresentation, *text);
    else
        Settings::remove(SettingsKey::lastPresentation);
}

PresentationPresetLibrary PresentSettings::presentationPresets()
{
    // The older default is decoded and passed on every read; load() decides how it joins the list.
    const std::optional<Presentation> legacy = decodePresentation(Settings::jsonText(SettingsKey::defaultPresentation));
    return PresentationPresetLibrary::load(view(Settings::jsonText(SettingsKey::presentationPresets)), legacy);
}

void PresentSettings::setPresentationPresets(const PresentationPresetLibrary& library)
{
    // The lambda tells the store whether the bytes already stored still decode as a library.
    Settings::replaceJsonDocument(SettingsKey::presentationPresets, library.encoded(),
        [](std::string_view bytes) { return bool(PresentationPresetLibrary::decode(bytes)); });
}

std::vector<RGBA> PresentSettings::recentBackgroundColors()
{
    std::vector<RGBA> colors;
    // Entries that don't parse are dropped, and the readable ones keep their stored order.
    for (const QString& text : Settings::stringListValue(SettingsKey::recentBackgroundColors))
        if (const std::optional<RGBA> color = RGBA::fromHexString(text.toStdString()))
            colors.push_back(*color);
    return colors;
}

void PresentSettings::setRecentBackgroundColors(const std::vector<RGBA>& colors)
{
    QStringList texts;
    for (const RGBA& color : colors)
        texts.append(QString::fromStdString(color.hexString()));
    Settings::setStringList(SettingsKey::recentBackgroundColors, texts);
}

} // namespace zorv
