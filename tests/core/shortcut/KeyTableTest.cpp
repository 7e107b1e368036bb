/*
 * Tests the key table that links a stored key code to an X keysym, an optional shifted keysym and
 * a display label. It also tests converting modifier masks between Shortcut flags and X state
 * masks. byKeyCode and byKeysym return a pointer into the table or nullptr. Because the table is
 * one-to-one, a lookup by code and back by keysym returns the same entry.
 */
#include "core/shortcut/KeyTable.h"

#include "core/shortcut/Shortcut.h"

#include <gtest/gtest.h>

#include <set>

namespace zorv::keytable {
namespace {
namespace ZORV_UNITY_ID {

TEST(KeyTable, StoredKeyCodesMeetTheirXKeys)
{
    struct Case {
        const char* name;
        std::int64_t keyCode;
        std::uint32_t keysym;
        std::string_view label;
    };
    // Letters are stored with their lower-case keysym but labelled in upper case.
    const Case cases[] = {
        { "digit_one", 18, '1', "1" },
        { "digit_two", 19, '2', "2" },
        { "letter_o", 31, 'o', "O" },
        { "letter_e", 14, 'e', "E" },
        { "letter_k", 40, 'k', "K" },
        { "letter_a_at_zero", 0, 'a', "A" },
        { "digit_five", 0x17, '5', "5" },
        { "escape", 53, 0xFF1B, "Esc" },
        { "space", 49, ' ', "Space" },
        { "f1", 0x7A, 0xFFBE, "F1" },
        { "f5", 0x60, 0xFFC2, "F5" },
        { "left_arrow", 0x7B, 0xFF51, "\u2190" },
        { "keypad_nine", 0x5C, 0xFFB9, "9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key* key = byKeyCode(c.keyCode);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->keysym, c.keysym);
        EXPECT_EQ(key->label, c.label);
        // The reverse lookup must lead back to the same key code, not merely find some key.
        ASSERT_NE(byKeysym(c.keysym), nullptr);
        EXPECT_EQ(byKeysym(c.keysym)->keyCode, c.keyCode);
    }
}

TEST(KeyTable, KeysymsFindTheirKeyShiftedOrInEitherCase)
{
    struct Case {
        const char* name;
        std::uint32_t keysym;
        std::optional<std::int64_t> keyCode;
    };
    const Case cases[] = {
        { "exclam_is_shift_one", '!', 18 },
        { "at_is_shift_two", '@', 19 },
        { "capital_k", 'K', 40 },
        { "small_k", 'k', 40 },
        { "left_tab_is_tab", 0xFE20, 0x30 },
        { "none", 0, std::nullopt },
        { "unknown_keysym", 0x1000000 + 0x20AC, std::nullopt },
        { "modifier_key_alone", 0xFFE1, std::nullopt },
    };
    // byKeysym also matches a key's shifted keysym and an upper-case letter. Keysym 0, an unknown
    // keysym and a modifier key alone give nullptr.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key* key = byKeysym(c.keysym);
        EXPECT_EQ(key ? std::optional(key->keyCode) : std::nullopt, c.keyCode);
    }
    // A code missing from the table, as well as a negative code, gives nullptr rather than reading
    // outside it.
    EXPECT_EQ(byKeyCode(0x34), nullptr);
    EXPECT_EQ(byKeyCode(-1), nullptr);
}

TEST(KeyTable, EveryKeyCodeAndKeysymAppearsOnce)
{
    std::set<std::uint32_t> keysyms;
    int found = 0;
    // Scans every code below 0x80 and expects more than 90 keys. No keysym or shifted keysym may
    // repeat, which keeps byKeysym unambiguous.
    for (std::int64_t code = 0; code < 0x80; ++code) {
        const Key* key = byKeyCode(code);
        if (!key)
            continue;
        ++found;
        SCOPED_TRACE(code);
        EXPECT_EQ(key->keyCode, code);
        EXPECT_TRUE(keysyms.insert(key->keysym).second);
        if (key->shiftedKeysym) {
            EXPECT_TRUE(keysyms.insert(key->shiftedKeysym).second);
        }
        EXPECT_EQ(byKeysym(key->keysym), key);
        EXPECT_FALSE(key->label.empty());
    }
    EXPECT_GT(found, 90);
}

TEST(KeyTable, ModifierMasksBothWays)
{
    struct Case {
        const char* name;
        std::int64_t modifiers;
        std::uint16_t x;
    };
    const Case cases[] = {
        { "none", 0, 0 },
        { "command_is_super", Shortcut::command, xMod4 },
        { "option_is_alt", Shortcut::option, xMod1 },
        { "control", Shortcut::control, xControl },
        { "shift", Shortcut::shift, xShift },
        { "command_shift", 0x300, xMod4 | xShift },
        { "control_option_command", 0x1900, xControl | xMod1 | xMod4 },
        { "option_shift_command", 0xB00, xMod1 | xShift | xMod4 },
    };
    // Each single flag maps to one X mask, and the combined rows are unions of those flags. For
    // example, 0x300 is command plus shift per its row name. The mapping must round-trip both
    // ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xModifiers(c.modifiers), c.x);
        EXPECT_EQ(shortcutModifiers(c.x), c.modifiers);
        // Lock, Num Lock (Mod2) and pointer buttons in an event's state don't count.
        EXPECT_EQ(shortcutModifiers(c.x | xLock | (1 << 4) | (1 << 8)), c.modifiers);
    }
    // Bits outside the four masks have no X counterpart.
    EXPECT_EQ(xModifiers(0x300 | 0x400 | 0x1 | 0x10000), xMod4 | xShift);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv::keytable
