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

// An RGBA page like a terminal listing of numbered lines: `lineHeight`-row lines of dark ink on
// white, each the same words after its own number. Shifted views by whole lines differ only in a
// few digit pixels, so a wrong shift costs little more than the right one.
inline RgbaImage numberedLinesPage(int width, int height, std::int64_t firstRow = 0, int lineHeight = 16)
{
    // 3 x 5 digits, one row of three bits each, top first.
    static constexpr std::uint16_t kDigits[10][5]
        = { { 7, 5, 5, 5, 7 }, { 2, 6, 2, 2, 7 }, { 7, 1, 7, 4, 7 }, { 7, 1, 7, 1, 7 }, { 5, 5, 7, 1, 1 },
              { 7, 4, 7, 1, 7 }, { 7, 4, 7, 5, 7 }, { 7, 1, 1, 1, 1 }, { 7, 5, 7, 5, 7 }, { 7, 5, 7, 1, 7 } };
    constexpr int kScale = 2; // each font bit is 2 x 2 pixels
    RgbaImage page = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        const std::int64_t pageRow = y + firstRow;
        const std::int64_t line = pageRow / lineHeight;
        const int inLine = static_cast<int>(pageRow % lineHeight);
        const int glyphRow = (inLine - 3) / kScale; // glyph rows 3 … 12 of each line
        std::uint8_t* px = page.row(y);
        for (int x = 0; x < width; ++x, px += 4) {
            bool ink = false;
            if (inLine >= 3 && glyphRow < 5) {
                const int cell = x / (4 * kScale); // a digit and a blank column
                const int bit = (x / kScale) % 4;
                if (cell < 3 && bit < 3) {
                    std::int64_t digit = line;
                    for (int c = 2; c > cell; --c)
                        digit /= 10;
                    ink = (kDigits[digit % 10][glyphRow] >> (2 - bit)) & 1;
                } else if (cell >= 4) {
                    // The same "words" on every line: dashes of ink of varying length.
                    ink = glyphRow == 2 && (x * 7 / 5) % 9 < 6;
                }
            }
            const std::uint8_t value = ink ? 20 : 250;
            px[0] = px[1] = px[2] = value;
            px[3] = 255;
        }
    }
    return page;
}

} // namespace zorv::test
