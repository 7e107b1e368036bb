/*
 * Quotes paths and strings for a POSIX shell or a desktop entry file. The two desktop forms refuse
 * any control byte, found by `hasControl`, and each function escapes one character at a time.
 */
#include "core/util/CommandQuoting.h"

namespace zorv::CommandQuoting {
namespace {

bool hasControl(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

} // namespace

std::string shellWord(std::string_view path)
{
    // Only characters that stay special inside double quotes force single quotes; ' is not one of
    // them, so it's gives "it's".
    if (path.find_first_of("\"$`\\!\n") == std::string_view::npos)
        return "\"" + std::string(path) + "\"";
    std::string word = "'";
    for (const char c : path) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::optional<std::string> desktopExecArgument(std::string_view path)
{
    if (hasControl(path))
        return std::nullopt;
    std::string argument = "\"";
    for (const char c : path) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            argument += "\\\\"; // the quoting backslash, doubled for the string value
            argument += c;
            break;
        case '\\':
            argument += "\\\\\\\\";
            break;
        case '%':
            argument += "%%";
            break;
        default:
            argument += c;
        }
    }
    return argument + "\"";
}

std::optional<std::string> desktopString(std::string_view text)
{
    if (hasControl(text))
        return std::nullopt;
    std::string value;
    for (const char c : text) {
        value += c;
        // Once control characters are refused, only the backslash needs escaping: a\b becomes
        // a\\b.
        if (c == '\\')
            value += '\\';
    }
    return value;
}

} // namespace zorv::CommandQuoting
