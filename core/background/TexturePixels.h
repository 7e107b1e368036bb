#pragma once

#include "core/background/BackgroundTexture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv {

// Textures laid straight onto a canvas of premultiplied 32-bit ARGB words (0xAARRGGBB): the
// looks a vector painter gives (white dots in difference mode, grain in soft light), worked out
// per pixel. A painter rasterising thousands of dots, or blending grain, in a blend mode takes
// many times longer than the rest of a picture.
struct TexturePixels {
    struct Canvas {
        std::uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        std::ptrdiff_t stride = 0; // in words
    };

    // A pattern's measures in pixels at `scale` pixels a point.
    struct Geometry {
        double step = 0; // between neighbouring dots or lines; under 2, nothing is drawn
        double dotRadius = 0;
        double lineWidth = 0;
    };
    static Geometry geometry(BackgroundTexture::Kind kind, double scale);

    // How much of each pixel of a width × height canvas the dots cover (0…255, rows of `width`
    // bytes), placed as a painter places them from the top-left corner; empty for other kinds
    // (grid and lines are stroked by the painter) and when there is nothing to draw.
    static std::vector<std::uint8_t> coverage(BackgroundTexture::Kind kind, int width, int height, double scale);

    // White laid over in difference mode, each pixel by its coverage times `alpha` (0…1).
    static void difference(const Canvas& canvas, const std::vector<std::uint8_t>& coverage, double alpha);

    // Grey noise (`noise` rows of `noiseStride` bytes), each value spread over a tile × tile
    // square from the top-left corner, laid over in soft-light mode with `alpha` (0…1).
    static void softLight(const Canvas& canvas, const std::uint8_t* noise, int noiseWidth, int noiseHeight,
        std::ptrdiff_t noiseStride, int tile, double alpha);
};

} // namespace zorv
