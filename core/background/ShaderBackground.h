#pragma once

#include "core/background/GradientFill.h"
#include "core/geometry/Color.h"
#include "core/json/Json.h"
#include "core/util/RawValue.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace zorv {

// The parameters of a procedural backdrop pattern: a kind, three colours and four controls
// meaningful from 0 to 1. Stored values are kept as given; `clamped()` is what gets drawn.
struct ShaderBackground {
    enum class Kind { flow, aurora, chrome, halftone };
    static constexpr std::array<Kind, 4> allKinds { Kind::flow, Kind::aurora, Kind::chrome, Kind::halftone };

    static constexpr double kDefaultScale = 0.3;
    static constexpr double kDefaultDetail = 0.35;
    static constexpr double kDefaultVariation = 0;
    static constexpr double kDefaultMotion = 0.3;

    Kind kind = Kind::flow;
    std::vector<RGBA> colors; // the first three are used; missing ones come from the kind
    double scale = kDefaultScale;
    double detail = kDefaultDetail;
    double variation = kDefaultVariation;
    double motion = kDefaultMotion; // animation speed; 0 is still

    // An absent colour list takes the kind's default colours.
    explicit ShaderBackground(Kind kind = Kind::flow, std::optional<std::vector<RGBA>> colors = std::nullopt,
        double scale = kDefaultScale, double detail = kDefaultDetail, double variation = kDefaultVariation,
        double motion = kDefaultMotion);

    bool operator==(const ShaderBackground&) const = default;

    // Exactly three colours: the stored ones by position, the kind's defaults for the rest.
    std::vector<RGBA> resolvedColors() const;
    // The copy the renderer draws: resolved colours, controls clamped into 0...1.
    ShaderBackground clamped() const;
    // What is drawn when the pattern cannot be: a 45-degree linear gradient of the three colours.
    GradientFill fallback() const;
    // The kernel's time for a time in seconds: seconds * motion (0...1) * 4.
    double shaderTime(double seconds) const;
    bool isAnimated() const { return motion > 0.001; }

    // Writes all six keys in order. Reading needs "kind"; every other key may be missing or
    // null and takes its default, but a value of the wrong form fails.
    json::OrderedJson toJson() const;
    static ShaderBackground fromJson(const json::Json& value);
};

std::string_view rawValue(ShaderBackground::Kind kind);
template <> std::optional<ShaderBackground::Kind> fromRaw<ShaderBackground::Kind>(std::string_view raw);
// "Flow", "Aurora", "Chrome", "Halftone".
std::string_view label(ShaderBackground::Kind kind);
// The kind's three opaque default colours.
std::vector<RGBA> defaultColors(ShaderBackground::Kind kind);

} // namespace zorv
