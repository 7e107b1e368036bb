/*
 * Point and rectangle arithmetic, with their JSON object forms. A rectangle is an origin plus a
 * size. Only spanning normalises, so the other operations take width and height as given,
 * including negative ones.
 */
#include "core/geometry/Geometry.h"

#include <algorithm>
#include <cmath>

namespace zorv {

json::OrderedJson Point::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["x"] = x;
    out["y"] = y;
    return out;
}

Point Point::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "Point");
    return { r.required<double>("x"), r.required<double>("y") };
}

Rect Rect::spanning(Point a, Point b)
{
    // For example, (5, 2) and (1, 8) give x 1, y 2, width 4 and height 6.
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y) };
}

Rect Rect::unioned(const Rect& other) const
{
    const double ux = std::min(x, other.x);
    const double uy = std::min(y, other.y);
    // The union runs from the smaller origin to the larger far edge on each axis, so a rectangle
    // at (0, 0) sized 10 and one at (20, 5) sized 0 give width 20 and height 10.
    return { ux, uy, std::max(maxX(), other.maxX()) - ux, std::max(maxY(), other.maxY()) - uy };
}

Rect Rect::insetBy(double dx, double dy) const
{
    return { x + dx, y + dy, width - 2 * dx, height - 2 * dy };
}

Rect Rect::integral() const
{
    // The origin is floored and the far edge rounded up. With x 1.5 and width 2, the result is x 1
    // and width ceil(3.5) − 1 = 3.
    const double left = std::floor(x);
    const double top = std::floor(y);
    return { left, top, std::ceil(x + width) - left, std::ceil(y + height) - top };
}

bool Rect::contains(Point p, double tolerance) const
{
    return x - tolerance <= p.x && p.x <= maxX() + tolerance && y - tolerance <= p.y && p.y <= maxY() + tolerance;
}

bool Rect::intersects(const Rect& other) const
{
    return x <= other.maxX() && other.x <= maxX() && y <= other.maxY() && other.y <= maxY();
}

json::OrderedJson Rect::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["x"] = x;
    out["y"] = y;
    out["width"] = width;
    out["height"] = height;
    return out;
}

Rect Rect::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "Rect");
    // The braced arguments are read left to right, so a missing key is reported in x, y, width,
    // height order.
    return { r.required<double>("x"), r.required<double>("y"), r.required<double>("width"),
        r.required<double>("height") };
}

} // namespace zorv
