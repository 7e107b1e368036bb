/*
 * Stores one recording's pointer samples, clicks, pointer images and image changes, converts each
 * part to and from JSON, and answers questions about a given time. position, shape and idleTime
 * first handle times before the first entry and after the last, then ask lastAtOrBefore for the
 * interval around t, which needs ascending times. withShapesKept rebuilds the image list and
 * renumbers the changes. encoded and decode handle the whole track as one JSON document bounded by
 * limits.
 */
#include "core/recording/CursorTrack.h"

#include "core/recording/RecordingJson.h"

#include <algorithm>

namespace zorv {

namespace {

// The last index i in [0, count - 2] whose time is <= t, for ascending times and at least two
// items. Out-of-order times (or a NaN t) give an arbitrary index, but always one inside the list.
template <class T> std::size_t lastAtOrBefore(const std::vector<T>& items, double t)
{
    // With fewer than two items there is no interval, so index 0 is returned.
    if (items.size() < 2)
        return 0;
    const auto end = items.end() - 1;
    // The search runs from the second item up to, but not including, the last, so the result minus
    // one lies in 0…count−2 and i+1 is always valid; times 0, 1, 2, 3 with t 1.5 stop at index 2,
    // giving 1.
    const auto it
        = std::upper_bound(items.begin() + 1, end, t, [](double value, const T& item) { return value < item.t; });
    return static_cast<std::size_t>(it - items.begin()) - 1;
}

} // namespace

json::OrderedJson CursorTrack::Sample::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["t"] = t;
    out["x"] = x;
    out["y"] = y;
    return out;
}

CursorTrack::Sample CursorTrack::Sample::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "sample");
    // Each key is required, and a missing one throws.
    return { r.required<double>("t"), r.required<double>("x"), r.required<double>("y") };
}

json::OrderedJson CursorTrack::Click::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["t"] = t;
    out["x"] = x;
    out["y"] = y;
    return out;
}

CursorTrack::Click CursorTrack::Click::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "click");
    return { r.required<double>("t"), r.required<double>("x"), r.required<double>("y") };
}

json::OrderedJson CursorTrack::Shape::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["width"] = width;
    out["height"] = height;
    out["hotspotX"] = hotspotX;
    out["hotspotY"] = hotspotY;
    return out;
}

CursorTrack::Shape CursorTrack::Shape::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "shape");
    return { r.required<double>("width"), r.required<double>("height"), r.required<double>("hotspotX"),
        r.required<double>("hotspotY") };
}

json::OrderedJson CursorTrack::ShapeChange::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["t"] = t;
    out["shape"] = shape;
    return out;
}

CursorTrack::ShapeChange CursorTrack::ShapeChange::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "shapeChange");
    return { r.required<double>("t"), r.required<std::int64_t>("shape") };
}

std::optional<CursorTrack::Position> CursorTrack::position(double t) const
{
    if (samples.empty())
        return std::nullopt;
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    // A single sample, or a time at or before the first, gives the first position.
    if (samples.size() == 1 || t <= first.t)
        return Position { first.x, first.y };
    if (t >= last.t)
        return Position { last.x, last.y };
    const std::size_t i = lastAtOrBefore(samples, t);
    const Sample& a = samples[i];
    const Sample& b = samples[i + 1];
    // Equal times give fraction 0 instead of a division by zero; with a at t 1, x 10 and b at t 2,
    // x 20, the time 1.25 gives x 12.5.
    const double fraction = a.t < b.t ? (t - a.t) / (b.t - a.t) : 0;
    return Position { a.x + (b.x - a.x) * fraction, a.y + (b.y - a.y) * fraction };
}

std::optional<std::int64_t> CursorTrack::shape(double t) const
{
    // Without changes but with images, the first image (index 0) holds throughout.
    if (shapeChanges.empty()) {
        if (shapes.empty())
            return std::nullopt;
        return 0;
    }
    // Before the first change, that change's image is used rather than none.
    if (t < shapeChanges.front().t)
        return shapeChanges.front().shape;
    if (shapeChanges.size() == 1 || t >= shapeChanges.back().t)
        return shapeChanges.back().shape;
    return shapeChanges[lastAtOrBefore(shapeChanges, t)].shape;
}

std::vector<CursorTrack::Click> CursorTrack::clicksNear(double t, double within) const
{
    std::vector<Click> out;
    for (const Click& click : clicks) {
        // The window is half-open and looks only backwards: at t 3 with within 0.5, a click at 2.6
        // counts, while clicks at 2.5 and 3.1 do not.
        if (click.t <= t && t - click.t < within)
            out.push_back(click);
    }
    return out;
}

double CursorTrack::idleTime(double t) const
{
    if (samples.empty() || t < samples.front().t)
        return 0;
    // Past the last sample the pointer counts as idle since that sample.
    if (samples.size() == 1 || t >= samples.back().t)
        return t - samples.back().t;
    const std::size_t i = lastAtOrBefore(samples, t);
    const Sample& a = samples[i];
    const Sample& b = samples[i + 1];
    // Idle only when both ends of the interval share a place, timed from the interval's start.
    return a.x == b.x && a.y == b.y ? t - a.t : 0;
}

CursorTrack CursorTrack::withShapesKept(const std::vector<bool>& kept) const
{
    CursorTrack out = *this;
    out.shapes.clear();
    out.shapeChanges.clear();
    // −1 marks a dropped image; kept images get consecutive new indices in their old order, so
    // kept {true, false, true} maps 0→0 and 2→1.
    std::vector<std::int64_t> newIndex(shapes.size(), -1);
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (i < kept.size() && kept[i]) {
            newIndex[i] = static_cast<std::int64_t>(out.shapes.size());
            out.shapes.push_back(shapes[i]);
        }
    for (const ShapeChange& change : shapeChanges) {
        // Changes naming an index outside the old list are left out.
        if (change.shape < 0 || static_cast<std::size_t>(change.shape) >= shapes.size())
            continue;
        const std::int64_t shape = newIndex[static_cast<std::size_t>(change.shape)];
        // Dropping a shape can leave two changes to the same one in a row: one is enough.
        if (shape < 0 || (!out.shapeChanges.empty() && out.shapeChanges.back().shape == shape))
            continue;
        out.shapeChanges.push_back({ change.t, shape });
    }
    return out;
}

json::OrderedJson CursorTrack::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["samples"] = recording_json::arrayOf(samples);
    out["clicks"] = recording_json::arrayOf(clicks);
    out["shapes"] = recording_json::arrayOf(shapes);
    out["shapeChanges"] = recording_json::arrayOf(shapeChanges);
    out["scale"] = scale;
    return out;
}

CursorTrack CursorTrack::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "CursorTrack");
    CursorTrack track;
    track.samples = recording_json::readArray<Sample>(r.require("samples"), "samples");
    track.clicks = recording_json::readArray<Click>(r.require("clicks"), "clicks");
    track.shapes = recording_json::readArray<Shape>(r.require("shapes"), "shapes");
    track.shapeChanges = recording_json::readArray<ShapeChange>(r.require("shapeChanges"), "shapeChanges");
    track.scale = r.required<double>("scale");
    return track;
}

std::optional<std::string> CursorTrack::encoded() const
{
    return recording_json::encode(toJson());
}

Expected<CursorTrack, std::string> CursorTrack::decode(std::string_view text)
{
    // Text beyond limits is refused before parsing.
    return json::decodeDocument<CursorTrack>(text, limits);
}

} // namespace zorv
