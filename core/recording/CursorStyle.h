#pragma once

#include "core/json/Json.h"

namespace zorv {

// How the recorded pointer is drawn into an exported recording.
struct CursorStyle {
    bool show = true;
    bool clicks = true;
    double size = 1.0; // scale factor of the drawn pointer; the editor offers 1…3
    double smoothing = 0; // 0…1 in the editor; never clamped when stored
    bool hideWhenIdle = false;

    bool operator==(const CursorStyle&) const = default;

    // Standard deviation in seconds of the pointer smoothing: up to 0.25 s, 0 for no smoothing.
    double sigma() const;

    json::OrderedJson toJson() const;
    // Tolerant: a missing or null key keeps its default; a value of the wrong form throws
    // json::DecodeError.
    static CursorStyle fromJson(const json::Json& value);
};

} // namespace zorv
