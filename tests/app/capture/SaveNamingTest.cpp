/*
 * Tests SaveNaming's pure naming helpers against a fixed home folder, so no real file system or
 * settings are touched. resolveFolder turns a folder setting into a clean absolute path.
 * safeBaseName makes a rendered template usable as a single file name of at most 240 bytes.
 * abbreviatedHome shortens paths for messages.
 */
#include "ZorvApp/capture/SaveNaming.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(SaveNaming, ResolvesTheFolderSettingAgainstHome)
{
    struct Row {
        const char* name;
        QString setting;
        QString expected;
    };
    const QString home = "/home/ada";
    // Only "~" on its own or "~/" means home, while "~bob" is a plain relative name. Empty or
    // blank settings fall back to ~/Pictures/Screenshots, and duplicate slashes, ".." steps and a
    // trailing slash are cleaned away.
    const Row rows[] = {
        { "absolute_unchanged", "/media/shots", "/media/shots" },
        { "default_with_tilde", "~/Pictures/Screenshots", "/home/ada/Pictures/Screenshots" },
        { "tilde_alone", "~", "/home/ada" },
        { "relative_is_inside_home", "Shots/2025", "/home/ada/Shots/2025" },
        { "dot_relative", "./Shots", "/home/ada/Shots" },
        { "tilde_user_is_a_plain_name", "~bob/x", "/home/ada/~bob/x" },
        { "empty_falls_back_to_default", "", "/home/ada/Pictures/Screenshots" },
        { "blank_falls_back_to_default", "   ", "/home/ada/Pictures/Screenshots" },
        { "cleaned", "/media//shots/../snaps/", "/media/snaps" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SaveNaming::resolveFolder(row.setting, home), row.expected);
    }
}

TEST(SaveNaming, MakesRenderedNamesSafe)
{
    struct Row {
        const char* name;
        std::string rendered;
        std::string expected;
    };
    const std::string ascii300(300, 'a');
    // "é" is two bytes: 119 of them are 238 bytes, the 120th would end at 240, the 121st past it.
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xC3\xA9";
    // Slashes and NUL bytes become hyphens, an empty or whitespace-only name becomes "Screenshot",
    // and ".." is kept as it is.
    const Row rows[] = {
        { "ordinary", "Screenshot 2025-01-31 at 09.15.02", "Screenshot 2025-01-31 at 09.15.02" },
        { "slash", "a/b", "a-b" },
        { "nul", std::string("a\0b", 3), "a-b" },
        { "empty", "", "Screenshot" },
        { "only_spaces", "  \t ", "Screenshot" },
        { "long_ascii_cut_to_240", ascii300, std::string(240, 'a') },
        { "long_multibyte_cut_on_a_character", accented, accented.substr(0, 240) },
        { "dots_kept", "..", ".." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SaveNaming::safeBaseName(row.rendered), row.expected);
    }
    // A cut inside a character backs up to its start.
    const std::string odd = "a" + accented; // the 240th byte is the first half of an "é"
    const std::string cut = SaveNaming::safeBaseName(odd);
    // "a" plus 119 two-byte characters is 239 bytes; keeping byte 240 would leave half of a
    // character.
    EXPECT_EQ(cut.size(), 239u);
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3);
}

TEST(SaveNaming, AbbreviatesHomeInMessages)
{
    struct Row {
        const char* name;
        QString path;
        QString expected;
    };
    // Home is replaced only at a path boundary, so /home/adam stays in full even though it starts
    // with /home/ada.
    const Row rows[] = {
        { "inside_home", "/home/ada/Pictures/Screenshots", "~/Pictures/Screenshots" },
        { "home_itself", "/home/ada", "~" },
        { "other_folder", "/media/shots", "/media/shots" },
        { "shared_prefix_is_not_home", "/home/adam/x", "/home/adam/x" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SaveNaming::abbreviatedHome(row.path, "/home/ada"), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
