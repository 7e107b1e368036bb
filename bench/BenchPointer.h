#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/CursorTrack.h"

#include <cmath>

namespace zorv::bench {

// A pointer circling over a 1080p screen for `seconds`, clicking every two seconds.
inline CursorTrack circlingPointer(double seconds)
{
    CursorTrack track;
    for (int i = 0; i <= static_cast<int>(seconds * 60); ++i) {
        const double t = i / 60.0;
        track.samples.push_back({ t, 960 + 600 * std::cos(t * 0.9), 540 + 320 * std::sin(t * 1.3) });
    }
    for (int i = 1; 2.0 * i < seconds; ++i) {
        const double t = 2.0 * i;
        track.clicks.push_back({ t, 960 + 600 * std::cos(t * 0.9), 540 + 320 * std::sin(t * 1.3) });
    }
    track.shapes = { { 18, 24, 2, 2 } };
    return track;
}

// A black arrow with a white edge, 36 × 48 pixels.
inline RgbaImage arrowPointer()
{
    RgbaImage image = RgbaImage::blank(36, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 36 && x <= y * 3 / 4; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            const bool edge = x < 3 || x + 3 > y * 3 / 4 || y > 44;
            p[0] = p[1] = p[2] = edge ? 255 : 0;
            p[3] = 255;
        }
    return image;
}

} // namespace zorv::bench
