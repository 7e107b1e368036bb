/*
 * Tests the HotkeyAction enumeration's table. kAllHotkeyActions lists every action in enum order.
 * Each action has a raw string, a user-facing title, and a settings key formed as "shortcut."
 * followed by the raw string. fromRaw is the exact inverse of rawValue. It also pins the
 * shortcuts-changed notification name.
 */
#include "core/shortcut/HotkeyAction.h"

#include <gtest/gtest.h>

#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(HotkeyAction, CasesRawValuesAndTitlesInOrder)
{
    struct Row {
        std::string_view raw;
        std::string_view title;
    };
    const Row expected[] = {
        { "fullscreen", "Capture screen" },
        { "area", "Capture area" },
        { "repeatArea", "Repeat last area" },
        { "activeWindow", "Capture active window" },
        { "anyWindow", "Capture window" },
        { "scrollingCapture", "Scrolling capture" },
        { "recognizeText", "Recognize text" },
        { "reopenLast", "Open editor" },
        { "pickColor", "Pick color" },
        { "history", "History" },
        { "recordScreen", "Record screen" },
        { "recordArea", "Record area" },
        { "recordWindow", "Record window" },
        { "pauseRecording", "Pause or resume" },
    };
    // The size check means a new action also needs a row here in the same position.
    ASSERT_EQ(kAllHotkeyActions.size(), std::size(expected));
    for (std::size_t i = 0; i < kAllHotkeyActions.size(); ++i) {
        SCOPED_TRACE(expected[i].raw);
        const HotkeyAction action = kAllHotkeyActions[i];
        // An action's position in kAllHotkeyActions equals its numeric value.
        EXPECT_EQ(static_cast<std::size_t>(action), i);
        EXPECT_EQ(rawValue(action), expected[i].raw);
        EXPECT_EQ(title(action), expected[i].title);
        EXPECT_EQ(fromRaw<HotkeyAction>(expected[i].raw), action);
        EXPECT_EQ(shortcutSettingsKey(action), "shortcut." + std::string(expected[i].raw));
    }
}

TEST(HotkeyAction, FromRawIsExactAndCaseSensitive)
{
    struct Case {
        const char* name;
        std::string_view raw;
        std::optional<HotkeyAction> expected;
    };
    const Case cases[] = {
        { "capitalised", "Area", std::nullopt },
        { "not_a_case", "screen", std::nullopt },
        { "empty", "", std::nullopt },
        { "settings_key_is_not_a_raw_value", "shortcut.area", std::nullopt },
        { "trailing_space", "area ", std::nullopt },
        { "last_case", "pauseRecording", HotkeyAction::pauseRecording },
        { "first_case", "fullscreen", HotkeyAction::fullscreen },
    };
    // fromRaw matches only the exact, case-sensitive raw string. It applies no trimming and
    // rejects a settings key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromRaw<HotkeyAction>(c.raw), c.expected);
    }
}

TEST(HotkeyAction, NotificationName)
{
    // The name is pinned as a literal, so changing it fails this test.
    EXPECT_EQ(kShortcutsChangedNotification, "ZorvShortcutsChanged");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
