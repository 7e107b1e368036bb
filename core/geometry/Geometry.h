#pragma once

#include "core/json/Json.h"

#include <cstddef>
#include <functional>

namespace zorv {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;

    json::OrderedJson toJson() const;
    // Both keys required; throws json::DecodeError.
    static Point fromJson(const json::Json& value);
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    // The box spanned by two points, always normalised.
    static Rect spanning(Point a, Point b);

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // Also extends to a zero-sized rectangle's position: there is no empty special case.
    Rect unioned(const Rect& other) const;
    // Negative insets grow the rectangle; the result is not normalised.
    Rect insetBy(double dx, double dy) const;
    // The smallest rectangle on whole numbers that contains this one.
    Rect integral() const;
    // Edges inclusive, widened by `tolerance` on every side.
    bool contains(Point p, double tolerance = 0) const;
    // Edges inclusive: rectangles touching at an edge or corner intersect.
    bool intersects(const Rect& other) const;

    json::OrderedJson toJson() const;
    static Rect fromJson(const json::Json& value);
};

} // namespace zorv

template <> struct std::hash<zorv::Point> {
    std::size_t operator()(const zorv::Point& p) const noexcept
    {
        const std::size_t hx = std::hash<double> {}(p.x);
        return hx ^ (std::hash<double> {}(p.y) + 0x9e3779b97f4a7c15ull + (hx << 6) + (hx >> 2));
    }
};
