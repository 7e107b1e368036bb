#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorv {

// A built-in abstract backdrop: a base colour with a few soft colour blobs over it, drawn at
// any size. Stored looks keep only the index into `all()`, so that order never changes.
struct AbstractBackground {
    struct Blob {
        RGBA color;
        Point center; // fractions of the image's width and height, from the top-left corner
        double radius = 0; // fraction of the image's longer side

        bool operator==(const Blob&) const = default;
    };

    std::string name;
    RGBA base;
    std::vector<Blob> blobs;

    bool operator==(const AbstractBackground&) const = default;

    // The seven presets, built once and shared.
    static const std::vector<AbstractBackground>& all();
    // The preset at `index` limited to the table: below 0 the first, past the end the last.
    static const AbstractBackground& at(std::int64_t index);
    // `index` limited to the table.
    static int limitedIndex(std::int64_t index);
};

} // namespace zorv
