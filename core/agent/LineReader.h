#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Splits a byte stream into lines the way the agent host reads standard input: a line ends at a
// line feed, a carriage return just before it is dropped, and a last line without a line feed
// is still delivered at the end. Bytes that are not UTF-8 become U+FFFD, so a stray byte can't
// turn an otherwise readable request into a parse error. A line longer than kMaxLineBytes is
// never held: its bytes are dropped as they come and it is delivered as one overlong line.
class LineReader {
public:
    struct Line {
        std::string text; // empty for an overlong line
        bool overlong = false;
    };

    // Far beyond any real request, small enough that holding one costs nothing.
    static constexpr std::size_t kMaxLineBytes = 8 * 1024 * 1024;

    void append(std::string_view bytes);
    // The next complete line, or nothing until more input arrives.
    std::optional<Line> next();
    // At end of input, once next() has nothing more: the unterminated rest, or nothing.
    std::optional<Line> finish();

    // Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
    static std::string repairUTF8(std::string_view bytes);

private:
    void complete(std::string_view line);

    std::deque<Line> ready_;
    std::string partial_; // the line being received, when not overlong
    bool discarding_ = false; // the line being received is overlong
};

} // namespace zorv
