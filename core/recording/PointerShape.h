#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace zorv {

// One pointer picture as the display server hands it out: straight-alpha pixels at the
// pointer's own size (one pixel per point here), its hot spot, and the theme name when it has one.
struct PointerImage {
    RgbaImage image;
    int hotspotX = 0;
    int hotspotY = 0;
    std::string name;

    bool operator==(const PointerImage&) const = default;
};

namespace PointerShape {

// Pixels given as premultiplied 0xAARRGGBB words (what the X server's cursor image holds),
// `width` × `height` of them, to a straight-alpha image. Nothing for sizes below 1 or too few words.
RgbaImage fromPremultipliedArgb(int width, int height, std::span<const std::uint32_t> argb);

// The picture enlarged by a whole factor, each pixel a factor × factor block, so the editor can
// scale it down again without blur. Empty for an empty picture or a factor below 1.
RgbaImage enlarged(const RgbaImage& image, int factor);

// Bytes that are equal exactly when two pointers look the same and point at the same spot.
std::string fingerprint(const PointerImage& pointer);

} // namespace PointerShape

} // namespace zorv
