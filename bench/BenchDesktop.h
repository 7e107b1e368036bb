#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <random>

namespace zorv::bench {

inline constexpr int kDesktopWidth = 1920;
inline constexpr int kDesktopHeight = 1080;

// A desktop-like 1920 × 1080 picture: a noisy wallpaper, flat windows with title bars, lines
// of small glyph-like marks and a photo-like noisy block, so compression sees what a real
// screenshot gives it rather than a flat colour or pure noise.
inline const RgbaImage& desktopPicture()
{
    static const RgbaImage image = [] {
        RgbaImage out = RgbaImage::blank(kDesktopWidth, kDesktopHeight);
        std::mt19937 random(42);
        auto put = [&](int x, int y, int r, int g, int b) {
            std::uint8_t* p = out.row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = 255;
        };
        for (int y = 0; y < kDesktopHeight; ++y)
            for (int x = 0; x < kDesktopWidth; ++x)
                put(x, y, 40 + x / 20 + static_cast<int>(random() % 6), 70 + y / 18, 120 + (x + y) / 40);
        struct Window {
            int x, y, w, h;
        };
        const Window windows[] = { { 80, 60, 1100, 760 }, { 700, 300, 1000, 700 } };
        for (const Window& w : windows) {
            for (int y = w.y; y < w.y + w.h; ++y)
                for (int x = w.x; x < w.x + w.w; ++x)
                    put(x, y, y < w.y + 28 ? 225 : 250, y < w.y + 28 ? 225 : 250, y < w.y + 28 ? 228 : 250);
            // Lines of text: runs of dark marks of glyph size with gaps.
            for (int line = w.y + 50; line + 14 < w.y + w.h; line += 22)
                for (int x = w.x + 20; x < w.x + w.w - 40;) {
                    const int glyph = 5 + static_cast<int>(random() % 5);
                    if (random() % 7 == 0) {
                        x += 8;
                        continue;
                    }
                    for (int gy = 0; gy < 12; ++gy)
                        for (int gx = 0; gx < glyph; ++gx)
                            if (random() % 3 == 0)
                                put(x + gx, line + gy, 30, 30, 35 + static_cast<int>(random() % 40));
                    x += glyph + 2;
                }
        }
        for (int y = 700; y < 1000; ++y)
            for (int x = 1300; x < 1800; ++x)
                put(x, y, static_cast<int>(random() % 256), 100 + static_cast<int>(random() % 80),
                    static_cast<int>(random() % 120));
        return out;
    }();
    return image;
}

} // namespace zorv::bench
