#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorv {

// Writes one line "Zorvik: <text>" to standard error, or to the sink a test installed. Control
// characters in the text are escaped, so outside text (a path, a name) can't forge a line of
// its own. Thread-safe; usable from every layer.
void logText(std::string_view text);

// Diverts log lines, whole with their "Zorvik: " prefix (tests); returns the previous sink. An
// empty sink restores standard error.
using TextLogSink = std::function<void(const std::string& line)>;
TextLogSink setTextLogSink(TextLogSink sink);

// The text with every control character (and DEL) written as \n, \t, \r or \xHH.
std::string escapedForLog(std::string_view text);

} // namespace zorv
