#pragma once

#include "core/json/Iso8601.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Names saved files from the user's "filenameTemplate": text outside braces is copied, each
// {pattern} is a UTS #35 date pattern formatted in en_US_POSIX. "/", ":" and "\" become "-".
struct FilenameTemplate {
    static constexpr std::string_view defaultTemplate = "Screenshot {yyyy-MM-dd} at {HH.mm.ss}";

    // The name without folder or extension. `timeZone` is an IANA identifier; nothing means the
    // system's current zone. Any text is accepted: an unclosed "{" stays literal, braces don't
    // nest. The result may be empty or long; callers that make a path of it check it.
    static std::string render(std::string_view templateText, Date date, const std::optional<std::string>& timeZone);

    // "base.ext", else "base 2.ext", "base 3.ext" … asking `exists` once per candidate in that
    // order. Nothing when every candidate up to "base <maxCopyNumber>.ext" is taken, so that a
    // folder that reports every name as taken can't stall the caller forever.
    static constexpr std::uint32_t maxCopyNumber = 100'000;
    static std::optional<std::string> uniqueFilename(
        std::string_view base, std::string_view ext, const std::function<bool(const std::string&)>& exists);

    // One date pattern to text; an empty pattern gives empty text.
    static std::string format(std::string_view pattern, Date date, const std::optional<std::string>& timeZone);
    // Replaces every "/", ":" and "\" with "-"; nothing else changes.
    static std::string sanitize(std::string_view name);
};

} // namespace zorv
