#pragma once

#include "core/json/Json.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The pointer's record of one recording ("cursor.json"). Times are video seconds (paused
// stretches removed), positions video pixels with y downwards.
struct CursorTrack {
    struct Sample {
        double t = 0;
        double x = 0;
        double y = 0;
        bool operator==(const Sample&) const = default;
        json::OrderedJson toJson() const;
        static Sample fromJson(const json::Json& value);
    };

    struct Click {
        double t = 0;
        double x = 0;
        double y = 0;
        bool operator==(const Click&) const = default;
        json::OrderedJson toJson() const;
        static Click fromJson(const json::Json& value);
    };

    // A pointer image, in screen points.
    struct Shape {
        double width = 0;
        double height = 0;
        double hotspotX = 0;
        double hotspotY = 0;
        bool operator==(const Shape&) const = default;
        json::OrderedJson toJson() const;
        static Shape fromJson(const json::Json& value);
    };

    struct ShapeChange {
        double t = 0;
        std::int64_t shape = 0;
        bool operator==(const ShapeChange&) const = default;
        json::OrderedJson toJson() const;
        static ShapeChange fromJson(const json::Json& value);
    };

    struct Position {
        double x = 0;
        double y = 0;
        bool operator==(const Position&) const = default;
    };

    std::vector<Sample> samples;
    std::vector<Click> clicks;
    std::vector<Shape> shapes;
    std::vector<ShapeChange> shapeChanges;
    double scale = 1;

    bool operator==(const CursorTrack&) const = default;

    // Straight-line position between samples, held at either end; nothing without samples.
    std::optional<Position> position(double t) const;
    // Index into `shapes` (not checked against it); nothing without changes and shapes.
    std::optional<std::int64_t> shape(double t) const;
    // Clicks with click time <= t and t - click time < window, in stored order.
    std::vector<Click> clicksNear(double t, double within) const;
    // Seconds the pointer has stood still at t; 0 while it moves.
    double idleTime(double t) const;
    // The track with only the shapes whose entry in `kept` is true (missing entries count as
    // false), the changes renumbered to match and those to a dropped shape left out, so the
    // pointer keeps its previous shape there. Samples, clicks and scale stay.
    CursorTrack withShapesKept(const std::vector<bool>& kept) const;

    json::OrderedJson toJson() const;
    // Every key required; throws json::DecodeError.
    static CursorTrack fromJson(const json::Json& value);

    // The "cursor.json" text; nothing when a value can't be written as JSON.
    std::optional<std::string> encoded() const;
    // Refused unparsed (json::kTooLarge) beyond `limits`.
    static Expected<CursorTrack, std::string> decode(std::string_view text);

    // Over nine hours of positions at 60 a second (four values each), far beyond any real
    // recording; a real track nests three deep.
    static constexpr json::Limits limits { 16, 8'000'000 };
};

} // namespace zorv
