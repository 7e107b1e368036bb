#pragma once

#include "core/util/RawValue.h"

#include <array>
#include <string>
#include <string_view>

namespace zorv {

// The global actions a hot key can start, in the order the preferences list them.
enum class HotkeyAction {
    fullscreen,
    area,
    repeatArea,
    activeWindow,
    anyWindow,
    scrollingCapture,
    recognizeText,
    reopenLast,
    pickColor,
    history,
    recordScreen,
    recordArea,
    recordWindow,
    pauseRecording,
};

inline constexpr std::array<HotkeyAction, 14> kAllHotkeyActions = {
    HotkeyAction::fullscreen,
    HotkeyAction::area,
    HotkeyAction::repeatArea,
    HotkeyAction::activeWindow,
    HotkeyAction::anyWindow,
    HotkeyAction::scrollingCapture,
    HotkeyAction::recognizeText,
    HotkeyAction::reopenLast,
    HotkeyAction::pickColor,
    HotkeyAction::history,
    HotkeyAction::recordScreen,
    HotkeyAction::recordArea,
    HotkeyAction::recordWindow,
    HotkeyAction::pauseRecording,
};

std::string_view rawValue(HotkeyAction action);
// Exact, case-sensitive match of a raw value.
template <> std::optional<HotkeyAction> fromRaw<HotkeyAction>(std::string_view raw);

// What the preferences and help windows call the action ("Capture area").
std::string_view title(HotkeyAction action);

// The settings key holding the action's shortcut: "shortcut." + raw value.
std::string shortcutSettingsKey(HotkeyAction action);

// Name of the process-wide notice posted after a shortcut was stored.
inline constexpr std::string_view kShortcutsChangedNotification = "ZorvShortcutsChanged";

} // namespace zorv
