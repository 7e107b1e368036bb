/*
 * Tests DesktopPicture, which finds the picture the running desktop shows. sourcesFor orders the
 * sources to try from the desktop name. Small parsers pull a location out of each source's text:
 * gsettings output, slideshow XML, the Plasma applets file, the Xfce channel XML or its xfconf
 * property list, and a feh script. pathFromUri turns that location into a local path, and usable
 * accepts only real picture files. locate ties these steps together through a CommandRunner, which
 * ScriptedRunner replaces with canned answers, and an Environment of folders built in a temporary
 * directory.
 */
#include "core/background/DesktopPicture.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;
using Source = DesktopPicture::Source;

// Answers from a script keyed by the whole command line; records what was asked.
class ScriptedRunner : public CommandRunner {
public:
    // Keys are the program and its arguments joined by single spaces, exactly as run builds them.
    std::map<std::string, std::string> answers;
    // Every command line that run received, in order, including the ones with no answer.
    std::vector<std::string> asked;

    // An unscripted command returns nullopt, which locate receives as no answer from that command.
    std::optional<std::string> run(const std::string& program, const std::vector<std::string>& arguments) override
    {
        std::string line = program;
        for (const auto& argument : arguments)
            line += ' ' + argument;
        asked.push_back(line);
        const auto found = answers.find(line);
        if (found == answers.end())
            return std::nullopt;
        return found->second;
    }
};

// The desktop value is a colon-separated list. A GNOME, KDE or XFCE entry puts that desktop's
// source first, with feh as the only fallback, and XFCE matches in any letter case. An empty or
// unknown desktop tries feh, then KDE, Xfce and GNOME.
TEST(DesktopPicture, SourcesFollowTheRunningDesktop)
{
    struct Row {
        const char* desktop;
        std::vector<Source> sources;
    };
    const std::vector<Row> rows = {
        { "GNOME", { Source::gnome, Source::feh } },
        { "ubuntu:GNOME", { Source::gnome, Source::feh } },
        { "Budgie:GNOME", { Source::gnome, Source::feh } },
        { "KDE", { Source::kde, Source::feh } },
        { "XFCE", { Source::xfce, Source::feh } },
        { "xfce", { Source::xfce, Source::feh } },
        { "", { Source::feh, Source::kde, Source::xfce, Source::gnome } },
        { "i3", { Source::feh, Source::kde, Source::xfce, Source::gnome } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        EXPECT_EQ(DesktopPicture::sourcesFor(row.desktop), row.sources);
    }
}

TEST(DesktopPicture, GsettingsStringsAndUris)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::string> value;
    };
    const std::vector<Row> rows = {
        { "single_quoted", "'file:///usr/share/a.jpg'\n", "file:///usr/share/a.jpg" },
        { "double_quoted_with_apostrophe", "\"file:///home/u/Bob's.png\"\n", "file:///home/u/Bob's.png" },
        { "escaped_quote", "'it\\'s'", "it's" },
        { "unicode_escape", "'caf\\u00e9'", "caf\xC3\xA9" },
        { "empty", "''", "" },
        { "not_a_string", "uint32 5", std::nullopt },
        { "error_text", "No such schema \xe2\x80\x9corg.gnome.desktop.background\xe2\x80\x9d", std::nullopt },
        { "unbalanced", "'open", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::gvariantString(row.text), row.value);
    }

    // pathFromUri accepts a file URI with an empty or localhost host, in any letter case, and
    // percent-decodes it; an absolute path passes through unchanged. Another host, another scheme,
    // a relative path, or an escape that decodes to a NUL byte gives nullopt.
    const std::vector<Row> uris = {
        { "file_uri", "file:///usr/share/backgrounds/a.jpg", "/usr/share/backgrounds/a.jpg" },
        { "percent_escapes", "file:///home/u/My%20Pictures/caf%C3%A9.png", "/home/u/My Pictures/caf\xC3\xA9.png" },
        { "localhost", "file://localhost/x.png", "/x.png" },
        { "plain_path", "/home/u/x.png", "/home/u/x.png" },
        { "upper_case_scheme", "FILE:///x.png", "/x.png" },
        { "other_host", "file://server/x.png", std::nullopt },
        { "web", "https://example.org/x.png", std::nullopt },
        { "relative", "Pictures/x.png", std::nullopt },
        { "nul_byte", "file:///x%00.png", std::nullopt },
    };
    for (const Row& row : uris) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::pathFromUri(row.text), row.value);
    }
}

// The dark picture is used only when the scheme is prefer-dark and the dark value is non-empty.
// Otherwise the light one is used, and nullopt comes back when that is empty too. A missing scheme
// counts as light.
TEST(DesktopPicture, GnomeTakesTheDarkPictureOnlyWhenDarkIsPreferred)
{
    struct Row {
        const char* name;
        std::optional<std::string> scheme;
        std::optional<std::string> light;
        std::optional<std::string> dark;
        std::optional<std::string> chosen;
    };
    const std::vector<Row> rows = {
        { "light_scheme", "default", "file:///l.png", "file:///d.png", "file:///l.png" },
        { "dark_scheme", "prefer-dark", "file:///l.png", "file:///d.png", "file:///d.png" },
        { "dark_scheme_without_dark_picture", "prefer-dark", "file:///l.png", "", "file:///l.png" },
        { "older_desktop_without_scheme", std::nullopt, "file:///l.png", std::nullopt, "file:///l.png" },
        { "nothing_set", "default", "", "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::gnomeChoice(row.scheme, row.light, row.dark), row.chosen);
    }
}

// In slideshow XML the file of the first static block is taken, not the transition entries. When
// that file lists sizes, the largest is picked whatever its position, and entities such as &amp;
// are decoded. A blank or unfinished file element gives nullopt.
TEST(DesktopPicture, GnomeSlideshowsShowTheirFirstPicture)
{
    struct Row {
        const char* name;
        const char* xml;
        std::optional<std::string> image;
    };
    const std::vector<Row> rows = {
        { "timed_day_and_night",
            "<background>\n  <starttime><year>2023</year><hour>7</hour></starttime>\n  <static>\n"
            "    <duration>1795.0</duration>\n    <file>/usr/share/backgrounds/day.png</file>\n  </static>\n"
            "  <transition type=\"overlay\"><duration>5.0</duration><from>/usr/share/backgrounds/day.png</from>"
            "<to>/usr/share/backgrounds/night.png</to></transition>\n</background>\n",
            "/usr/share/backgrounds/day.png" },
        { "several_sizes",
            "<background><static><duration>60</duration><file>\n"
            "<size width=\"1024\" height=\"768\">/b/small.jpg</size>\n"
            "<size width=\"3840\" height=\"2160\">/b/large&amp;sharp.jpg</size>\n"
            "<size width=\"1920\" height=\"1080\">/b/medium.jpg</size>\n"
            "</file></static></background>",
            "/b/large&sharp.jpg" },
        { "no_static_picture", "<background><transition><from>/a.png</from></transition></background>", std::nullopt },
        { "empty_file", "<background><static><file>  </file></static></background>", std::nullopt },
        { "cut_short", "<background><static><file>/a.png", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::gnomeSlideshowImage(row.xml), row.image);
    }
}

// kdeImage reads Image keys in the [Containments][N][Wallpaper][org.kde.image][General] groups. A
// containment with lastScreen=0 wins even over a lower number. With no screen recorded, the lowest
// number wins, so 3 comes before 7. A wallpaperplugin other than org.kde.image means there is no
// single picture, so a leftover Image is ignored. In values, \s becomes a space and \xNN becomes
// that byte. Applet groups and non-numeric containment numbers are not used.
TEST(DesktopPicture, PlasmaDesktopConfiguration)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::string> image;
    };
    const std::vector<Row> rows = {
        { "one_desktop",
            "[Containments][1]\nactivityId=abc\nformfactor=0\nlastScreen=0\nplugin=org.kde.plasma.folder\n"
            "wallpaperplugin=org.kde.image\n\n[Containments][1][Wallpaper][org.kde.image][General]\n"
            "Image=file:///home/u/Pictures/sea.jpg\nSlidePaths=/usr/share/wallpapers/\n",
            "file:///home/u/Pictures/sea.jpg" },
        { "first_screen_wins_over_lower_number",
            "[Containments][2]\nlastScreen=1\n[Containments][2][Wallpaper][org.kde.image][General]\nImage=/b.png\n"
            "[Containments][9]\nlastScreen=0\n[Containments][9][Wallpaper][org.kde.image][General]\nImage=/a.png\n",
            "/a.png" },
        { "no_screen_recorded_takes_the_first",
            "[Containments][7][Wallpaper][org.kde.image][General]\nImage=/seven.png\n"
            "[Containments][3][Wallpaper][org.kde.image][General]\nImage=/three.png\n",
            "/three.png" },
        { "slideshow_plugin_is_not_a_picture",
            "[Containments][1]\nlastScreen=0\nwallpaperplugin=org.kde.slideshow\n"
            "[Containments][1][Wallpaper][org.kde.image][General]\nImage=/stale.png\n",
            std::nullopt },
        { "escaped_spaces", "[Containments][4][Wallpaper][org.kde.image][General]\nImage=/my\\sfolder/x\\x41.png\n",
            "/my folder/xA.png" },
        { "panel_applet_keys_ignored", "[Containments][5][Applets][6][Configuration][General]\nImage=/not-this.png\n",
            std::nullopt },
        { "no_image_key", "[Containments][1]\nlastScreen=0\n", std::nullopt },
        { "garbage", "\x01\x02[[[\n=\n[Containments][x][Wallpaper][org.kde.image][General]\nImage=/x.png",
            std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::kdeImage(row.text), row.image);
    }
}

TEST(DesktopPicture, XfceChannel)
{
    // The workspace0 last-image must win although workspace1 comes first. The commented-out
    // property must be skipped, and entity references in the value must be decoded.
    const char* channel = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- <property name="last-image" type="string" value="/commented.png"/> -->
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitorVirtual-1" type="empty">
        <property name="workspace1" type="empty">
          <property name="last-image" type="string" value="/second-workspace.png"/>
        </property>
        <property name="workspace0" type="empty">
          <property name="color-style" type="int" value="0"/>
          <property name="last-image" type="string" value="/usr/share/backgrounds/Tom &amp; Jerry&#x27;s.png"/>
        </property>
      </property>
    </property>
  </property>
</channel>
)";
    EXPECT_EQ(DesktopPicture::xfceImage(channel), "/usr/share/backgrounds/Tom & Jerry's.png");

    const char* older = R"(<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty"><property name="screen0" type="empty">
    <property name="monitor0" type="empty"><property name="image-path" type="string" value="/old.jpg"/></property>
  </property></property></channel>)";
    // Older channels store the picture under image-path.
    EXPECT_EQ(DesktopPicture::xfceImage(older), "/old.jpg");
    // A channel without properties, or a value cut off before its closing quote, gives nullopt.
    EXPECT_EQ(DesktopPicture::xfceImage("<channel name=\"xfce4-desktop\"/>"), std::nullopt);
    EXPECT_EQ(DesktopPicture::xfceImage("<property name=\"last-image\" value=\"/x"), std::nullopt);

    struct Row {
        const char* name;
        std::vector<std::string> properties;
        std::optional<std::string> chosen;
    };
    // xfceProperty chooses among the property names xfconf-query lists. It takes workspace0's
    // last-image before other workspaces, then a last-image on any screen or monitor, then
    // image-path. A list of only other properties gives nullopt.
    const std::vector<Row> rows = {
        { "first_workspace_of_first_screen",
            { "/backdrop/screen0/monitorHDMI-1/workspace1/last-image",
                "/backdrop/screen0/monitorHDMI-1/workspace0/last-image",
                "/backdrop/screen0/monitorHDMI-1/workspace0/image-style" },
            "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" },
        { "any_last_image", { "/backdrop/screen1/monitorDP-2/workspace3/last-image" },
            "/backdrop/screen1/monitorDP-2/workspace3/last-image" },
        { "older_image_path", { "/backdrop/screen0/monitor0/image-path", "/desktop-icons/style" },
            "/backdrop/screen0/monitor0/image-path" },
        { "only_other_properties", { "/desktop-icons/file-icons/show-home", "/last/window-width" }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::xfceProperty(row.properties), row.chosen);
    }
}

// fehImage reads the .fehbg script as text. It looks for a feh command, named plainly or by full
// path, on a line that is not commented out. It skips the options, including the value that
// follows --image-bg, and returns the first picture argument. Shell quoting is undone, as in the
// '\'' sequence that puts a quote inside a name. Another program, a missing picture argument or an
// unclosed quote gives nullopt.
TEST(DesktopPicture, FehCommandLineIsReadNotRun)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::string> image;
    };
    const std::vector<Row> rows = {
        { "fill", "#!/bin/sh\nfeh --no-fehbg --bg-fill '/home/u/Pictures/wall.jpg' \n", "/home/u/Pictures/wall.jpg" },
        { "quote_inside_name", "#!/bin/sh\nfeh --bg-scale '/home/u/Bob'\\''s.png'\n", "/home/u/Bob's.png" },
        { "background_colour_option", "feh --no-fehbg --bg-center --image-bg 'black' '/a.png' '/b.png'\n", "/a.png" },
        { "full_program_path", "/usr/bin/feh --bg-max \"/x y.png\"\n", "/x y.png" },
        { "commented_out", "#feh --bg-fill '/old.png'\n", std::nullopt },
        { "another_program", "rm -rf '/x'\nnitrogen --restore\n", std::nullopt },
        { "no_picture", "feh --no-fehbg --bg-fill\n", std::nullopt },
        { "unbalanced_quote", "feh --bg-fill '/a.png\n", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopPicture::fehImage(row.text), row.image);
    }
}

// Seeded random edits of real-looking configuration text through every parser: whatever the
// files hold, reading them never crashes, throws or hangs.
TEST(DesktopPicture, DamagedConfigurationIsReadSafely)
{
    // One seed per parser, each holding the escapes, entities and quoting those parsers decode, so
    // random edits land near the hard parts.
    const std::vector<std::string> seeds = {
        "[Containments][1]\nlastScreen=0\nwallpaperplugin=org.kde.image\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///home/u/My%20Pictures/a\\sb.png\n",
        "<channel name=\"xfce4-desktop\"><property name=\"backdrop\" type=\"empty\"><property name=\"screen0\" "
        "type=\"empty\"><property name=\"last-image\" type=\"string\" value=\"/a&amp;b&#233;.png\"/>"
        "</property></property></channel>",
        "#!/bin/sh\nfeh --no-fehbg --bg-fill '/home/u/Bob'\\''s.png' \"/x y.png\"\n",
        "'file:///usr/share/backgrounds/caf\\u00e9.jpg'",
        "<background><static><file><size width=\"10\" height=\"20\">/a.png</size></file></static></background>",
    };
    // Fragments that open or close syntax or start escapes without finishing them. They include a
    // character reference beyond the Unicode range, a containment number too large for 64 bits, a
    // NUL byte and bytes that are not valid UTF-8.
    const std::vector<std::string> fragments = {
        "[",
        "]",
        "=",
        "\\",
        "\\x",
        "\\u12",
        "'",
        "\"",
        "<property",
        "/>",
        ">",
        "</property>",
        "&#x110000;",
        "&#;",
        "&",
        "%",
        "%0",
        "file://",
        "Image=",
        "[Containments][99999999999999999999]",
        "\n",
        "<size width=\"9",
        std::string(1, '\0'),
        "\xff\xfe",
    };
    // A fixed seed makes every run apply the same edits, so a failing round can be replayed from
    // its number.
    std::mt19937 random(4242);
    // Returns a value in 0..bound-1. Bound 0 returns 0 directly, because bound - 1 would wrap
    // around for an unsigned zero.
    const auto pick = [&](std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[pick(seeds.size())];
        // One to four edits per round.
        for (int edit = 0, edits = 1 + static_cast<int>(pick(4)); edit < edits; ++edit) {
            // at may equal the size, so an insertion can land at the end; that is still a valid
            // position for both insert and erase.
            const std::size_t at = pick(text.size() + 1);
            switch (pick(4)) {
            case 0:
                text.insert(at, fragments[pick(fragments.size())]);
                break;
            case 1:
                // Removes up to seven characters; erase stops at the end of the text.
                text.erase(at, pick(8));
                break;
            case 2:
                // Overwrites one byte with any of the 256 values; the check skips text that
                // earlier edits emptied.
                if (!text.empty())
                    text[pick(text.size())] = static_cast<char>(pick(256));
                break;
            default:
                // Copies up to 15 characters from elsewhere in the text to the insertion point.
                // The substr start is at most the size, so substr cannot throw.
                text.insert(at, text.substr(pick(text.size() + 1), pick(16)));
                break;
            }
        }
        // Names the round, so a failure can be replayed with the fixed seed.
        SCOPED_TRACE(round);
        // What a parser finds goes on to be read as a location.
        const auto check = [](const std::optional<std::string>& found) {
            // Any location a parser finds is also passed through pathFromUri, since locate reads
            // parser results as locations.
            if (found)
                (void)DesktopPicture::pathFromUri(*found);
        };
        EXPECT_NO_THROW(check(DesktopPicture::kdeImage(text)));
        EXPECT_NO_THROW(check(DesktopPicture::xfceImage(text)));
        EXPECT_NO_THROW(check(DesktopPicture::fehImage(text)));
        EXPECT_NO_THROW(check(DesktopPicture::gvariantString(text)));
        EXPECT_NO_THROW(check(DesktopPicture::gnomeSlideshowImage(text)));
    }
}

// Each test gets its own temporary folder, which holds the home and config folders the Environment
// points at, along with the picture files.
class DesktopPictureFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    DesktopPicture::Environment environment() const
    {
        // The desktop name is left empty; each test sets currentDesktop itself.
        return { (dir / "home").string(), (dir / "config").string(), "" };
    }
    // Creates parent folders, writes non-empty default bytes because usable refuses empty files,
    // and returns the full path.
    std::string picture(const std::string& name, const std::string& bytes = "picture bytes")
    {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        test::writeFile(path, bytes);
        return path.string();
    }
    void writeConfig(const std::string& relative, const std::string& text)
    {
        const fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        test::writeFile(path, text);
    }
};

// usable accepts an absolute path to a regular, non-empty file, including one reached through a
// symbolic link, whose own path is kept. An empty file, a missing one, a folder, a device and a
// relative path all give nullopt.
TEST_F(DesktopPictureFiles, OnlyRegularFilesOfSaneSizeAreUsed)
{
    const std::string good = picture("good.png");
    const std::string empty = picture("empty.png", "");
    fs::create_directories(dir / "folder");
    fs::create_symlink(good, dir / "link.png");
    EXPECT_EQ(DesktopPicture::usable(good), good);
    EXPECT_EQ(DesktopPicture::usable((dir / "link.png").string()), (dir / "link.png").string());
    EXPECT_EQ(DesktopPicture::usable(empty), std::nullopt);
    EXPECT_EQ(DesktopPicture::usable((dir / "missing.png").string()), std::nullopt);
    EXPECT_EQ(DesktopPicture::usable((dir / "folder").string()), std::nullopt);
    EXPECT_EQ(DesktopPicture::usable("/dev/zero"), std::nullopt);
    EXPECT_EQ(DesktopPicture::usable("relative.png"), std::nullopt);

    // A picture package: its largest image.
    picture("Next/contents/images/1920x1080.png");
    // Every file here holds the same bytes, so only their names tell the images apart.
    const std::string largest = picture("Next/contents/images/3840x2160.png");
    picture("Next/contents/images/800x600.jpg");
    picture("Next/contents/images/notes.txt");
    picture("Next/metadata.json");
    // A folder laid out as a picture package resolves to the largest image under contents/images;
    // the text and metadata files beside it are not chosen.
    EXPECT_EQ(DesktopPicture::usable((dir / "Next").string()), largest);
}

// Each block builds a fresh runner and environment and checks that locate takes the route its
// desktop needs.
TEST_F(DesktopPictureFiles, EachDesktopIsAskedItsOwnWay)
{
    const std::string sea = picture("Pictures/sea view.jpg");
    const std::string night = picture("Pictures/night.jpg");
    const std::string forest = picture("Pictures/forest.png");
    const std::string hill = picture("Pictures/hill.png");

    {
        SCOPED_TRACE("gnome_dark");
        ScriptedRunner runner;
        // Answers keep the quoted form with a trailing newline, as gsettings prints it, so they go
        // through gvariantString.
        runner.answers["gsettings get org.gnome.desktop.background picture-uri"] = "'file://" + sea + "'\n";
        runner.answers["gsettings get org.gnome.desktop.background picture-uri-dark"] = "'file://" + night + "'\n";
        // prefer-dark makes locate use the picture-uri-dark value.
        runner.answers["gsettings get org.gnome.desktop.interface color-scheme"] = "'prefer-dark'\n";
        auto env = environment();
        env.currentDesktop = "ubuntu:GNOME";
        EXPECT_EQ(DesktopPicture::locate(env, runner), night);
    }
    {
        SCOPED_TRACE("gnome_slideshow");
        writeConfig("backgrounds/timed.xml",
            "<background><static><duration>9</duration><file>" + forest + "</file></static></background>");
        ScriptedRunner runner;
        // picture-uri names an XML file, which locate reads and follows to the static picture
        // inside it.
        runner.answers["gsettings get org.gnome.desktop.background picture-uri"]
            = "'file://" + (dir / "backgrounds/timed.xml").string() + "'\n";
        auto env = environment();
        env.currentDesktop = "GNOME";
        EXPECT_EQ(DesktopPicture::locate(env, runner), forest);
    }
    {
        SCOPED_TRACE("kde");
        writeConfig("config/plasma-org.kde.plasma.desktop-appletsrc",
            "[Containments][1]\nlastScreen=0\n[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://"
                + forest + "\n");
        ScriptedRunner runner;
        auto env = environment();
        env.currentDesktop = "KDE";
        EXPECT_EQ(DesktopPicture::locate(env, runner), forest);
        // The Plasma picture comes from the config file alone, without running any command.
        EXPECT_TRUE(runner.asked.empty());
    }
    {
        SCOPED_TRACE("xfce_through_xfconf");
        ScriptedRunner runner;
        // xfconf-query first lists the channel's properties; locate then asks for the chosen
        // last-image and uses the printed path.
        runner.answers["xfconf-query -c xfce4-desktop -l"]
            = "/backdrop/screen0/monitorVirtual-1/workspace0/color-style\n"
              "/backdrop/screen0/monitorVirtual-1/workspace0/last-image\n";
        runner.answers["xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorVirtual-1/workspace0/last-image"]
            = hill + "\n";
        auto env = environment();
        env.currentDesktop = "XFCE";
        EXPECT_EQ(DesktopPicture::locate(env, runner), hill);
    }
    {
        SCOPED_TRACE("xfce_file_when_xfconf_does_not_answer");
        writeConfig("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml",
            "<channel name=\"xfce4-desktop\"><property name=\"backdrop\" type=\"empty\">"
            "<property name=\"screen0\" type=\"empty\"><property name=\"monitor0\" type=\"empty\">"
            "<property name=\"workspace0\" type=\"empty\"><property name=\"last-image\" type=\"string\" value=\""
                + sea + "\"/></property></property></property></property></channel>");
        // No xfconf answers are scripted, so locate falls back to the channel XML under the config
        // folder.
        ScriptedRunner runner;
        auto env = environment();
        env.currentDesktop = "XFCE";
        EXPECT_EQ(DesktopPicture::locate(env, runner), sea);
    }
    {
        SCOPED_TRACE("window_manager_with_feh");
        writeConfig("home/.fehbg", "#!/bin/sh\nfeh --no-fehbg --bg-fill '" + hill + "' \n");
        ScriptedRunner runner;
        auto env = environment();
        // An unlisted desktop name tries feh first, reading .fehbg in the home folder.
        env.currentDesktop = "openbox";
        EXPECT_EQ(DesktopPicture::locate(env, runner), hill);
    }
}

// A picture that is named but absent, or nothing configured at all, gives nullopt. This holds for
// GNOME and for an empty desktop name, which tries every source.
TEST_F(DesktopPictureFiles, NoAnswerIsNoPicture)
{
    ScriptedRunner runner;
    // gsettings names a picture that isn't there; nothing else is configured.
    runner.answers["gsettings get org.gnome.desktop.background picture-uri"] = "'file:///nowhere/x.png'\n";
    auto env = environment();
    env.currentDesktop = "GNOME";
    EXPECT_EQ(DesktopPicture::locate(env, runner), std::nullopt);
    env.currentDesktop = "";
    EXPECT_EQ(DesktopPicture::locate(env, runner), std::nullopt);

    // A configuration file that is a folder, or too large, is not read.
    fs::create_directories(dir / "home" / ".fehbg");
    // One byte over kMaxConfigBytes, so the Plasma file is refused by size. Together with the
    // .fehbg folder above, both KDE and its feh fallback find nothing.
    writeConfig(
        "config/plasma-org.kde.plasma.desktop-appletsrc", std::string(DesktopPicture::kMaxConfigBytes + 1, '#'));
    env.currentDesktop = "KDE";
    EXPECT_EQ(DesktopPicture::locate(env, runner), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
