#pragma once

#include "core/geometry/Color.h"

#include <optional>
#include <string>
#include <vector>

namespace zorv {

// One swatch of the editor's colour row.
struct PaletteColor {
    std::string name;
    RGBA color;

    bool operator==(const PaletteColor&) const = default;
};

// The seven fixed annotation colours. The editor keeps the chosen entry's index in the
// "colorIndex" setting.
struct AnnotationPalette {
    static constexpr int maxColors = 7;
    static constexpr int defaultIndex = 0;

    // Red, Orange, Yellow, Green, Blue, Black, White; built once, safe to read from any thread.
    static const std::vector<PaletteColor>& colors();

    // The entry at a stored index; an index outside the palette gives the default entry.
    static const PaletteColor& colorAt(int index);

    // The first entry whose red, green and blue each differ from `color` by at most `tolerance`
    // (alpha is not compared); nothing when no entry is that close.
    static std::optional<int> indexOf(const RGBA& color, double tolerance);
};

} // namespace zorv
