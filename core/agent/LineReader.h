#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Splits a byte stream into lines the way the agent host reads standard input: a line ends at a
// line feed, a carriage return just before it is dropped, and a last line without a line feed
// is still delivered at the end. Bytes that are not UTF-8 become U+FFFD, so a stray byte can't
// turn an otherwise readable request into a parse error.
class LineReader {
public:
    void append(std::string_view bytes);
    // The next complete line, or nothing until more input arrives.
    std::optional<std::string> next();
    // At end of input: the unterminated rest, or nothing when there is none.
    std::optional<std::string> finish();

    // Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
    static std::string repairUTF8(std::string_view bytes);

private:
    std::string buffer_;
    std::size_t start_ = 0;   // where the first pending line begins
    std::size_t scanned_ = 0; // bytes of buffer_ below this hold no line feed
};

} // namespace zorv
