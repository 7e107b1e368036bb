/*
 * Turns an X window's WM_CLASS class and instance names into the name a person knows the
 * application by. parseDesktopEntry pulls Name and StartupWMClass out of a desktop file's text.
 * forWindow searches a list of such entries, trying StartupWMClass before the file id and the
 * class before the instance, and falls back to titleCased.
 */
#include "core/capture/ApplicationName.h"

#include <algorithm>
#include <cctype>

namespace zorv::ApplicationName {

namespace {

bool sameText(std::string_view a, std::string_view b)
{
    // An empty a never matches, so entries without a StartupWMClass are never picked by an empty
    // class or instance. Case is folded byte by byte.
    return !a.empty() && a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // A trailing carriage return is dropped so CRLF files parse like LF ones.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view id, std::string_view text)
{
    DesktopEntry entry;
    entry.id = std::string(id);
    bool inGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is consumed whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Only the first group's keys count; later groups are actions.
            if (inGroup)
                break;
            // Groups before "[Desktop Entry]" are skipped rather than ending the parse; only a
            // header after it stops reading.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Localised keys such as "Name[fr]" don't equal "Name" and are ignored. A repeated key
        // keeps its last value.
        if (key == "Name")
            entry.name = std::string(value);
        else if (key == "StartupWMClass")
            entry.startupWMClass = std::string(value);
    }
    if (entry.name.empty())
        return std::nullopt;
    return entry;
}

std::string titleCased(std::string_view name)
{
    std::string out;
    bool wordStart = true;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == ' ') {
            // Runs of separators collapse into one space, and leading separators add none. For
            // example, "--foo__bar-" gives "Foo Bar". Letters after a word's first are kept as
            // they are.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            wordStart = true;
            continue;
        }
        out += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string forWindow(
    std::string_view className, std::string_view instanceName, const std::vector<DesktopEntry>& entries)
{
    // Both names are tried against every StartupWMClass before any id is compared.
    for (const std::string_view wanted : { className, instanceName })
        for (const DesktopEntry& entry : entries)
            if (sameText(entry.startupWMClass, wanted))
                return entry.name;
    for (const std::string_view wanted : { className, instanceName })
        for (const DesktopEntry& entry : entries)
            if (sameText(entry.id, wanted))
                return entry.name;
    return titleCased(className.empty() ? instanceName : className);
}

} // namespace zorv::ApplicationName
