#pragma once

#include "core/capture/GrayFrame.h"
#include "core/image/RgbaImage.h"

#include <cstdint>
#include <random>

namespace zorv::test {

// A tall grey page of seeded random rows: no two rows alike, so every shift but the true one
// costs far more than the matching tolerance.
inline GrayFrame randomPage(std::int64_t width, std::int64_t height, std::uint32_t seed)
{
    std::mt19937 random(seed);
    GrayFrame page { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height)) };
    for (auto& value : page.pixels)
        value = static_cast<std::uint8_t>(random() & 0xFF);
    return page;
}

// `height` rows of `page` from row `top`.
inline GrayFrame window(const GrayFrame& page, std::int64_t top, std::int64_t height)
{
    GrayFrame out { page.width, height, {} };
    out.pixels.assign(page.row(top), page.row(top) + height * page.width);
    return out;
}

// A frame of one grey value.
inline GrayFrame uniform(std::int64_t width, std::int64_t height, std::uint8_t value)
{
    return GrayFrame { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), value) };
}

// Colour of cell `cell` of row `row` of a test page: distinct for every row, and far apart in
// grey between rows, so that shifted views never line up by accident.
inline void pageCellColour(std::int64_t row, int cell, std::uint8_t* rgba)
{
    std::uint32_t h = static_cast<std::uint32_t>(row) * 2654435761u + static_cast<std::uint32_t>(cell) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    rgba[0] = static_cast<std::uint8_t>(h);
    rgba[1] = static_cast<std::uint8_t>(h >> 8);
    rgba[2] = static_cast<std::uint8_t>(h >> 16);
    rgba[3] = 255;
}

// An RGBA page of `height` rows whose row r shows page row r + firstRow: cells of 8 pixels, each
// of its own colour.
inline RgbaImage colourPage(int width, int height, std::int64_t firstRow = 0)
{
    RgbaImage page = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* px = page.row(y);
        for (int x = 0; x < width; ++x, px += 4)
            pageCellColour(y + firstRow, x / 8, px);
    }
    return page;
}

} // namespace zorv::test
