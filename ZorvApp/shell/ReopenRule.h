#pragma once

#include "core/json/Iso8601.h"

#include <QString>
#include <optional>

namespace zorv {

// What "open the newest item" opens: the newest recording only when it is strictly newer than
// the newest capture; a capture when there is one; else nothing (a beep).
struct ReopenRule {
    enum class Choice { recording, capture, nothing };

    // A missing date counts as the distant past.
    static Choice choose(std::optional<Date> newestCapture, bool hasRecording, std::optional<Date> recordingCreated);

    // The "created" date of a recording's "info.json"; nothing when it can't be read or decoded.
    static std::optional<Date> recordingCreated(const QString& infoFile);
};

} // namespace zorv
