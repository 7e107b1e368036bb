/*
 * Keeps the trim range, style and zoom segments, regenerates zooms from clicks and converts to and
 * from JSON. The encoded and decode pair wraps toJson and fromJson through recording_json's text
 * helpers.
 */
#include "core/recording/RecordingEdits.h"

#include "core/recording/AutoZoom.h"
#include "core/recording/RecordingJson.h"

#include <algorithm>

namespace zorv {

std::pair<double, double> RecordingEdits::trimRange(double duration) const
{
    const double s = trimStart >= 0 ? trimStart : 0; // NaN counts as 0 too
    // Trimming happens in steps: start is capped at the duration, end is raised to at least start
    // and then capped. Trim 5…3 of a 10 s video gives 5…5, 2…20 gives 2…10, and 12…absent gives
    // 10…10.
    const double start = std::min(s, duration);
    double e = trimEnd.value_or(duration);
    e = std::max(start, e);
    const double end = std::min(e, duration);
    return { start, end };
}

void RecordingEdits::regenerateZooms(const std::vector<CursorTrack::Click>& clicks, double duration)
{
    // The segments depend on style.zoomDepth and the class's timing constants, so changing either
    // changes every regenerated set.
    if (style.autoZoom)
        zooms = AutoZoom::segments(clicks, duration, style.zoomDepth, zoomLead, zoomHold, zoomMergeGap, zoomMinLength);
    else
        zooms.clear();
    // This runs even when autoZoom is off, since an empty set is also machine-made.
    zoomsEdited = false;
}

json::OrderedJson RecordingEdits::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["trimStart"] = trimStart;
    // An absent trimEnd is left out, so fromJson reads it back as nothing rather than a number.
    if (trimEnd)
        out["trimEnd"] = *trimEnd;
    out["style"] = style.toJson();
    out["zooms"] = recording_json::arrayOf(zooms);
    out["zoomsEdited"] = zoomsEdited;
    return out;
}

RecordingEdits RecordingEdits::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "RecordingEdits");
    RecordingEdits edits;
    edits.trimStart = r.required<double>("trimStart");
    edits.trimEnd = r.optional<double>("trimEnd");
    // A missing "style" key throws, but the style object is read by RecordingStyle::fromJson.
    edits.style = RecordingStyle::fromJson(r.require("style"));
    edits.zooms = recording_json::readArray<ZoomSegment>(r.require("zooms"), "zooms");
    edits.zoomsEdited = r.required<bool>("zoomsEdited");
    return edits;
}

std::optional<std::string> RecordingEdits::encoded() const
{
    return recording_json::encode(toJson());
}

Expected<RecordingEdits, std::string> RecordingEdits::decode(std::string_view text)
{
    return recording_json::decode<RecordingEdits>(text);
}

} // namespace zorv
