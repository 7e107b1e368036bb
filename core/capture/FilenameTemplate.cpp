/*
 * Renders a filename template and finds a free file name. The template is first split into
 * user-perceived characters. A "{" or "}" counts only when it is a one-byte character on its own,
 * so a brace joined to a combining mark stays literal. Text between a brace pair is formatted as a
 * date pattern, everything else is copied, and the joined result is sanitized. `uniqueFilename`
 * separately tries numbered candidates through the caller's `exists` callback.
 */
#include "core/capture/FilenameTemplate.h"

#include "core/text/Text.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <vector>

namespace zorv {

namespace {

// Byte offsets where user-perceived characters begin, plus the end. A brace followed by a
// combining mark is one character that is not a brace, so the template is scanned by these.
std::vector<std::size_t> graphemeStarts(std::string_view utf8)
{
    std::vector<std::size_t> starts;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale gives language-neutral boundaries for user-perceived characters.
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // ICU calls do nothing once `status` holds a failure, so one check after setText covers the
    // iterator, the text and the setup.
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(text, status);
        if (U_SUCCESS(status)) {
            for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next())
                starts.push_back(static_cast<std::size_t>(at));
        }
    }
    utext_close(text);
    // If ICU failed, or its boundaries don't end at the text's end, every byte becomes its own
    // character. For example, "a{b}" gives the starts 0 to 4.
    if (starts.empty() || starts.back() != utf8.size()) {
        // Without ICU's answer every byte counts on its own; braces are still found.
        starts.clear();
        for (std::size_t i = 0; i <= utf8.size(); ++i)
            starts.push_back(i);
    }
    return starts;
}

} // namespace

std::string FilenameTemplate::render(
    std::string_view templateText, Date date, const std::optional<std::string>& timeZone)
{
    const std::vector<std::size_t> starts = graphemeStarts(templateText);
    // Character i is the given ASCII brace only if it spans exactly one byte.
    const auto isChar
        = [&](std::size_t i, char c) { return starts[i + 1] - starts[i] == 1 && templateText[starts[i]] == c; };
    // `starts` always ends with the text's length, so an empty template has zero characters and
    // the loop never runs.
    const std::size_t count = starts.size() - 1;

    std::string result;
    std::size_t i = 0; // character index of the remaining text
    while (i < count) {
        std::size_t open = i;
        while (open < count && !isChar(open, '{'))
            ++open;
        // Copies the literal text up to the brace, or up to the end when there is none.
        result.append(templateText.substr(starts[i], starts[open] - starts[i]));
        if (open == count)
            break;
        // The search for "}" begins after the "{", and braces don't nest. So "{a{b}" formats the
        // pattern "a{b", and "{}" gives an empty pattern.
        std::size_t close = open + 1;
        while (close < count && !isChar(close, '}'))
            ++close;
        // With no closing brace, the rest of the text from the "{" is copied unchanged; for
        // example, "a{b" renders as "a{b".
        if (close == count) {
            result.append(templateText.substr(starts[open]));
            break;
        }
        const std::size_t patternBegin = starts[open + 1];
        result += format(templateText.substr(patternBegin, starts[close] - patternBegin), date, timeZone);
        i = close + 1;
    }
    // Sanitizing comes after formatting, so a "/" produced by a date pattern is replaced as well
    // as one in the literal text.
    return sanitize(result);
}

std::string FilenameTemplate::format(std::string_view pattern, Date date, const std::optional<std::string>& timeZone)
{
    // An empty pattern never reaches the date formatter.
    if (pattern.empty())
        return {};
    return text::formatDate(pattern, date, timeZone);
}

std::string FilenameTemplate::sanitize(std::string_view name)
{
    // The three are ASCII, which never occurs inside a longer UTF-8 sequence.
    std::string out(name);
    for (char& c : out) {
        if (c == '/' || c == ':' || c == '\\')
            c = '-';
    }
    return out;
}

std::optional<std::string> FilenameTemplate::uniqueFilename(
    std::string_view base, std::string_view ext, const std::function<bool(const std::string&)>& exists)
{
    // Builds "base.ext" for an empty number, else "base N.ext"; for example, "Shot", "3" and "png"
    // give "Shot 3.png".
    const auto name = [&](std::string_view number) {
        std::string candidate(base);
        if (!number.empty())
            candidate.append(" ").append(number);
        candidate.append(".").append(ext);
        return candidate;
    };
    if (std::string candidate = name({}); !exists(candidate))
        return candidate;
    // Numbering starts at 2, so the unnumbered name stands for copy one.
    for (std::uint32_t n = 2; n <= maxCopyNumber; ++n) {
        if (std::string candidate = name(std::to_string(n)); !exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace zorv
