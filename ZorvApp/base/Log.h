#pragma once

#include <QString>
#include <functional>

namespace zorv {

// Writes one line "Zorvik: <text>" to standard error (or to the sink a test installed).
void logLine(const QString& text);

// The line every not-yet-built service writes: "Zorvik: <action> is not available yet".
void logNotAvailable(const QString& action);

// Diverts log lines (tests); returns the previous sink. An empty sink restores standard error.
using LogSink = std::function<void(const QString& line)>;
LogSink setLogSink(LogSink sink);

} // namespace zorv
