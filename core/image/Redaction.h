#pragma once

#include "core/image/RgbaImage.h"

#include <cstddef>
#include <cstdint>

namespace zorv {

// The pixels that stand in for a pixelated or blurred region of an image. Both filters read a
// region given as `height` rows of `width` RGBA8 pixels `stride` bytes apart and average with
// alpha weights, so transparent pixels never darken their neighbours.
struct Redaction {
    // Square blocks of `block` pixels, one block centred on the region's centre. The result has
    // one pixel per block (partial blocks at the edges average only the pixels inside the
    // region); block (0, 0) begins at `originX`, `originY` (at or left of and above the region's
    // corner). Drawn without smoothing, each pixel as a block, it is the pixelated region.
    struct Blocks {
        RgbaImage pixels;
        double originX = 0;
        double originY = 0;
        double block = 0;
    };
    // Large regions are summed in bands on up to `threads` threads (0: one per processor, at
    // most eight); the result does not depend on how many.
    static Blocks pixelate(
        const std::uint8_t* rgba, std::size_t stride, int width, int height, double block, unsigned threads = 0);

    // A separable approximation of a Gaussian blur: three box passes along rows, then three
    // along columns, with integer sums rounded after each pass; pixels beyond the edges repeat
    // the edge pixel. Empty for an empty image; the image itself for a sigma below 0.5.
    static RgbaImage gaussianBlur(const RgbaImage& image, double sigma);
    // The odd widths of the three boxes whose succession has a standard deviation close to sigma.
    struct BoxWidths {
        int widths[3] = { 1, 1, 1 };
    };
    static BoxWidths boxesForGaussian(double sigma);

    // A blurred region at a reduced resolution: `factor` region pixels per output pixel on
    // each axis. Large sigmas hide detail far coarser than a pixel, so the region is area-
    // averaged by a factor that keeps about eight output pixels per sigma and never more than
    // `maxPixels` pixels, blurred there, and drawn scaled up with smoothing.
    struct Blurred {
        RgbaImage pixels;
        int factor = 1;
    };
    static constexpr double maxBlurPixels = 8'388'608;
    static Blurred blurRegion(const std::uint8_t* rgba, std::size_t stride, int width, int height, double sigma,
        double maxPixels = maxBlurPixels, unsigned threads = 0);
    // The two halves of `blurRegion`. `reduce` averages `factor` × `factor` blocks from the
    // region's corner; bands of rows a multiple of `factor` high reduce to whole rows of the
    // result, so a region too large to hold in RGBA at once can be reduced band by band.
    static RgbaImage reduce(
        const std::uint8_t* rgba, std::size_t stride, int width, int height, int factor, unsigned threads = 0);
    static RgbaImage blurReduced(const RgbaImage& reduced, int factor, double sigma);

    // The reduction `blurRegion` uses for a region and sigma.
    static int blurFactor(int width, int height, double sigma, double maxPixels);
};

} // namespace zorv
