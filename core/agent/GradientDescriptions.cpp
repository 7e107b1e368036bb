/*
 * Turns an agent's JSON arguments into a GradientFill and back again. fill starts from the stored
 * fill or a linear 45° default and applies, in order, whichever of type, colors, stops, angle,
 * center and mesh are present. Each value is read through number, hexColors or point, which throw
 * Invalid with a message naming the bad field. A final check makes sure the chosen kind has the
 * colours it needs. mesh builds the grid and reuses a consistent stored grid only when its size
 * matches; dictionary goes the other way and writes only the fields that matter for the kind,
 * rounded to thousandths.
 */
#include "core/agent/GradientDescriptions.h"

#include "core/text/Text.h"

#include <cmath>

namespace zorv {

namespace {

using json::Json;
using json::OrderedJson;

using json::member;

// Rounds to three decimals so replies stay short: a third gives 333.33 after multiplying, 333
// after rounding, and 0.333 after dividing.
double thousandths(double value)
{
    return std::round(value * 1000) / 1000;
}

// An absent value fails. Both ends are inclusive, so exactly 0 and exactly 1 pass.
bool isUnit(const std::optional<double>& value)
{
    return value && *value >= 0 && *value <= 1;
}

// The return after the switch covers any value outside the three listed kinds.
const char* kindText(GradientFill::Kind kind)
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

// The n x n grid with column c, row r at (c / size, r / size), row by row from the top left.
std::vector<Point> evenPoints(int size)
{
    // n is the number of points per side: size 2 gives 3 × 3 = 9 points at 0, 0.5 and 1 on each
    // axis.
    const int n = size + 1;
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n * n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            points.push_back({ static_cast<double>(c) / size, static_cast<double>(r) / size });
    return points;
}

} // namespace

// Returns nothing both for a missing member and for a non-numeric one, so a string such as "3"
// counts as no number.
std::optional<double> GradientSpec::number(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// Each element must be a string that RGBA::fromHexString accepts. The error names the first bad
// index, such as colors[2]. An empty list passes here, so callers check the counts.
std::vector<RGBA> GradientSpec::hexColors(const Json& value, const std::string& field)
{
    if (!value.is_array())
        throw Invalid(field + " must be a list of hex colors like \"#FF6B6B\"");
    std::vector<RGBA> colors;
    colors.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& element = value[i];
        std::optional<RGBA> color;
        if (element.is_string())
            color = RGBA::fromHexString(element.get_ref<const std::string&>());
        if (!color)
            throw Invalid(field + "[" + std::to_string(i) + "] must be a hex color like \"#FF6B6B\"");
        colors.push_back(*color);
    }
    return colors;
}

// A non-object, a missing coordinate, or any coordinate outside 0–1 all lead to the same error,
// which carries the field name.
Point GradientSpec::point(const Json& value, const std::string& field)
{
    if (value.is_object()) {
        const auto x = number(member(value, "x"));
        const auto y = number(member(value, "y"));
        if (isUnit(x) && isUnit(y))
            return { *x, *y };
    }
    throw Invalid(field + " must be { \"x\": 0\u20131, \"y\": 0\u20131 }, measured from the top left");
}

GradientMesh GradientSpec::mesh(const Json& value, const std::optional<GradientMesh>& base)
{
    // Only a sound stored grid counts as a base: a damaged file must not size the new grid.
    const GradientMesh* usableBase = base && base->isConsistent() ? &*base : nullptr;

    // The size comes from an explicit size, else from the usable base's cell count, else it is 2.
    // A value like 2.5 fails because it equals neither 2 nor 3.
    int size = 2;
    if (const Json* sizeValue = member(value, "size")) {
        const auto asked = number(sizeValue);
        if (!asked || (*asked != 2 && *asked != 3))
            throw Invalid("mesh.size must be 2 or 3 (cells across)");
        size = static_cast<int>(*asked);
    } else if (usableBase) {
        size = static_cast<int>(usableBase->cells());
    }
    const int n = size + 1;
    const int count = n * n;

    GradientMesh grid;
    // The base is copied only when its columns and rows both equal n. Otherwise the grid starts
    // even, with opaque black placeholders in every cell.
    const bool fromBase = usableBase && usableBase->columns == n && usableBase->rows == n;
    if (fromBase) {
        grid = *usableBase;
    } else {
        grid.columns = n;
        grid.rows = n;
        grid.points = evenPoints(size);
        grid.colors.assign(static_cast<std::size_t>(count), RGBA { 0, 0, 0, 1 });
    }

    const std::string countText = std::to_string(count);
    if (const Json* colorsValue = member(value, "colors")) {
        std::vector<RGBA> colors = hexColors(*colorsValue, "mesh.colors");
        if (static_cast<int>(colors.size()) != count)
            throw Invalid("mesh.colors needs " + countText + " colors for size " + std::to_string(size)
                + ", row by row from the top left");
        grid.colors = std::move(colors);
    } else if (!fromBase) {
        throw Invalid("mesh.colors is needed (" + countText + " colors, row by row from the top left)");
    }

    // Every point is validated before any is applied, so one bad point throws before the grid
    // changes. The points are moved one at a time with grid.move, starting from an even grid
    // rather than from the base's points.
    if (const Json* pointsValue = member(value, "points")) {
        if (!pointsValue->is_array() || static_cast<int>(pointsValue->size()) != count)
            throw Invalid(
                "mesh.points needs " + countText + " { x, y } points, row by row, or leave it out for an even grid");
        std::vector<Point> asked;
        asked.reserve(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            asked.push_back(
                point((*pointsValue)[static_cast<std::size_t>(k)], "mesh.points[" + std::to_string(k) + "]"));
        grid.points = evenPoints(size);
        for (int k = 0; k < count; ++k)
            grid.move(k, asked[static_cast<std::size_t>(k)]);
    }
    return grid;
}

GradientFill GradientSpec::fill(const Json& arguments, const std::optional<GradientFill>& base)
{
    // The default has no stops, so a call that gives no colours, stops or mesh fails at the kind
    // check below.
    GradientFill fill;
    if (base) {
        fill = *base;
    } else {
        fill.kind = GradientFill::Kind::linear;
        fill.stops.clear();
        fill.angle = 45;
        fill.center = { 0.5, 0.5 };
        fill.mesh.reset();
    }
    // Arguments that are not an object return the base or default unchanged, and the kind check is
    // skipped.
    if (!arguments.is_object())
        return fill;

    if (const Json* type = member(arguments, "type")) {
        std::optional<GradientFill::Kind> kind;
        // The type is lowercased before lookup, so "Radial" is accepted.
        if (type->is_string())
            kind = fromRaw<GradientFill::Kind>(text::lowercased(type->get_ref<const std::string&>()));
        if (!kind)
            throw Invalid("type must be \"linear\", \"radial\" or \"mesh\"");
        fill.kind = *kind;
    }

    if (const Json* colorsValue = member(arguments, "colors")) {
        const std::vector<RGBA> colors = hexColors(*colorsValue, "colors");
        if (colors.size() < 2)
            throw Invalid("colors needs at least 2 colors");
        // Colours become evenly spaced stops. A stops member, read next, replaces them.
        fill.stops = GradientFill::evenStops(colors);
    }

    if (const Json* stopsValue = member(arguments, "stops")) {
        // The shape of the whole list is checked before any element is read, so a list of two
        // strings is rejected with the general message.
        bool shaped = stopsValue->is_array() && stopsValue->size() >= 2;
        if (shaped) {
            for (const Json& element : *stopsValue)
                shaped = shaped && element.is_object();
        }
        if (!shaped)
            throw Invalid("stops must be a list of at least 2 { color, position } objects");
        std::vector<GradientFill::Stop> stops;
        for (std::size_t i = 0; i < stopsValue->size(); ++i) {
            const Json& element = (*stopsValue)[i];
            const std::string index = std::to_string(i);
            std::optional<RGBA> color;
            if (const Json* colorValue = member(element, "color"); colorValue && colorValue->is_string())
                color = RGBA::fromHexString(colorValue->get_ref<const std::string&>());
            if (!color)
                throw Invalid("stops[" + index + "].color must be a hex color like \"#FF6B6B\"");
            const auto position = number(member(element, "position"));
            if (!isUnit(position))
                throw Invalid("stops[" + index + "].position must be a number from 0 to 1");
            stops.push_back({ *color, *position });
        }
        fill.stops = std::move(stops);
    }

    if (const Json* angleValue = member(arguments, "angle")) {
        const auto angle = number(angleValue);
        if (!angle)
            throw Invalid("angle must be a number of degrees");
        // Past a thousand turns the number no longer holds a direction to the degree: 1e308
        // "wraps" to whatever its last bits say.
        if (std::abs(*angle) > kMaxAngle)
            throw Invalid("angle must be a number of degrees from -360000 to 360000, like 90");
        // Any accepted angle lands in [0, 360). For −90, the inner fmod gives −90, adding 360
        // gives 270, and the outer fmod keeps 270. For 450, the inner fmod gives 90, adding 360
        // gives 450, and the outer fmod gives 90.
        fill.angle = std::fmod(std::fmod(*angle, 360.0) + 360.0, 360.0);
    }

    if (const Json* centerValue = member(arguments, "center"))
        fill.center = point(*centerValue, "center");

    if (const Json* meshValue = member(arguments, "mesh")) {
        if (!meshValue->is_object())
            throw Invalid("mesh must be an object with size and colors");
        // The current mesh serves as the base, so the stored grid carries its size, colours and
        // points into the new one.
        fill.mesh = mesh(*meshValue, fill.mesh);
    }

    // Uses the mesh's first and last colours as stops at 0 and 1. This way a fill switched from
    // mesh to linear or radial still has two colours.
    const auto edgeStops = [&fill] {
        const auto& colors = fill.mesh->colors;
        fill.stops = { { colors.front(), 0 }, { colors.back(), 1 } };
    };
    // Each kind must end up drawable. Linear and radial need two or more stops, borrowed from the
    // mesh if necessary. A mesh needs a grid, seeded from the stops if it has none.
    switch (fill.kind) {
    case GradientFill::Kind::linear:
    case GradientFill::Kind::radial:
        if (fill.stops.size() >= 2)
            break;
        if (fill.mesh && !fill.mesh->colors.empty()) {
            edgeStops();
            break;
        }
        throw Invalid(std::string("a ") + kindText(fill.kind) + " gradient needs colors (2 or more) or stops");
    case GradientFill::Kind::mesh:
        if (fill.mesh) {
            if (fill.stops.size() < 2 && !fill.mesh->colors.empty())
                edgeStops();
            break;
        }
        if (fill.stops.size() < 2)
            throw Invalid("a mesh gradient needs mesh.colors (or colors to start from)");
        // With stops but no grid, a size-2 grid comes from meshSeed, built from the fill.
        fill.mesh = fill.meshSeed(2);
        break;
    }
    return fill;
}

OrderedJson GradientSpec::stops(const GradientFill& fill)
{
    // Stops are listed in sortedStops order, with each position rounded to thousandths.
    OrderedJson list = OrderedJson::array();
    for (const auto& stop : fill.sortedStops()) {
        OrderedJson item = OrderedJson::object();
        item["color"] = stop.color.hexString();
        item["position"] = thousandths(stop.location);
        list.push_back(std::move(item));
    }
    return list;
}

// Writes only the fields the kind uses: the angle for linear, the center for radial, and the grid
// for mesh. For example, a radial fill's angle is left out.
OrderedJson GradientSpec::dictionary(const GradientFill& fill)
{
    OrderedJson description = OrderedJson::object();
    description["type"] = kindText(fill.kind);
    switch (fill.kind) {
    case GradientFill::Kind::linear:
        description["stops"] = stops(fill);
        description["angle"] = thousandths(fill.angle);
        break;
    case GradientFill::Kind::radial: {
        description["stops"] = stops(fill);
        OrderedJson center = OrderedJson::object();
        center["x"] = thousandths(fill.center.x);
        center["y"] = thousandths(fill.center.y);
        description["center"] = std::move(center);
        break;
    }
    case GradientFill::Kind::mesh: {
        // A mesh fill without a grid is described by the grid meshSeed(2) gives. The size is
        // columns − 1, so a 4-column grid reports 3.
        const GradientMesh grid = fill.mesh ? *fill.mesh : fill.meshSeed(2);
        OrderedJson mesh = OrderedJson::object();
        mesh["size"] = grid.columns - 1;
        OrderedJson colors = OrderedJson::array();
        for (const RGBA& color : grid.colors)
            colors.push_back(color.hexString());
        mesh["colors"] = std::move(colors);
        OrderedJson points = OrderedJson::array();
        for (const Point& p : grid.points) {
            OrderedJson item = OrderedJson::object();
            item["x"] = thousandths(p.x);
            item["y"] = thousandths(p.y);
            points.push_back(std::move(item));
        }
        mesh["points"] = std::move(points);
        description["mesh"] = std::move(mesh);
        break;
    }
    }
    return description;
}

} // namespace zorv
