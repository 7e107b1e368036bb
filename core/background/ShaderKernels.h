#pragma once

#include "core/background/ShaderBackground.h"

#include <array>
#include <cstdint>

namespace zorv {

// What every pattern kernel is given: the three colours, the pixel size and the controls, as the
// floats the kernels compute with. Built from a clamped ShaderBackground.
struct ShaderParams {
    std::array<float, 3> c0 {};
    std::array<float, 3> c1 {};
    std::array<float, 3> c2 {};
    float width = 1;
    float height = 1;
    float scale = 0;
    float detail = 0;
    float variation = 0;
    float time = 0; // 0 for stills

    static ShaderParams make(const ShaderBackground& background, int width, int height, double time);
};

// The pattern kernels, one pixel at a time, written as plainly as the mathematics reads. They are
// the reference the renderer's vector path is checked against, and the one place to read what a
// pattern does. Pure functions; any thread.
namespace shaderkernels {

struct Vec2 {
    float x = 0;
    float y = 0;
};
using Color = std::array<float, 3>;

float fract(float x);
float hash(Vec2 p);
float noise(Vec2 p);
float fbm(Vec2 p, int octaves);
float smoothstep(float edge0, float edge1, float x);
// 2 + round(detail * 4): 2...6.
int octaves(float detail);
// The pixel's position: the shorter side spans -1...1, y grows downward.
Vec2 coords(const ShaderParams& p, int x, int y);

Color flow(const ShaderParams& p, int x, int y);
Color aurora(const ShaderParams& p, int x, int y);
Color chrome(const ShaderParams& p, int x, int y);
Color halftone(const ShaderParams& p, int x, int y);
Color shade(ShaderBackground::Kind kind, const ShaderParams& p, int x, int y);

// A colour channel to its 8-bit value: clamped to 0...1 (a NaN is 0), then rounded half up.
std::uint8_t toByte(float channel);

} // namespace shaderkernels

} // namespace zorv
