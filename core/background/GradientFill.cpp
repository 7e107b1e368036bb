/*
 * Builds, samples and serialises gradient fills. The builders turn colour lists into evenly spaced
 * stops, and every colour lookup goes through sortedStops(), so stored stops may be in any order
 * or out of range. A position becomes an offset along the linear axis or a distance from the
 * radial centre, and is then blended between stops; a mesh fill hands the position to its
 * GradientMesh. For a mesh fill without a mesh, color(Point) calls meshSeed(), and the local
 * linear fill there keeps the two from calling each other forever.
 */
#include "core/background/GradientFill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace zorv {

// Execution passes the switch only for a value outside the three enumerators, which is written as
// "linear".
std::string_view rawValue(GradientFill::Kind kind)
{
    switch (kind) {
    case GradientFill::Kind::linear:
        return "linear";
    case GradientFill::Kind::radial:
        return "radial";
    case GradientFill::Kind::mesh:
        return "mesh";
    }
    return "linear";
}

template <> std::optional<GradientFill::Kind> fromRaw<GradientFill::Kind>(std::string_view raw)
{
    for (GradientFill::Kind kind : kAllGradientKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

GradientFill GradientFill::linear(const std::vector<RGBA>& colors, double angle)
{
    return { Kind::linear, evenStops(colors), angle, { 0.5, 0.5 }, std::nullopt };
}

GradientFill GradientFill::radial(const std::vector<RGBA>& colors, Point center)
{
    return { Kind::radial, evenStops(colors), 45, center, std::nullopt };
}

// Colours are copied by point index. With cells 2 (a 3 x 3 grid of 9 points), 12 colours fill all
// 9 and drop 3, while 4 colours leave points 4 to 8 black. Moves run after the colours, so a moved
// point keeps its colour.
GradientFill GradientFill::meshFill(
    int cells, const std::vector<std::uint32_t>& colors, const std::vector<MeshMove>& moves)
{
    GradientMesh grid = GradientMesh::even(cells, [](Point) { return RGBA { 0, 0, 0, 1 }; });
    const std::size_t count = std::min(colors.size(), grid.colors.size());
    for (std::size_t k = 0; k < count; ++k)
        grid.colors[k] = RGBA::fromHex(colors[k]);
    for (const MeshMove& move : moves)
        grid.move(move.index, { move.x, move.y });
    // These are the top-left and bottom-right point colours. even() always makes at least 4
    // points, so front() and back() exist.
    std::vector<Stop> stops = evenStops({ grid.colors.front(), grid.colors.back() });
    return { Kind::mesh, std::move(stops), 45, { 0.5, 0.5 }, std::move(grid) };
}

// Three colours give locations 0, 0.5 and 1. An empty list gives no stops, because last is -1 and
// the loop never runs.
std::vector<GradientFill::Stop> GradientFill::evenStops(const std::vector<RGBA>& colors)
{
    std::vector<Stop> stops;
    stops.reserve(colors.size());
    if (colors.size() == 1) {
        stops.push_back({ colors.front(), 0 });
        return stops;
    }
    const double last = static_cast<double>(colors.size()) - 1;
    for (std::size_t i = 0; i < colors.size(); ++i)
        stops.push_back({ colors[i], static_cast<double>(i) / last });
    return stops;
}

std::vector<GradientFill::Stop> GradientFill::sortedStops() const
{
    std::vector<Stop> sorted = stops;
    for (Stop& stop : sorted) {
        // A NaN location counts as 0 so that the sort keeps a strict order.
        if (!(stop.location > 0))
            stop.location = 0;
        else if (stop.location > 1)
            stop.location = 1;
    }
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
    return sorted;
}

RGBA GradientFill::color(double offset) const
{
    const std::vector<Stop> s = sortedStops();
    if (s.empty())
        return { 0, 0, 0, 1 };
    if (offset <= s.front().location)
        return s.front().color;
    if (offset >= s.back().location)
        return s.back().color;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (offset <= s[i + 1].location) {
            const double span = s[i + 1].location - s[i].location;
            // Two stops at one location make a hard edge, and the offset takes the later stop's
            // colour.
            if (span <= 0)
                return s[i + 1].color;
            // With red at 0 and blue at 1, offset 0.25 gives f = 0.25, a quarter of the way to
            // blue in every channel.
            const double f = (offset - s[i].location) / span;
            const RGBA& a = s[i].color;
            const RGBA& b = s[i + 1].color;
            return { a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f };
        }
    }
    return s.back().color; // only an offset that is not a number gets here
}

RGBA GradientFill::color(Point position) const
{
    switch (kind) {
    case Kind::linear: {
        // The offset is the projection onto the start-to-end axis. At angle 0 the ends are (0,
        // 0.5) and (1, 0.5), so t = x. At 45 they are (0, 0) and (1, 1), so t = (x + y) / 2, and
        // both other corners get 0.5.
        const auto [start, end] = linearEndpoints({ 0, 0, 1, 1 });
        const double ex = end.x - start.x;
        const double ey = end.y - start.y;
        const double length2 = ex * ex + ey * ey;
        const double t = length2 > 0 ? ((position.x - start.x) * ex + (position.y - start.y) * ey) / length2 : 0;
        return color(t);
    }
    case Kind::radial: {
        const auto [centre, radius] = radialGeometry({ 0, 0, 1, 1 });
        // With centre (0.5, 0.5) the radius is about 0.707, so every corner gets t = 1.
        const double t = radius > 0 ? std::hypot(position.x - centre.x, position.y - centre.y) / radius : 0;
        return color(t);
    }
    case Kind::mesh:
        if (mesh)
            return mesh->color(position.x, position.y);
        return meshSeed(2).color(position.x, position.y);
    }
    return { 0, 0, 0, 1 };
}

std::pair<Point, Point> GradientFill::linearEndpoints(const Rect& rect) const
{
    const double theta = angle * std::numbers::pi / 180;
    const double dx = std::cos(theta);
    const double dy = std::sin(theta);
    // half is the largest corner projection onto the direction: 0.5 for angle 0 on a unit square,
    // about 0.707 for 45.
    const double half = (std::fabs(rect.width * dx) + std::fabs(rect.height * dy)) / 2;
    const Point c { rect.x + rect.width / 2, rect.y + rect.height / 2 };
    return { { c.x - half * dx, c.y - half * dy }, { c.x + half * dx, c.y + half * dy } };
}

std::pair<Point, double> GradientFill::radialGeometry(const Rect& rect) const
{
    // The centre is given as a fraction of the rectangle. On a 200 x 100 rectangle at the origin,
    // (0.5, 0.5) is (100, 50) and the radius is about 111.8.
    const Point c { rect.x + rect.width * center.x, rect.y + rect.height * center.y };
    const Point corners[]
        = { { rect.x, rect.y }, { rect.maxX(), rect.y }, { rect.x, rect.maxY() }, { rect.maxX(), rect.maxY() } };
    double radius = 0;
    for (const Point& corner : corners)
        radius = std::max(radius, std::hypot(corner.x - c.x, corner.y - c.y));
    return { c, radius };
}

GradientMesh GradientFill::meshSeed(int cells) const
{
    if (kind == Kind::mesh && mesh) {
        const GradientMesh& old = *mesh;
        return GradientMesh::even(cells, [&](Point p) { return old.color(p.x, p.y); });
    }
    if (kind == Kind::mesh) {
        // Sampling color(p) here would return through color(Point), whose mesh case calls
        // meshSeed() again without a mesh. A linear fill with the same stops and angle stops that
        // recursion.
        const GradientFill line { Kind::linear, stops, angle, center, std::nullopt };
        return GradientMesh::even(cells, [&](Point p) { return line.color(p); });
    }
    return GradientMesh::even(cells, [&](Point p) { return color(p); });
}

json::OrderedJson GradientFill::Stop::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["color"] = color.toJson();
    out["location"] = location;
    return out;
}

GradientFill::Stop GradientFill::Stop::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "Stop");
    return { RGBA::fromJson(reader.require("color")), reader.required<double>("location") };
}

json::OrderedJson GradientFill::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["kind"] = std::string(rawValue(kind));
    json::OrderedJson stopList = json::OrderedJson::array();
    for (const Stop& stop : stops)
        stopList.push_back(stop.toJson());
    out["stops"] = std::move(stopList);
    out["angle"] = angle;
    out["center"] = center.toJson();
    if (mesh)
        out["mesh"] = mesh->toJson();
    return out;
}

GradientFill GradientFill::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "GradientFill");
    GradientFill fill;
    const std::string kindText = reader.required<std::string>("kind");
    const std::optional<Kind> kind = fromRaw<Kind>(kindText);
    if (!kind)
        throw json::DecodeError("Cannot initialize Kind from invalid String value " + kindText);
    fill.kind = *kind;
    for (const json::Json& stop : json::requireArray(reader.require("stops"), "stops"))
        fill.stops.push_back(Stop::fromJson(stop));
    fill.angle = reader.required<double>("angle");
    fill.center = Point::fromJson(reader.require("center"));
    // The mesh is not checked here. Later uses go through isConsistent().
    if (const json::Json* meshValue = reader.find("mesh"))
        fill.mesh = GradientMesh::fromJson(*meshValue);
    return fill;
}

} // namespace zorv
