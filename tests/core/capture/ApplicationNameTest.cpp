/*
 * Checks ApplicationName. parseDesktopEntry reads Name and StartupWMClass only from the [Desktop
 * Entry] group. forWindow picks a display name for a window from its class and instance using
 * parsed entries, and falls back to a title-cased class or instance.
 */
#include "core/capture/ApplicationName.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ApplicationName, ReadsNameAndWindowClassOfTheDesktopEntryGroupOnly)
{
    const auto entry = ApplicationName::parseDesktopEntry("org.example.Viewer",
        "# a comment\n[Desktop Entry]\nType=Application\nName = Image Viewer \nName[de]=Bildbetrachter\n"
        "StartupWMClass=Viewer-bin\r\n[Desktop Action New]\nName=New Window\nStartupWMClass=other\n");
    ASSERT_TRUE(entry);
    // Spaces around the value are trimmed and the trailing carriage return is dropped. Name[de]
    // and the action group's keys are ignored.
    EXPECT_EQ(*entry, (DesktopEntry { "org.example.Viewer", "Image Viewer", "Viewer-bin" }));

    // Without a Name in the Desktop Entry group, including when that group is absent or the text
    // is empty, nothing is returned.
    EXPECT_FALSE(ApplicationName::parseDesktopEntry("x", "[Desktop Entry]\nExec=x\n"));
    EXPECT_FALSE(ApplicationName::parseDesktopEntry("x", "[Desktop Action A]\nName=Only an action\n"));
    EXPECT_FALSE(ApplicationName::parseDesktopEntry("x", ""));
}

TEST(ApplicationName, NamesTheWindowAsTheDesktopFileOrTheTitleCasedClassDoes)
{
    const std::vector<DesktopEntry> entries {
        { "display-im6.q16", "ImageMagick (color depth=q16)", "" },
        { "org.gnome.Terminal", "Terminal", "Gnome-terminal-server" },
        { "xterm", "XTerm", "" },
    };
    struct Row {
        const char* name;
        const char* className;
        const char* instanceName;
        const char* expected;
    };
    const Row rows[] = {
        { "file named after the class", "Display-im6.q16", "display-im6.q16", "ImageMagick (color depth=q16)" },
        { "window class of the file, any case", "gnome-terminal-server", "gnome-terminal-server", "Terminal" },
        { "file named after the instance", "XTerm", "xterm", "XTerm" },
        { "no file: the class, title-cased", "gimp-2.10", "gimp", "Gimp 2.10" },
        { "no class: the instance", "", "my_tool", "My Tool" },
        { "nothing at all", "", "", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ApplicationName::forWindow(row.className, row.instanceName, entries), row.expected);
    }
    // Runs of dashes, underscores and spaces become single spaces, ends are dropped and each word
    // is capitalised.
    EXPECT_EQ(ApplicationName::titleCased("--a__b  c-"), "A B C");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
