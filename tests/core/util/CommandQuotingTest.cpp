/*
 * Checks two encodings of a file path: shellWord, which makes one POSIX shell word, and
 * desktopExecArgument, which makes a quoted argument for a desktop entry's Exec value. It also
 * checks desktopString's plain escaping. A table pins the exact output for each path, and a second
 * test feeds shellWord's output to a real shell.
 */
#include "core/util/CommandQuoting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

struct Case {
    const char* name;
    std::string path;
    std::string shell;
    std::optional<std::string> exec;
};

TEST(CommandQuoting, QuotesPathsForTheShellAndForDesktopEntries)
{
    // The shell word is double-quoted unless the path holds $, backquote, backslash, double quote,
    // ! or a line break; it is then single-quoted, with each ' written as '\''. The Exec form
    // backslash-escapes double quote, $, backquote and backslash, doubles each %, then doubles
    // every backslash again. A line break has no Exec form.
    const Case cases[] = {
        { "plain", "/usr/bin/zorvik", "\"/usr/bin/zorvik\"", "\"/usr/bin/zorvik\"" },
        { "spaces", "/opt/My Apps/zorvik", "\"/opt/My Apps/zorvik\"", "\"/opt/My Apps/zorvik\"" },
        { "double_quote", "/a\"b/zorvik", "'/a\"b/zorvik'", "\"/a\\\\\"b/zorvik\"" },
        { "single_quote", "/it's/zorvik", "\"/it's/zorvik\"", "\"/it's/zorvik\"" },
        { "dollar_and_single_quote", "/$HOME's/z", "'/$HOME'\\''s/z'", "\"/\\\\$HOME's/z\"" },
        { "backquote", "/a`id`/z", "'/a`id`/z'", "\"/a\\\\`id\\\\`/z\"" },
        { "backslash", "/a\\b/z", "'/a\\b/z'", "\"/a\\\\\\\\b/z\"" },
        { "bang", "/a!b/z", "'/a!b/z'", "\"/a!b/z\"" },
        { "percent", "/100%/z", "\"/100%/z\"", "\"/100%%/z\"" },
        { "line_break", "/a\nb/z", "'/a\nb/z'", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandQuoting::shellWord(c.path), c.shell);
        EXPECT_EQ(CommandQuoting::desktopExecArgument(c.path), c.exec);
    }
    EXPECT_EQ(CommandQuoting::desktopString("/a\\b"), "/a\\\\b");
    // desktopString doubles backslashes but refuses a tab with nullopt.
    EXPECT_EQ(CommandQuoting::desktopString("/a\tb"), std::nullopt);
}

// The shell itself reads every quoted word back as the exact path.
TEST(CommandQuoting, ShellReadsTheWordBackUnchanged)
{
    for (const std::string path : { "/opt/My Apps/zorvik", "/a\"b'c/$HOME/`id`/\\n/!x/%d", "/it's/z" }) {
        SCOPED_TRACE(path);
        // printf %s prints its argument unchanged, so the output is exactly what the shell parsed
        // from the word.
        const std::string command = "printf %s " + CommandQuoting::shellWord(path);
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        // pclose returns a wait status, and WEXITSTATUS takes the exit code from it.
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
        EXPECT_EQ(out, path);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
