/*
 * Runs the install-desktop.sh script under bash with XDG_DATA_HOME pointed at a temporary folder,
 * then checks the desktop entry, icon and MIME package it writes there. `install` starts the
 * script for a given executable path and returns the exit code along with the text of the written
 * desktop file. `line` pulls one key's value out of that text. The tests cover the declared keys
 * and file types, the quoting of awkward executable paths in Exec, and refusing a path that holds
 * a line break.
 */
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

struct Installed {
    int exitCode;
    std::string desktop;
};

// The script gets the full system environment with only XDG_DATA_HOME replaced, so everything it
// installs lands under `data`. It waits up to test::kPatience for the script, then reads its exit
// code and the desktop file it should have written.
Installed install(const test::TempDir& data, const std::string& executable)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(data.path().string()));
    process.setProcessEnvironment(environment);
    process.start("bash", { ZORV_SOURCE_DIR "/scripts/install-desktop.sh", QString::fromStdString(executable) });
    process.waitForFinished(test::kPatience);
    return { process.exitCode(), test::readFile(data / "applications/zorvik.desktop") };
}

std::string line(const std::string& text, const std::string& key)
{
    // The leading newline keeps a key from matching inside a longer one: "\nName=" cannot match
    // "\nGenericName=". As a result, a key on the very first line of the text is never found, and
    // an empty string is returned.
    const auto start = text.find("\n" + key + "=");
    if (start == std::string::npos)
        return {};
    // This skips the newline and the '='. For example, with "\nIcon=zorvik\n" found at `start`,
    // the key size is 4, so `from` is start + 6, which lands on the 'z'.
    const auto from = start + key.size() + 2;
    // When the value ends the text, `find` returns npos and the count becomes huge; `substr` then
    // clamps it and takes the rest of the text.
    return text.substr(from, text.find('\n', from) - from);
}

TEST(DesktopFile, DeclaresZorvikItsIconAndFileTypes)
{
    test::TempDir data;
    const Installed result = install(data, "/opt/zorvik/bin/zorvik");
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(line(result.desktop, "Name"), "Zorvik");
    EXPECT_EQ(line(result.desktop, "Type"), "Application");
    EXPECT_EQ(line(result.desktop, "Icon"), "zorvik");
    EXPECT_EQ(line(result.desktop, "Exec"), "\"/opt/zorvik/bin/zorvik\" %F");
    const std::string types = line(result.desktop, "MimeType");
    // Each type is searched with its trailing ';', so a match must end where the list separator
    // does.
    for (const char* type : { "image/png;", "image/jpeg;", "image/heic;", "application/x-zorv;" }) {
        SCOPED_TRACE(type);
        EXPECT_NE(types.find(type), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/scalable/apps/zorvik.svg"));
    const std::string mime = test::readFile(data / "mime/packages/zorvik.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-zorv\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.zorv\"/>"), std::string::npos);
    // The globs2 file only exists once update-mime-database has run, so the check is made only
    // when that tool is on the PATH.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        // The type database picks the new type up, so file managers can match ".zorv" files.
        EXPECT_NE(test::readFile(data / "mime/globs2").find("application/x-zorv:*.zorv"), std::string::npos);
    }
}

TEST(DesktopFile, QuotesAwkwardExecutablePaths)
{
    struct Case {
        std::string name;
        std::string path;
        std::string exec;
    };
    const std::vector<Case> cases {
        { "space", "/opt/my apps/zorvik", R"("/opt/my apps/zorvik" %F)" },
        { "double_quote", R"(/opt/a"b/zorvik)", R"("/opt/a\\"b/zorvik" %F)" },
        { "dollar_and_backtick", "/opt/$x`y/zorvik", R"("/opt/\\$x\\`y/zorvik" %F)" },
        { "backslash", R"(/opt/a\b/zorvik)", R"("/opt/a\\\\b/zorvik" %F)" },
        { "percent", "/opt/100%/zorvik", R"("/opt/100%%/zorvik" %F)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so a desktop file left by an earlier case cannot satisfy
        // a later one.
        test::TempDir data;
        const Installed result = install(data, c.path);
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(line(result.desktop, "Exec"), c.exec);
    }
}

TEST(DesktopFile, RefusesAPathWithALineBreak)
{
    test::TempDir data;
    // The embedded newline would start a second Exec line. The script must fail and leave no
    // desktop file behind.
    const Installed result = install(data, "/opt/a\nExec=evil/zorvik");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(fs::exists(data / "applications/zorvik.desktop"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
