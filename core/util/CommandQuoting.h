#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Turning a file path into one argument of a command line that someone else parses.
namespace CommandQuoting {

// One word for a POSIX shell: "path" in double quotes when nothing inside them is special to
// a shell (also not "!", which an interactive shell expands there); otherwise the path in
// single quotes with each ' written as '\''.
std::string shellWord(std::string_view path);

// One argument of a desktop entry's Exec key, as it is written into the file: the path in
// double quotes with ", `, $ and \ escaped, then every \ doubled for the file's string
// escaping and every % doubled, as Exec reserves it for field codes. Nothing when the path
// holds a control character (a line break would end the key).
std::optional<std::string> desktopExecArgument(std::string_view path);

// A desktop entry string value: \ doubled; nothing when it holds a control character.
std::optional<std::string> desktopString(std::string_view text);

} // namespace CommandQuoting
} // namespace zorv
