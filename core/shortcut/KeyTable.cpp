/*
 * Translates between stored shortcuts and X11. A fixed table pairs each stored key code with its
 * unshifted keysym, its shifted keysym and its caption, and two bit mappings convert modifier
 * masks in each direction. Both lookups scan the table in order, so when two rows share a value,
 * the earlier row is returned. The pointers returned point into the static table and stay valid
 * for the whole run; nullptr means that no row matched.
 */
#include "core/shortcut/KeyTable.h"

#include "core/shortcut/Shortcut.h"

namespace zorv::keytable {

namespace {

// Key codes are the hardware positions of a US keyboard; keysyms those of the X protocol.
constexpr Key kKeys[] = {
    { 0x00, 'a', 'A', "A" },
    { 0x01, 's', 'S', "S" },
    { 0x02, 'd', 'D', "D" },
    { 0x03, 'f', 'F', "F" },
    { 0x04, 'h', 'H', "H" },
    { 0x05, 'g', 'G', "G" },
    { 0x06, 'z', 'Z', "Z" },
    { 0x07, 'x', 'X', "X" },
    { 0x08, 'c', 'C', "C" },
    { 0x09, 'v', 'V', "V" },
    { 0x0B, 'b', 'B', "B" },
    { 0x0C, 'q', 'Q', "Q" },
    { 0x0D, 'w', 'W', "W" },
    { 0x0E, 'e', 'E', "E" },
    { 0x0F, 'r', 'R', "R" },
    { 0x10, 'y', 'Y', "Y" },
    { 0x11, 't', 'T', "T" },
    { 0x12, '1', '!', "1" },
    { 0x13, '2', '@', "2" },
    { 0x14, '3', '#', "3" },
    { 0x15, '4', '$', "4" },
    { 0x16, '6', '^', "6" },
    { 0x17, '5', '%', "5" },
    { 0x18, '=', '+', "=" },
    { 0x19, '9', '(', "9" },
    { 0x1A, '7', '&', "7" },
    { 0x1B, '-', '_', "-" },
    { 0x1C, '8', '*', "8" },
    { 0x1D, '0', ')', "0" },
    { 0x1E, ']', '}', "]" },
    { 0x1F, 'o', 'O', "O" },
    { 0x20, 'u', 'U', "U" },
    { 0x21, '[', '{', "[" },
    { 0x22, 'i', 'I', "I" },
    { 0x23, 'p', 'P', "P" },
    { 0x24, 0xFF0D, 0, "\u21A9" }, // Return
    { 0x25, 'l', 'L', "L" },
    { 0x26, 'j', 'J', "J" },
    { 0x27, '\'', '"', "'" },
    { 0x28, 'k', 'K', "K" },
    { 0x29, ';', ':', ";" },
    { 0x2A, '\\', '|', "\\" },
    { 0x2B, ',', '<', "," },
    { 0x2C, '/', '?', "/" },
    { 0x2D, 'n', 'N', "N" },
    { 0x2E, 'm', 'M', "M" },
    { 0x2F, '.', '>', "." },
    { 0x30, 0xFF09, 0xFE20, "\u21E5" }, // Tab; Shift gives ISO_Left_Tab
    { 0x31, ' ', 0, "Space" },
    { 0x32, '`', '~', "`" },
    { 0x33, 0xFF08, 0, "\u232B" }, // BackSpace
    { escapeKeyCode, 0xFF1B, 0, "Esc" },
    { 0x41, 0xFFAE, 0, "." }, // keypad
    { 0x43, 0xFFAA, 0, "*" },
    { 0x45, 0xFFAB, 0, "+" },
    { 0x4B, 0xFFAF, 0, "/" },
    { 0x4C, 0xFF8D, 0, "\u2324" }, // KP_Enter
    { 0x4E, 0xFFAD, 0, "-" },
    { 0x51, 0xFFBD, 0, "=" },
    { 0x52, 0xFFB0, 0, "0" },
    { 0x53, 0xFFB1, 0, "1" },
    { 0x54, 0xFFB2, 0, "2" },
    { 0x55, 0xFFB3, 0, "3" },
    { 0x56, 0xFFB4, 0, "4" },
    { 0x57, 0xFFB5, 0, "5" },
    { 0x58, 0xFFB6, 0, "6" },
    { 0x59, 0xFFB7, 0, "7" },
    { 0x5B, 0xFFB8, 0, "8" },
    { 0x5C, 0xFFB9, 0, "9" },
    { 0x7A, 0xFFBE, 0, "F1" },
    { 0x78, 0xFFBF, 0, "F2" },
    { 0x63, 0xFFC0, 0, "F3" },
    { 0x76, 0xFFC1, 0, "F4" },
    { 0x60, 0xFFC2, 0, "F5" },
    { 0x61, 0xFFC3, 0, "F6" },
    { 0x62, 0xFFC4, 0, "F7" },
    { 0x64, 0xFFC5, 0, "F8" },
    { 0x65, 0xFFC6, 0, "F9" },
    { 0x6D, 0xFFC7, 0, "F10" },
    { 0x67, 0xFFC8, 0, "F11" },
    { 0x6F, 0xFFC9, 0, "F12" },
    { 0x69, 0xFFCA, 0, "F13" },
    { 0x6B, 0xFFCB, 0, "F14" },
    { 0x71, 0xFFCC, 0, "F15" },
    { 0x6A, 0xFFCD, 0, "F16" },
    { 0x40, 0xFFCE, 0, "F17" },
    { 0x4F, 0xFFCF, 0, "F18" },
    { 0x50, 0xFFD0, 0, "F19" },
    { 0x5A, 0xFFD1, 0, "F20" },
    { 0x72, 0xFF6A, 0, "Help" },
    { 0x73, 0xFF50, 0, "\u2196" }, // Home
    { 0x74, 0xFF55, 0, "\u21DE" }, // Prior
    { 0x75, 0xFFFF, 0, "\u2326" }, // Delete
    { 0x77, 0xFF57, 0, "\u2198" }, // End
    { 0x79, 0xFF56, 0, "\u21DF" }, // Next
    { 0x7B, 0xFF51, 0, "\u2190" },
    { 0x7C, 0xFF53, 0, "\u2192" },
    { 0x7D, 0xFF54, 0, "\u2193" },
    { 0x7E, 0xFF52, 0, "\u2191" },
};

} // namespace

const Key* byKeyCode(std::int64_t keyCode)
{
    // A linear scan by stored key code; a code with no row gives nullptr.
    for (const Key& key : kKeys)
        if (key.keyCode == keyCode)
            return &key;
    return nullptr;
}

const Key* byKeysym(std::uint32_t keysym)
{
    // Rejected up front because rows without a shifted keysym store 0 there, and a 0 query would
    // otherwise return the first such row.
    if (keysym == 0)
        return nullptr;
    // Matches either column, so a shifted character leads back to its key; for example, 'A' finds
    // the row of 'a'.
    for (const Key& key : kKeys)
        if (key.keysym == keysym || key.shiftedKeysym == keysym)
            return &key;
    return nullptr;
}

std::uint16_t xModifiers(std::int64_t modifiers)
{
    std::uint16_t mask = 0;
    // Each Shortcut flag sets exactly one X bit and Lock is never set, so passing the result
    // through shortcutModifiers returns the same four flags.
    if (modifiers & Shortcut::command)
        mask |= xMod4;
    if (modifiers & Shortcut::shift)
        mask |= xShift;
    if (modifiers & Shortcut::option)
        mask |= xMod1;
    if (modifiers & Shortcut::control)
        mask |= xControl;
    return mask;
}

std::int64_t shortcutModifiers(std::uint16_t xState)
{
    std::int64_t modifiers = 0;
    // Only the four bits in xShortcutModifiers are read; Lock and every other state bit are
    // ignored. Example: a state of Shift, Lock and Control gives shift | control.
    if (xState & xMod4)
        modifiers |= Shortcut::command;
    if (xState & xShift)
        modifiers |= Shortcut::shift;
    if (xState & xMod1)
        modifiers |= Shortcut::option;
    if (xState & xControl)
        modifiers |= Shortcut::control;
    return modifiers;
}

} // namespace zorv::keytable
