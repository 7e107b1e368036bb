/*
 * Finds the picture the user's desktop currently shows. sourcesFor orders the desktop families
 * (GNOME, KDE, Xfce, feh) from the colon-separated current-desktop text, and locate tries them in
 * that order. For each family, lookup reads its settings, either through commands run by the
 * CommandRunner (gsettings, xfconf-query) or from config files read within kMaxConfigBytes. Small
 * hand-written parsers extract a URI or path, which pathFromUri turns into an absolute path.
 * usable accepts only an absolute path to a regular file of bounded size, or to a picture package
 * folder, and the first accepted result is returned.
 */
#include "core/background/DesktopPicture.h"

#include "core/text/Utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace zorv {

namespace fs = std::filesystem;

namespace {

// Bytes pass through unsigned char so that values above 127 do not reach std::tolower as negative
// numbers.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks. Text that is all blanks gives an empty view.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Splits on LF only, so a CR before it stays in the line until trim drops it. A trailing newline
// adds no final empty line, and empty text gives no lines. Worked: "a\n\nb" gives "a", "" and "b".
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// A code point as UTF-8; nothing for a surrogate or a value past U+10FFFF.
void appendUtf8(std::string& out, unsigned long code)
{
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(code), error);
    // On error nothing is appended, so the code point simply goes missing from the output.
    if (!error)
        out.append(bytes, static_cast<std::size_t>(length));
}

// A small configuration file, read only when it is a regular file of a sane size.
std::optional<std::string> readConfig(const fs::path& path)
{
    std::error_code error;
    // The error_code overloads keep filesystem failures from throwing: a missing or unreadable
    // file just gives nothing.
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const auto size = fs::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(DesktopPicture::kMaxConfigBytes))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // The size is checked again after reading, because the file can grow between file_size and the
    // read.
    if (content.size() > static_cast<std::size_t>(DesktopPicture::kMaxConfigBytes))
        return std::nullopt;
    return content;
}

// KConfig's escapes in values.
std::string kconfigValue(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the very end is kept as a plain character.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char next = raw[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        // \xHH becomes one byte; worked: "\x2f" gives "/". With fewer than two hex digits after
        // it, only the 'x' is kept and the backslash is dropped.
        case 'x':
            if (i + 2 < raw.size() && text::hexDigitValue(raw[i + 1]) >= 0 && text::hexDigitValue(raw[i + 2]) >= 0) {
                out += static_cast<char>(text::hexDigitValue(raw[i + 1]) * 16 + text::hexDigitValue(raw[i + 2]));
                i += 2;
            } else {
                out += next;
            }
            break;
        // Any other escaped character, including a backslash, stands for itself: "\\" gives one
        // backslash.
        default:
            out += next;
            break;
        }
    }
    return out;
}

// "[A][B][C]" to {A, B, C}.
std::vector<std::string> groupPath(std::string_view header)
{
    std::vector<std::string> parts;
    // Worked: "[Containments][1][Wallpaper]" gives {"Containments", "1", "Wallpaper"}. Parsing
    // stops at the first piece that does not start with '[' or has no closing ']'.
    while (!header.empty() && header.front() == '[') {
        const auto close = header.find(']');
        if (close == std::string_view::npos)
            break;
        parts.emplace_back(header.substr(1, close - 1));
        header.remove_prefix(close + 1);
    }
    return parts;
}

std::string xmlUnescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const auto semicolon = text.find(';', i);
        // An '&' with no later ';' is copied through together with the rest of the text.
        if (semicolon == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // Numeric references come as decimal "&#65;" or hex "&#x41;"; both give "A". "&#;" and
            // "&#x;" are marked invalid by the size check.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            unsigned long code = 0;
            bool valid = entity.size() > (hex ? 2u : 1u);
            for (const char c : entity.substr(hex ? 2 : 1)) {
                const int digit = hex ? text::hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                // The value is checked before each further digit, so it stays far below overflow.
                // A code past U+10FFFF ends invalid here, or appendUtf8 drops it.
                if (digit < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            }
            // An invalid numeric reference is dropped entirely, semicolon included.
            if (valid)
                appendUtf8(out, code);
        } else {
            // An unknown named entity is copied through unchanged, from '&' to ';'.
            out += text.substr(i, semicolon - i + 1);
        }
        // i lands on the semicolon, and the loop's ++i then moves past it.
        i = semicolon;
    }
    return out;
}

// The attributes of one start tag's text (after the element name).
std::map<std::string, std::string> xmlAttributes(std::string_view tag)
{
    std::map<std::string, std::string> attributes;
    std::size_t i = 0;
    // Reads name="value" or name='value' pairs in order. It stops at the first malformed pair and
    // keeps the pairs already read. A repeated name keeps its last value.
    while (i < tag.size()) {
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        const auto equals = tag.find('=', i);
        if (equals == std::string_view::npos)
            break;
        // The name is everything between the previous value and '=', trimmed, so stray text there
        // becomes part of the name.
        const std::string name(trim(tag.substr(i, equals - i)));
        i = equals + 1;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            break;
        const char quote = tag[i];
        const auto close = tag.find(quote, i + 1);
        if (close == std::string_view::npos)
            break;
        attributes[name] = xmlUnescape(tag.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return attributes;
}

// Every string property of an xfconf channel file as (full property path, value), in file order.
std::vector<std::pair<std::string, std::string>> xfceStrings(std::string_view xml)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<std::string> stack;
    std::size_t i = 0;
    // A light scan rather than a full XML parser. It tracks only property elements and keeps a
    // stack of open property names to build each full path.
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        if (xml.substr(i, 4) == "<!--") {
            const auto end = xml.find("-->", i);
            if (end == std::string_view::npos)
                break;
            i = end + 3;
            continue;
        }
        const auto end = xml.find('>', i);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        // A closing tag with nothing open is ignored rather than treated as an error.
        if (tag.starts_with("/property")) {
            if (!stack.empty())
                stack.pop_back();
            continue;
        }
        // Requires "property" followed by whitespace, so "properties" or a bare "<property>" is
        // skipped.
        if (!tag.starts_with("property") || tag.size() == 8 || !std::isspace(static_cast<unsigned char>(tag[8])))
            continue;
        const bool selfClosing = tag.ends_with('/');
        if (selfClosing)
            tag.remove_suffix(1);
        // substr(8) skips the word "property". A missing attribute reads as empty text, so a
        // nameless property adds an empty path segment.
        auto attributes = xmlAttributes(tag.substr(8));
        std::string path;
        for (const auto& name : stack)
            path += '/' + name;
        path += '/' + attributes["name"];
        // Worked: a string property named "last-image" inside an open property "backdrop" yields
        // ("/backdrop/last-image", its value). A string property without a value attribute is
        // skipped.
        if (attributes["type"] == "string" && attributes.count("value"))
            found.emplace_back(path, attributes["value"]);
        // Only non-self-closing properties push a segment, to be popped by their matching
        // </property>.
        if (!selfClosing)
            stack.push_back(attributes["name"]);
    }
    return found;
}

// Shell words of one line, as sh would split them: quotes and backslashes, no expansion.
std::vector<std::string> shellWords(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const auto close = line.find('\'', i + 1);
            // An unclosed quote makes the whole line yield no words, so fehImage skips that line.
            if (close == std::string_view::npos)
                return {}; // unbalanced: not a line we understand
            word += line.substr(i + 1, close - i - 1);
            i = close;
            inWord = true;
        } else if (c == '"') {
            std::size_t j = i + 1;
            // Inside double quotes a backslash escapes only ", \, $ and `: "a\$b" gives a$b, while
            // "a\nb" keeps its backslash.
            for (; j < line.size() && line[j] != '"'; ++j) {
                if (line[j] == '\\' && j + 1 < line.size()
                    && std::string_view("\"\\$`").find(line[j + 1]) != std::string_view::npos)
                    ++j;
                word += line[j];
            }
            if (j >= line.size())
                return {};
            i = j;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ';' || c == '&' || c == '|') {
            break; // the first command is the one feh wrote
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool isImageName(const fs::path& path)
{
    // Compared against the lowercased extension, so "IMG.JPG" counts as an image.
    static const std::vector<std::string> extensions
        = { ".png", ".jpg", ".jpeg", ".webp", ".svg", ".heic", ".heif", ".tif", ".tiff", ".bmp", ".avif", ".jxl" };
    const std::string ext = lower(path.extension().string());
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// A picture package's largest image, by the <width>x<height> in its file names.
std::optional<std::string> packageImage(const fs::path& folder)
{
    std::error_code error;
    const fs::path images = folder / "contents" / "images";
    if (!fs::is_directory(images, error))
        return std::nullopt;
    std::optional<fs::path> best;
    long long bestArea = -1;
    // The scan stops after 512 directory entries, or at the first iteration error, so a huge
    // folder cannot stall the lookup.
    int seen = 0;
    for (fs::directory_iterator it(images, error), end; !error && it != end && seen < 512;
         it.increment(error), ++seen) {
        const fs::path& path = it->path();
        if (!isImageName(path))
            continue;
        const std::string stem = path.stem().string();
        long long area = 0;
        // Worked: "1920x1080.jpg" gives area 2073600. A stem with no 'x', or with a part stoll
        // cannot read, gives 0, which still beats the starting -1.
        const auto x = stem.find('x');
        if (x != std::string::npos) {
            try {
                area = std::stoll(stem.substr(0, x)) * std::stoll(stem.substr(x + 1));
            } catch (...) {
                area = 0;
            }
        }
        // Equal areas go to the smaller path, so the choice does not depend on the order the
        // directory lists its entries.
        if (area > bestArea || (area == bestArea && best && path < *best)) {
            best = path;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    return best->string();
}

std::optional<std::string> gsettings(CommandRunner& runner, const std::string& schema, const std::string& key)
{
    // A failed command gives nothing. Otherwise the output is read as a quoted GVariant string
    // literal.
    const auto output = runner.run("gsettings", { "get", schema, key });
    if (!output)
        return std::nullopt;
    return DesktopPicture::gvariantString(*output);
}

} // namespace

std::vector<DesktopPicture::Source> DesktopPicture::sourcesFor(std::string_view currentDesktop)
{
    std::vector<Source> sources;
    // add drops repeats, so "GNOME:Unity" yields gnome only once.
    const auto add = [&](Source source) {
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    };
    std::string_view rest = currentDesktop;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string name = lower(trim(rest.substr(0, colon)));
        // Worked: "ubuntu:GNOME" yields the names "ubuntu" and "gnome", which both map to gnome.
        // Empty or unknown segments add nothing.
        rest = colon == std::string_view::npos ? std::string_view {} : rest.substr(colon + 1);
        if (name == "kde")
            add(Source::kde);
        else if (name == "xfce")
            add(Source::xfce);
        else if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback" || name == "unity"
            || name == "ubuntu" || name == "budgie" || name == "budgie-desktop" || name == "pantheon" || name == "pop")
            add(Source::gnome);
    }
    // When no desktop is recognised every source is tried, feh first; otherwise feh is tried last.
    // Worked: "KDE" gives kde, feh, and "" gives feh, kde, xfce, gnome.
    if (sources.empty()) {
        for (const Source source : { Source::feh, Source::kde, Source::xfce, Source::gnome })
            add(source);
    } else {
        add(Source::feh);
    }
    return sources;
}

std::optional<std::string> DesktopPicture::locate(const Environment& environment, CommandRunner& runner)
{
    for (const Source source : sourcesFor(environment.currentDesktop)) {
        // A source whose path fails usable() does not end the search; the next source is tried.
        if (const auto path = lookup(source, environment, runner))
            if (auto picture = usable(*path))
                return picture;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopPicture::lookup(Source source, const Environment& environment, CommandRunner& runner)
{
    // An empty configHome falls back to home/.config. If home is empty too, this becomes the
    // relative path ".config".
    const fs::path config
        = environment.configHome.empty() ? fs::path(environment.home) / ".config" : fs::path(environment.configHome);
    switch (source) {
    case Source::gnome: {
        const auto uri = gsettings(runner, "org.gnome.desktop.background", "picture-uri");
        if (!uri)
            return std::nullopt;
        const auto scheme = gsettings(runner, "org.gnome.desktop.interface", "color-scheme");
        // The dark picture is asked for only when the scheme is prefer-dark, which saves a command
        // run in every other case.
        const auto dark = scheme == "prefer-dark"
            ? gsettings(runner, "org.gnome.desktop.background", "picture-uri-dark")
            : std::nullopt;
        const auto chosen = gnomeChoice(scheme, uri, dark);
        auto path = chosen ? pathFromUri(*chosen) : std::nullopt;
        // A path ending in .xml (in any letter case) is read as a slideshow description rather
        // than as an image.
        if (path && lower(fs::path(*path).extension().string()) == ".xml") {
            // A timed slideshow: the picture it shows first.
            const auto text = readConfig(*path);
            path = text ? gnomeSlideshowImage(*text) : std::nullopt;
        }
        return path;
    }
    case Source::kde: {
        const auto text = readConfig(config / "plasma-org.kde.plasma.desktop-appletsrc");
        const auto image = text ? kdeImage(*text) : std::nullopt;
        return image ? pathFromUri(*image) : std::nullopt;
    }
    case Source::xfce: {
        // Live settings from xfconf-query come first. If the command fails, no suitable property
        // is listed, or reading the value fails, the channel XML file is read instead.
        if (const auto listed = runner.run("xfconf-query", { "-c", "xfce4-desktop", "-l" })) {
            std::vector<std::string> properties;
            for (const auto line : lines(*listed))
                if (!trim(line).empty())
                    properties.emplace_back(trim(line));
            if (const auto property = xfceProperty(properties))
                if (const auto value = runner.run("xfconf-query", { "-c", "xfce4-desktop", "-p", *property })) {
                    std::string_view text = *value;
                    if (text.ends_with('\n'))
                        text.remove_suffix(1);
                    return pathFromUri(text);
                }
        }
        const auto text = readConfig(config / "xfce4" / "xfconf" / "xfce-perchannel-xml" / "xfce4-desktop.xml");
        const auto image = text ? xfceImage(*text) : std::nullopt;
        return image ? pathFromUri(*image) : std::nullopt;
    }
    case Source::feh: {
        // Without a home there is no .fehbg to locate, and a relative path is not tried.
        if (environment.home.empty())
            return std::nullopt;
        const auto text = readConfig(fs::path(environment.home) / ".fehbg");
        const auto image = text ? fehImage(*text) : std::nullopt;
        return image ? pathFromUri(*image) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<std::string> DesktopPicture::gvariantString(std::string_view text)
{
    text = trim(text);
    // Needs at least the two quotes. Worked: "'/a.png'\n" trims to '/a.png' and gives /a.png.
    // Mismatched or missing quotes give nothing.
    if (text.size() < 2)
        return std::nullopt;
    const char quote = text.front();
    if ((quote != '\'' && quote != '"') || text.back() != quote)
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept as a plain character.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'u':
        case 'U': {
            const std::size_t digits = next == 'u' ? 4 : 8;
            unsigned long code = 0;
            bool valid = i + digits < text.size();
            for (std::size_t k = 1; valid && k <= digits; ++k) {
                const int digit = text::hexDigitValue(text[i + k]);
                if (digit < 0)
                    valid = false;
                else
                    code = code * 16 + static_cast<unsigned long>(digit);
            }
            // With too few digits or a non-hex digit, only the letter is kept and the backslash is
            // dropped.
            if (!valid) {
                out += next;
                break;
            }
            appendUtf8(out, code);
            i += digits;
            break;
        }
        default:
            out += next;
            break;
        }
    }
    return out;
}

std::optional<std::string> DesktopPicture::gnomeChoice(const std::optional<std::string>& colorScheme,
    const std::optional<std::string>& pictureUri, const std::optional<std::string>& pictureUriDark)
{
    // A blank dark URI falls back to the normal one, and a blank normal URI gives nothing.
    if (colorScheme == "prefer-dark" && pictureUriDark && !trim(*pictureUriDark).empty())
        return pictureUriDark;
    if (pictureUri && !trim(*pictureUri).empty())
        return pictureUri;
    return std::nullopt;
}

std::optional<std::string> DesktopPicture::gnomeSlideshowImage(std::string_view xml)
{
    // Finds the first <name>…</name> pair by plain text search. An opening tag with attributes is
    // not matched.
    const auto element = [](std::string_view text, std::string_view name) -> std::optional<std::string_view> {
        const std::string open = "<" + std::string(name) + ">";
        const std::string close = "</" + std::string(name) + ">";
        const auto start = text.find(open);
        if (start == std::string_view::npos)
            return std::nullopt;
        const auto end = text.find(close, start + open.size());
        if (end == std::string_view::npos)
            return std::nullopt;
        return text.substr(start + open.size(), end - start - open.size());
    };
    const auto shown = element(xml, "static");
    const auto file = shown ? element(*shown, "file") : std::nullopt;
    if (!file)
        return std::nullopt;
    // One file in several sizes: the largest.
    std::optional<std::string> best;
    long long bestArea = -1;
    // Each <size width=… height=…>path</size> is a candidate. Only a strictly larger area replaces
    // the choice, so the first of several equal sizes wins. A malformed size ends the scan but
    // keeps any earlier choice.
    for (std::size_t i = file->find("<size"); i != std::string_view::npos; i = file->find("<size", i + 1)) {
        const auto tagEnd = file->find('>', i);
        const auto close = file->find("</size>", i);
        if (tagEnd == std::string_view::npos || close == std::string_view::npos || close < tagEnd)
            break;
        // i + 5 skips "<size", leaving the attribute text.
        auto attributes = xmlAttributes(file->substr(i + 5, tagEnd - i - 5));
        long long area = 0;
        try {
            area = std::stoll(attributes["width"]) * std::stoll(attributes["height"]);
        } catch (...) {
            area = 0;
        }
        if (area > bestArea) {
            bestArea = area;
            best = xmlUnescape(trim(file->substr(tagEnd + 1, close - tagEnd - 1)));
        }
    }
    // With no size children, the file element's own text is the path. Text left empty gives
    // nothing.
    if (!best)
        best = xmlUnescape(trim(*file));
    if (best->empty())
        return std::nullopt;
    return best;
}

std::optional<std::string> DesktopPicture::kdeImage(std::string_view appletsrc)
{
    struct Containment {
        std::optional<std::string> image;
        std::optional<std::string> plugin; // wallpaperplugin
        std::optional<int> lastScreen;
    };
    std::map<long long, Containment> containments;
    std::vector<std::string> group;
    for (auto line : lines(appletsrc)) {
        line = trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Each group header replaces the current group path. Keys before any header fall to
            // the size check below and are ignored.
            group = groupPath(line);
            continue;
        }
        if (group.size() < 2 || group[0] != "Containments")
            continue;
        long long id = 0;
        try {
            std::size_t used = 0;
            // The containment id must be a whole integer: "[Containments][1a]" is skipped.
            id = std::stoll(group[1], &used);
            if (used != group[1].size())
                continue;
        } catch (...) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, equals));
        const std::string value = kconfigValue(trim(line.substr(equals + 1)));
        // Every key under a containment creates its entry, even when that containment has no
        // image.
        Containment& containment = containments[id];
        // Direct keys under [Containments][id] give the plugin and the screen. The image comes
        // only from Image= in [Containments][id][Wallpaper][org.kde.image][General], and an empty
        // Image is ignored.
        if (group.size() == 2) {
            if (key == "wallpaperplugin")
                containment.plugin = value;
            else if (key == "lastScreen")
                try {
                    // A lastScreen that stoi cannot read leaves the field unset.
                    containment.lastScreen = std::stoi(value);
                } catch (...) {
                }
        } else if (group.size() == 5 && group[2] == "Wallpaper" && group[3] == "org.kde.image" && group[4] == "General"
            && key == "Image" && !value.empty()) {
            containment.image = value;
        }
    }
    const Containment* chosen = nullptr;
    for (const auto& [id, containment] : containments) {
        // A containment whose plugin is set to anything other than org.kde.image is skipped
        // despite its Image key. One with no plugin key is still accepted.
        if (!containment.image || (containment.plugin && *containment.plugin != "org.kde.image"))
            continue;
        const bool first = containment.lastScreen == 0;
        // The map is ordered by id, so the lowest id is chosen unless a later one has lastScreen 0
        // and the current choice does not. Worked: ids 3 (lastScreen 1) and 7 (lastScreen 0) give
        // 7's image.
        if (!chosen || (first && chosen->lastScreen != 0))
            chosen = &containment;
    }
    if (!chosen)
        return std::nullopt;
    return chosen->image;
}

std::optional<std::string> DesktopPicture::xfceProperty(const std::vector<std::string>& properties)
{
    const auto leaf = [](const std::string& path) {
        const auto slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    const auto firstWhere = [&](auto&& accept) -> std::optional<std::string> {
        for (const auto& property : properties)
            if (property.starts_with("/backdrop/") && accept(property))
                return property;
        return std::nullopt;
    };
    // Preference in three tiers: a last-image under /backdrop/screen0/ for workspace0, then any
    // last-image, then any image-path. Only paths under /backdrop/ count, and within a tier the
    // first in list order wins.
    if (auto best = firstWhere([&](const std::string& p) {
            // Worked: "/backdrop/screen0/monitor0/workspace0/last-image" passes this first test,
            // and "/backdrop/screen1/monitor0/workspace0/last-image" only the second.
            return leaf(p) == "last-image" && p.starts_with("/backdrop/screen0/")
                && p.find("/workspace0/last-image") != std::string::npos;
        }))
        return best;
    if (auto any = firstWhere([&](const std::string& p) { return leaf(p) == "last-image"; }))
        return any;
    return firstWhere([&](const std::string& p) { return leaf(p) == "image-path"; });
}

std::optional<std::string> DesktopPicture::xfceImage(std::string_view channelXml)
{
    const auto strings = xfceStrings(channelXml);
    std::vector<std::string> properties;
    // Empty values are left out before choosing, so an empty last-image falls through to the next
    // candidate.
    for (const auto& entry : strings)
        if (!entry.second.empty())
            properties.push_back(entry.first);
    const auto property = xfceProperty(properties);
    if (!property)
        return std::nullopt;
    // When a path occurs more than once, the first value in file order is returned.
    for (const auto& [path, value] : strings)
        if (path == *property)
            return value;
    return std::nullopt;
}

std::optional<std::string> DesktopPicture::fehImage(std::string_view fehbg)
{
    for (const auto line : lines(fehbg)) {
        const auto words = shellWords(line);
        if (words.empty())
            continue;
        const std::string& program = words.front();
        // The program word must be "feh" or a path ending in "/feh". Other lines, such as a
        // shebang, are skipped.
        if (program != "feh" && !program.ends_with("/feh"))
            continue;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string& word = words[i];
            // These options take a value, which is skipped so it is not taken for the picture.
            // Worked: feh --no-fehbg --bg-fill '/p/a b.png' gives "/p/a b.png".
            if (word == "--image-bg" || word == "--geometry" || word == "-g") {
                ++i; // takes a value
                continue;
            }
            // Every other option is treated as taking no value, and the first non-option word is
            // returned.
            if (word.starts_with('-'))
                continue;
            return word;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DesktopPicture::pathFromUri(std::string_view uri)
{
    uri = trim(uri);
    // A plain absolute path is taken as it stands, without percent-decoding.
    if (uri.starts_with('/'))
        return std::string(uri);
    if (!lower(uri.substr(0, 7)).starts_with("file://"))
        return std::nullopt;
    std::string_view rest = uri.substr(7);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string host = lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest = rest.substr(slash);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && text::hexDigitValue(rest[i + 1]) >= 0
            && text::hexDigitValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(text::hexDigitValue(rest[i + 1]) * 16 + text::hexDigitValue(rest[i + 2]));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    // A decoded %00 would cut the path short where the system reads it, so such a URI is refused.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

namespace {

bool saneRegularFile(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    const auto size = fs::file_size(path, error);
    // Non-regular files, empty files and files over kMaxPictureBytes are all refused.
    return !error && size > 0 && size <= static_cast<std::uintmax_t>(DesktopPicture::kMaxPictureBytes);
}

} // namespace

std::optional<std::string> DesktopPicture::usable(const std::string& path)
{
    // Only absolute paths are accepted, so the result never depends on the current directory.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code error;
    // A folder is read as a picture package, and its largest image is checked in its place.
    if (fs::is_directory(path, error)) {
        const auto image = packageImage(path);
        if (image && saneRegularFile(*image))
            return image;
        return std::nullopt;
    }
    return saneRegularFile(path) ? std::optional<std::string>(path) : std::nullopt;
}

} // namespace zorv
