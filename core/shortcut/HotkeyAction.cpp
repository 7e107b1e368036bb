/*
 * Maps each hot key action to its stored raw name and its display title through one table, and
 * builds the action's settings key from the raw name. fromRaw reverses rawValue for every name
 * that appears in the table.
 */
#include "core/shortcut/HotkeyAction.h"

namespace zorv {

namespace {

struct ActionInfo {
    HotkeyAction action;
    std::string_view raw;
    std::string_view title;
};

// One row per action; a new action needs a row here, otherwise info falls back on the first row.
constexpr ActionInfo kActionInfo[] = {
    { HotkeyAction::fullscreen, "fullscreen", "Capture screen" },
    { HotkeyAction::area, "area", "Capture area" },
    { HotkeyAction::repeatArea, "repeatArea", "Repeat last area" },
    { HotkeyAction::activeWindow, "activeWindow", "Capture active window" },
    { HotkeyAction::anyWindow, "anyWindow", "Capture window" },
    { HotkeyAction::scrollingCapture, "scrollingCapture", "Scrolling capture" },
    { HotkeyAction::recognizeText, "recognizeText", "Recognize text" },
    { HotkeyAction::reopenLast, "reopenLast", "Open editor" },
    { HotkeyAction::pickColor, "pickColor", "Pick color" },
    { HotkeyAction::history, "history", "History" },
    { HotkeyAction::recordScreen, "recordScreen", "Record screen" },
    { HotkeyAction::recordArea, "recordArea", "Record area" },
    { HotkeyAction::recordWindow, "recordWindow", "Record window" },
    { HotkeyAction::pauseRecording, "pauseRecording", "Pause or resume" },
};

const ActionInfo& info(HotkeyAction action)
{
    for (const ActionInfo& entry : kActionInfo)
        if (entry.action == action)
            return entry;
    // An action without a row gets the first row's raw value and title instead of failing.
    return kActionInfo[0];
}

} // namespace

std::string_view rawValue(HotkeyAction action)
{
    return info(action).raw;
}

template <> std::optional<HotkeyAction> fromRaw<HotkeyAction>(std::string_view raw)
{
    for (const ActionInfo& entry : kActionInfo)
        if (entry.raw == raw)
            return entry.action;
    return std::nullopt;
}

std::string_view title(HotkeyAction action)
{
    return info(action).title;
}

std::string shortcutSettingsKey(HotkeyAction action)
{
    // Example: HotkeyAction::area gives "shortcut.area".
    return "shortcut." + std::string(rawValue(action));
}

} // namespace zorv
