#pragma once

#include "core/util/Log.h"

#include <QString>

namespace zorv {

// Writes one line "Zorvik: <text>" to standard error (or to the sink a test installed); the
// application's form of the one log function. Thread-safe.
void logLine(const QString& text);

// The line a feature writes when its service wasn't handed in (a controller made without it):
// "Zorvik: <action> is not available yet".
void logNotAvailable(const QString& action);

} // namespace zorv
