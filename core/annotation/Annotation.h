#pragma once

#include "core/annotation/AnnotationKind.h"
#include "core/annotation/MarkerType.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"
#include "core/json/Json.h"
#include "core/util/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// One mark on a capture, in image pixels with y growing downward.
struct Annotation {
    Uuid id;
    AnnotationKind kind = AnnotationKind::arrow;
    Point start;
    Point end;
    RGBA color;
    double lineWidth = 0;
    double fontSize = 0;
    std::string text;
    std::int64_t number = 0;
    std::optional<MarkerType> marker;
    // Absent differs from false in equality but counts as false everywhere else.
    std::optional<bool> ignoresCanvasGrowth;

    bool operator==(const Annotation&) const = default;

    // Callout bubble padding, as fractions of fontSize.
    static constexpr double calloutPadH = 0.5;
    static constexpr double calloutPadV = 0.2;

    // Every field given; an absent end is the start.
    static Annotation make(Uuid id, AnnotationKind kind, Point start, std::optional<Point> end, RGBA color,
        double lineWidth, double fontSize, std::string text, std::int64_t number,
        std::optional<MarkerType> marker = std::nullopt, std::optional<bool> ignoresCanvasGrowth = std::nullopt);

    double counterRadius() const { return 0.75 * fontSize; }
    // The box for selection, marquees, most hit tests and canvas growth.
    Rect bounds() const;
    bool hasPointer() const;
    // The pointer goes to the right, so the note sits left of the badge.
    bool markerNoteOnLeft() const;
    Rect markerBody() const;
    Rect calloutBubble() const;
    std::vector<Point> handles() const;
    // A copy with handle `handle` dragged to `p`; an index that names no handle changes nothing.
    Annotation resized(int handle, Point p) const;
    void translate(double dx, double dy);
    bool hit(Point p, double tolerance) const;

    static double distance(Point p, Point a, Point b);

    json::OrderedJson toJson() const;
    // Strict: required keys, right types and known raw values; throws json::DecodeError.
    static Annotation fromJson(const json::Json& value);
};

} // namespace zorv
