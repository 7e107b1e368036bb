#pragma once

#include "core/background/GradientMesh.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"
#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

// Every gradient the system draws: linear, radial or mesh. Geometry is in unit coordinates of
// the filled rectangle ((0, 0) top-left, y downwards); angles in degrees from +x towards +y.
struct GradientFill {
    enum class Kind { linear, radial, mesh };

    struct Stop {
        RGBA color; // straight alpha
        double location = 0; // 0...1 nominally; clamped wherever stops are used, not when stored

        bool operator==(const Stop&) const = default;

        json::OrderedJson toJson() const;
        static Stop fromJson(const json::Json& value);
    };

    // One point move of a preset mesh: point index and target position.
    struct MeshMove {
        std::int64_t index = 0;
        double x = 0;
        double y = 0;
        bool operator==(const MeshMove&) const = default;
    };

    Kind kind = Kind::linear;
    std::vector<Stop> stops; // stored order, not necessarily sorted
    double angle = 0; // linear only
    Point center { 0.5, 0.5 }; // radial only
    std::optional<GradientMesh> mesh;

    bool operator==(const GradientFill&) const = default;

    // Even stops of the colours, that angle, centre (0.5, 0.5), no mesh.
    static GradientFill linear(const std::vector<RGBA>& colors, double angle);
    // Even stops of the colours, angle 45, that centre, no mesh.
    static GradientFill radial(const std::vector<RGBA>& colors, Point center);
    // The preset mesh builder: a regular grid of cells (as GradientMesh::even), colours packed as
    // 0xRRGGBB in point order (points without one stay opaque black, extra ones are ignored),
    // then the moves in order. The fill has the even stops of the first and last grid colour,
    // angle 45 and centre (0.5, 0.5).
    static GradientFill meshFill(
        int cells, const std::vector<std::uint32_t>& colors, const std::vector<MeshMove>& moves);

    // n colours to n stops at i / (n - 1); one colour sits at 0.
    static std::vector<Stop> evenStops(const std::vector<RGBA>& colors);

    // Locations clamped into 0...1, then stably sorted: equal locations keep stored order.
    std::vector<Stop> sortedStops() const;

    // The colour at an offset along the sorted stops: a straight linear blend, alpha included.
    // No stops give opaque black.
    RGBA color(double offset) const;
    // The colour of the fill at a position of the unit square. A mesh fill takes the position
    // directly as grid parameters (seeding a 2-cell mesh when it has none).
    RGBA color(Point position) const;

    // Start and end of a linear gradient through the rectangle's centre whose ends are the
    // projections of the farthest corners.
    std::pair<Point, Point> linearEndpoints(const Rect& rect) const;
    // Centre of a radial gradient and the radius that reaches the farthest corner.
    std::pair<Point, double> radialGeometry(const Rect& rect) const;

    // A regular mesh of `cells` coloured from this fill: an existing mesh is resampled at the
    // new grid's parameters, a mesh fill without a mesh samples a linear fill of its stops and
    // angle, and linear and radial fills sample themselves.
    GradientMesh meshSeed(int cells) const;

    // Keys "kind", "stops", "angle", "center" and, when present, "mesh", in that order.
    json::OrderedJson toJson() const;
    // All keys but "mesh" required; throws json::DecodeError.
    static GradientFill fromJson(const json::Json& value);
};

inline constexpr GradientFill::Kind kAllGradientKinds[]
    = { GradientFill::Kind::linear, GradientFill::Kind::radial, GradientFill::Kind::mesh };
std::string_view rawValue(GradientFill::Kind kind);
template <> std::optional<GradientFill::Kind> fromRaw<GradientFill::Kind>(std::string_view raw);

} // namespace zorv
