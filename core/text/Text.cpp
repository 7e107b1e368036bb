/*
 * Unicode text helpers built on ICU: grapheme counting and stepping, locale-independent case
 * mapping, white-space splitting and trimming, and date formatting. Grapheme work uses an ICU
 * character break iterator for the root locale, made anew on each call, so no iterator state is
 * shared between calls. The white-space helpers share one code-point walker and slice the original
 * UTF-8 by byte offsets rather than re-encoding it.
 */
#include "core/text/Text.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zorv::text {

std::size_t graphemeCount(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The UText reads the caller's bytes in place, so `utf8` must stay alive until it is closed
    // below.
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status) || !breaks) {
        utext_close(text);
        // When ICU can build neither the iterator nor the text, the byte count stands in; every
        // grapheme takes at least one byte, so it is never below the true count.
        return utf8.size();
    }
    breaks->setText(text, status);
    std::size_t count = 0;
    breaks->first();
    // Each boundary after the start closes one cluster: for "e", U+0301, "x" (4 bytes), next()
    // yields 3, then 4, then DONE, giving 2.
    while (breaks->next() != icu::BreakIterator::DONE)
        ++count;
    utext_close(text);
    return count;
}

namespace {

// Runs `step` on a character break iterator over `utf16`; `fallback` when ICU can't make one.
template <class Step> std::size_t withBreaks(std::u16string_view utf16, std::size_t fallback, Step step)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks)
        return fallback;
    // This is a read-only alias of the caller's code units, not a copy; it lives only for this
    // call, and `step` runs within it.
    const icu::UnicodeString text(false, utf16.data(), static_cast<int32_t>(utf16.size()));
    breaks->setText(text);
    const int32_t at = step(*breaks);
    return at == icu::BreakIterator::DONE ? fallback : static_cast<std::size_t>(at);
}

} // namespace

std::size_t previousGraphemeBoundary(std::u16string_view utf16, std::size_t offset)
{
    // Offsets past the end are clamped, so 99 in a 5-unit text steps back from 5.
    offset = std::min(offset, utf16.size());
    if (offset == 0)
        return 0;
    // Because offset > 0, index 0 is a boundary before it, so preceding() normally finds one; the
    // offset - 1 fallback moves one code unit when ICU fails.
    return withBreaks(
        utf16, offset - 1, [&](icu::BreakIterator& breaks) { return breaks.preceding(static_cast<int32_t>(offset)); });
}

std::size_t nextGraphemeBoundary(std::u16string_view utf16, std::size_t offset)
{
    // At or past the end there is nothing to step over, and the length is returned.
    if (offset >= utf16.size())
        return utf16.size();
    return withBreaks(
        utf16, offset + 1, [&](icu::BreakIterator& breaks) { return breaks.following(static_cast<int32_t>(offset)); });
}

std::string uppercased(std::string_view utf8)
{
    std::string out;
    // The root locale gives the same mapping on every machine, without language-specific rules
    // such as the Turkish dotted i.
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string lowercased(std::string_view utf8)
{
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

namespace {

// Walks the code points of `utf8`, calling `visit(start, end, isWhitespace)` for each.
template <class Visit> void forEachCodePoint(std::string_view utf8, Visit visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past the sequence, or past ill-formed bytes with c negative; such bytes
        // count as non-space and are kept.
        U8_NEXT(bytes, i, length, c);
        visit(static_cast<std::size_t>(start), static_cast<std::size_t>(i), c >= 0 && u_isUWhiteSpace(c));
    }
}

} // namespace

std::vector<std::string> splitOnWhitespace(std::string_view utf8)
{
    std::vector<std::string> pieces;
    std::string current;
    forEachCodePoint(utf8, [&](std::size_t start, std::size_t end, bool space) {
        if (space) {
            if (!current.empty())
                pieces.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next piece
            // is collected.
            current.clear();
        } else {
            // Pieces are byte slices of the input, so its encoding is kept unchanged.
            current.append(utf8.substr(start, end - start));
        }
    });
    if (!current.empty())
        pieces.push_back(std::move(current));
    return pieces;
}

std::string trimmedWhitespace(std::string_view utf8)
{
    std::size_t first = utf8.size();
    std::size_t last = 0;
    forEachCodePoint(utf8, [&](std::size_t start, std::size_t end, bool space) {
        if (!space) {
            first = std::min(first, start);
            last = end;
        }
    });
    // When there is no non-space code point, first stays at size and last at 0, so an empty or
    // all-space input gives an empty string.
    return first >= last ? std::string() : std::string(utf8.substr(first, last - first));
}

std::string formatDate(std::string_view pattern, Date date, const std::optional<std::string>& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString icuPattern
        = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    // en_US_POSIX fixes ASCII digits and English month and day names, whatever the user's locale.
    icu::SimpleDateFormat formatter(icuPattern, icu::Locale("en_US_POSIX"), status);
    // An invalid pattern yields an empty string.
    if (U_FAILURE(status))
        return {};
    if (timeZone)
        formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone)));
    // UDate counts milliseconds since the epoch; any finer part of `date` is truncated.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString result;
    formatter.format(static_cast<UDate>(millis), result);
    std::string out;
    result.toUTF8String(out);
    return out;
}

} // namespace zorv::text
