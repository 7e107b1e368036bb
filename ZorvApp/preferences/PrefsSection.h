#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace zorv {

// The sections of the preferences window, in sidebar order.
enum class PrefsSection { general, capture, saving, editor, recording, backgrounds, agents, shortcuts };

inline constexpr std::array<PrefsSection, 8> kAllPrefsSections = {
    PrefsSection::general,
    PrefsSection::capture,
    PrefsSection::saving,
    PrefsSection::editor,
    PrefsSection::recording,
    PrefsSection::backgrounds,
    PrefsSection::agents,
    PrefsSection::shortcuts,
};

std::string_view rawValue(PrefsSection section);
// Exactly one of the eight raw values, else nothing.
std::optional<PrefsSection> prefsSectionFromRaw(std::string_view raw);
QString title(PrefsSection section);
QString symbol(PrefsSection section);
QColor tint(PrefsSection section);

} // namespace zorv
