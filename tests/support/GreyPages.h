#pragma once

#include "core/image/RgbaImage.h"
#include "core/text/RecognitionPrep.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zorv::test {

// Grey screens drawn to the pixel for the recognition tests: grounds, glyph-like ink, windows
// and photos.

inline GreyImage plain(int width, int height, std::uint8_t ground)
{
    return GreyImage { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, ground) };
}

// A ground with glyph-like ink (vertical strokes with gaps) in `box`.
inline void inkIn(GreyImage& image, PixelRect box, std::uint8_t ink)
{
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; x += 3)
            image.row(y)[x] = ink;
}

// A window of `ground` at `box` holding lines of `ink`, as a terminal or a dialog shows them.
inline void window(GreyImage& image, PixelRect box, std::uint8_t ground, std::uint8_t ink)
{
    for (int y = box.y; y < box.y + box.height; ++y)
        std::fill_n(image.row(y) + box.x, box.width, ground);
    for (int y = box.y + 10; y + 14 < box.y + box.height - 6; y += 22)
        inkIn(image, { box.x + 10, y, box.width * 2 / 3, 14 }, ink);
}

// A window for `desktop`: where it lies, its ground and the ink of its lines.
struct Window {
    PixelRect box;
    std::uint8_t ground;
    std::uint8_t ink;
};

// A desktop of `ground` with `windows` drawn on it, the last on top.
inline GreyImage desktop(int width, int height, std::uint8_t ground, const std::vector<Window>& windows)
{
    GreyImage image = plain(width, height, ground);
    for (const Window& w : windows)
        window(image, w.box, w.ground, w.ink);
    return image;
}

// A photo in `box`: a gradient with grain.
inline void photo(GreyImage& image, PixelRect box)
{
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            image.row(y)[x] = static_cast<std::uint8_t>(60 + (x - box.x) / 2 % 100 + ((x * 7 + y * 13) % 41));
}

} // namespace zorv::test
