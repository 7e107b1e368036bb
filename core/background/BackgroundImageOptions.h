#pragma once

#include "core/geometry/Geometry.h"
#include "core/json/Json.h"

namespace zorv {

// How an image backdrop is placed (which part stays in view) and blurred. Values outside
// 0…1 are kept as stored and limited only where they are used.
struct BackgroundImageOptions {
    Point focus { 0.5, 0.5 };
    double blur = 0;

    bool operator==(const BackgroundImageOptions&) const = default;

    // Centred and sharp: what applies wherever no options are given.
    static BackgroundImageOptions defaultValue() { return {}; }

    // Where to draw a whole iw × ih image so that it covers `target`, its overflow split by
    // the focus. A degenerate image size gives the target unchanged.
    Rect coverRect(double imageWidth, double imageHeight, const Rect& target) const;
    // Blur radius in pixels for a background of that size: at most 4 % of its longer side.
    double blurRadius(double width, double height) const;

    json::OrderedJson toJson() const;
    // "focus" and "blur" required; throws json::DecodeError.
    static BackgroundImageOptions fromJson(const json::Json& value);
};

} // namespace zorv
