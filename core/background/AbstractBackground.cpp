/*
 * Defines the built-in abstract backdrop presets and bounds-checked access to them by stored
 * index. Colours are written as 0–255 bytes and turned into opaque RGBA. Blob centres are
 * fractions of the image, and blob radii are fractions of its longer side.
 */
#include "core/background/AbstractBackground.h"

#include <algorithm>

namespace zorv {

namespace {

// Divides each byte by 255 and sets alpha to 1; for example, 255 gives 1.0 and 51 gives 0.2.
RGBA bytes(int r, int g, int b)
{
    return { r / 255.0, g / 255.0, b / 255.0, 1 };
}

} // namespace

const std::vector<AbstractBackground>& AbstractBackground::all()
{
    // Stored looks select presets by position, so appending keeps old indexes meaning the same
    // preset, while inserting or reordering changes what they select. Fog has two blobs where the
    // others have three.
    static const std::vector<AbstractBackground> presets = {
        { "Haze", bytes(237, 231, 246),
            { { bytes(255, 179, 217), { 0.2, 0.3 }, 0.6 }, { bytes(160, 196, 255), { 0.8, 0.7 }, 0.7 },
                { bytes(205, 180, 255), { 0.6, 0.15 }, 0.45 } } },
        { "Lagoon", bytes(11, 61, 92),
            { { bytes(0, 194, 168), { 0.25, 0.75 }, 0.7 }, { bytes(58, 134, 255), { 0.8, 0.3 }, 0.6 },
                { bytes(158, 240, 213), { 0.5, 0.5 }, 0.3 } } },
        { "Dawn", bytes(255, 229, 208),
            { { bytes(255, 158, 109), { 0.15, 0.85 }, 0.7 }, { bytes(255, 107, 154), { 0.85, 0.2 }, 0.6 },
                { bytes(255, 216, 107), { 0.6, 0.7 }, 0.45 } } },
        { "Midnight", bytes(10, 10, 26),
            { { bytes(106, 61, 232), { 0.2, 0.2 }, 0.6 }, { bytes(30, 64, 175), { 0.8, 0.8 }, 0.7 },
                { bytes(181, 23, 158), { 0.75, 0.25 }, 0.4 } } },
        { "Meadow", bytes(232, 245, 225),
            { { bytes(123, 211, 137), { 0.2, 0.6 }, 0.7 }, { bytes(249, 224, 127), { 0.8, 0.3 }, 0.55 },
                { bytes(94, 196, 182), { 0.7, 0.9 }, 0.5 } } },
        { "Fog", bytes(217, 222, 229),
            { { bytes(255, 255, 255), { 0.3, 0.3 }, 0.7 }, //
                { bytes(154, 165, 181), { 0.8, 0.8 }, 0.6 } } },
        { "Rose", bytes(252, 228, 236),
            { { bytes(244, 143, 177), { 0.75, 0.25 }, 0.65 }, { bytes(255, 204, 188), { 0.2, 0.8 }, 0.6 },
                { bytes(206, 147, 216), { 0.5, 0.5 }, 0.4 } } },
    };
    return presets;
}

int AbstractBackground::limitedIndex(std::int64_t index)
{
    // Clamps in 64 bits before narrowing to int, so a huge stored index such as 2^40 becomes the
    // last index, 6, instead of wrapping in the cast.
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(all().size()) - 1));
}

const AbstractBackground& AbstractBackground::at(std::int64_t index)
{
    return all()[static_cast<std::size_t>(limitedIndex(index))];
}

} // namespace zorv
