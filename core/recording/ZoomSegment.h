#pragma once

#include "core/json/Json.h"
#include "core/util/Uuid.h"

#include <optional>

namespace zorv {

// One stretch of a recording during which the camera zooms in. Times are seconds of the source
// video (not shifted by trimming); the focus, when both parts are present, is a fraction of the
// source size.
struct ZoomSegment {
    Uuid id;
    double start = 0;
    double end = 0;
    double scale = 2;
    std::optional<double> focusX;
    std::optional<double> focusY;

    bool operator==(const ZoomSegment&) const = default;

    double duration() const { return end - start; }

    // "focusX" and "focusY" only when present.
    json::OrderedJson toJson() const;
    // Strict: "id" must be a UUID text, the numbers required; throws json::DecodeError.
    static ZoomSegment fromJson(const json::Json& value);
};

} // namespace zorv
