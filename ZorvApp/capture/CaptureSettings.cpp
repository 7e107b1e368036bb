/*
 * Reads each capture setting from the settings store and narrows it to what the capture code
 * accepts: integer ranges, a fixed list of format words, a clamped quality and a colour without
 * alpha bits. colorFormat and setColorFormat both go through the enum's raw text, so what one
 * writes the other reads back. filenameForNow renders the user's template at the current time and
 * falls back to the default template when the result is unusable.
 */
#include "ZorvApp/capture/CaptureSettings.h"

#include "ZorvApp/base/Settings.h"
#include "core/capture/FilenameTemplate.h"
#include "core/capture/ScrollCaptureLoop.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zorv {

int CaptureSettings::scrollMaxHeight()
{
    return static_cast<int>(Settings::clampedInt(SettingsKey::scrollMaxHeight, ScrollCaptureSettings::kLowestMaxHeight,
        ScrollCaptureSettings::kHighestMaxHeight));
}

int CaptureSettings::scrollSpeed()
{
    return static_cast<int>(Settings::clampedInt(SettingsKey::scrollSpeed, 1, 5));
}

std::string_view CaptureSettings::exportFormatRaw()
{
    return Settings::oneOf(SettingsKey::exportFormat, { "png", "jpeg", "heic" });
}

double CaptureSettings::exportQuality()
{
    // std::clamp turns a stored 0 into 0.1 and a stored 2.5 into 1.0; the JPEG and HEIC encoders
    // clamp the value again before use.
    return std::clamp(Settings::doubleValue(SettingsKey::exportQuality), 0.1, 1.0);
}

ColorFormat CaptureSettings::colorFormat()
{
    return Settings::enumValue(SettingsKey::colorFormat, ColorFormat::hex);
}

void CaptureSettings::setColorFormat(ColorFormat format)
{
    const std::string_view raw = rawValue(format);
    Settings::setString(SettingsKey::colorFormat, QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

std::string_view CaptureSettings::windowBackgroundRaw()
{
    return Settings::oneOf(SettingsKey::windowBackground, { "transparent", "solid", "trimShadow" });
}

RGBA CaptureSettings::windowSolidColor()
{
    // The mask keeps only the low 24 bits, so a stored 0xFF336699 reads as 0x336699.
    return RGBA::fromHex(static_cast<std::uint32_t>(Settings::intValue(SettingsKey::windowSolidHex) & 0xFFFFFF));
}

QString CaptureSettings::filenameTemplate()
{
    return Settings::stringValue(SettingsKey::filenameTemplate).value_or(QString());
}

QString CaptureSettings::saveFolder()
{
    return Settings::stringValue(SettingsKey::saveFolder).value_or(QString());
}

QString CaptureSettings::filenameForNow()
{
    const auto now = std::chrono::system_clock::now();
    std::string name = FilenameTemplate::render(filenameTemplate().toStdString(), now, std::nullopt);
    // A template that renders to nothing, or to a name starting with a dot (a hidden file), is
    // replaced by the default template rendered at the same instant.
    if (name.empty() || name.front() == '.')
        name = FilenameTemplate::render(FilenameTemplate::defaultTemplate, now, std::nullopt);
    return QString::fromStdString(name);
}

} // namespace zorv
