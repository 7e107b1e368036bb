/*
 * Converts a zoom segment to and from JSON. Keys are written in a fixed order, with the focus
 * fields only when they are set; decoding throws json::DecodeError when the id text isn't a valid
 * UUID.
 */
#include "core/recording/ZoomSegment.h"

namespace zorv {

json::OrderedJson ZoomSegment::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["id"] = id.text();
    out["start"] = start;
    out["end"] = end;
    out["scale"] = scale;
    if (focusX)
        out["focusX"] = *focusX;
    if (focusY)
        out["focusY"] = *focusY;
    return out;
}

ZoomSegment ZoomSegment::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "ZoomSegment");
    // The id is read and checked first; the times and the scale are then required, and each focus
    // part is optional, so a missing part stays empty.
    const std::optional<Uuid> id = Uuid::parse(r.required<std::string>("id"));
    if (!id)
        throw json::DecodeError("Attempted to decode UUID from invalid UUID string.");
    ZoomSegment segment;
    segment.id = *id;
    segment.start = r.required<double>("start");
    segment.end = r.required<double>("end");
    segment.scale = r.required<double>("scale");
    segment.focusX = r.optional<double>("focusX");
    segment.focusY = r.optional<double>("focusY");
    return segment;
}

} // namespace zorv
