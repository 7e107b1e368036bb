#pragma once

#include "core/json/Json.h"
#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingStyle.h"
#include "core/recording/ZoomSegment.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

// What the user changed about one recording without touching its video ("edits.json"). Times
// are seconds of the source video. A default-constructed value is what a recording without
// usable edits starts from.
struct RecordingEdits {
    // The automatic zoom rule's timings, in seconds.
    static constexpr double zoomLead = 0.6;
    static constexpr double zoomHold = 1.4;
    static constexpr double zoomMergeGap = 2.5;
    static constexpr double zoomMinLength = 1.8;

    double trimStart = 0;
    std::optional<double> trimEnd; // absent: up to the end
    RecordingStyle style;
    std::vector<ZoomSegment> zooms;
    bool zoomsEdited = false; // set by the editor once the user changes the zooms by hand

    bool operator==(const RecordingEdits&) const = default;

    // The trim range made valid for a recording of `duration` seconds: 0 <= start <= end <=
    // duration (for a duration of at least 0). The stored fields stay as they are.
    std::pair<double, double> trimRange(double duration) const;

    // Replaces the zooms from the clicks (empty unless style.autoZoom) and clears zoomsEdited.
    // Callers that must keep hand-made zooms check zoomsEdited first.
    void regenerateZooms(const std::vector<CursorTrack::Click>& clicks, double duration);

    json::OrderedJson toJson() const;
    // Strict: "trimStart", "style", "zooms" and "zoomsEdited" required, "trimEnd" optional; the
    // style inside is read tolerantly. Throws json::DecodeError; there is no partial result.
    static RecordingEdits fromJson(const json::Json& value);

    // The "edits.json" text; nothing when a value can't be written as JSON.
    std::optional<std::string> encoded() const;
    static Expected<RecordingEdits, std::string> decode(std::string_view text);
};

} // namespace zorv
