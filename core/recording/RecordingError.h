#pragma once

#include <optional>
#include <string>

namespace zorv {

// Why recording, mixing, GIF conversion or export failed, with the text the user sees.
//   writeFailed:   "Couldn't write the video" (": " and the cause when one is known)
//   noFrames:      "Nothing was recorded"
//   captureFailed: the capture's own reason, as it gave it (no display, no X11 session …)
//   cancelled:     "The export was cancelled" (the user stopped it; nothing to report)
struct RecordingError {
    enum class Kind { writeFailed, noFrames, captureFailed, cancelled };

    Kind kind = Kind::writeFailed;
    std::optional<std::string> cause;

    bool operator==(const RecordingError&) const = default;

    static RecordingError writeFailed(std::optional<std::string> cause = std::nullopt)
    {
        return { Kind::writeFailed, std::move(cause) };
    }
    static RecordingError noFrames() { return { Kind::noFrames, std::nullopt }; }
    static RecordingError captureFailed(std::string reason) { return { Kind::captureFailed, std::move(reason) }; }
    static RecordingError cancelled() { return { Kind::cancelled, std::nullopt }; }

    std::string description() const;
};

} // namespace zorv
