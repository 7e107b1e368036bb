#pragma once

#include "core/background/ShaderBackground.h"

#include <QImage>

#include <optional>

namespace zorv {

// The process's shader renderer seen from Qt: stills and animation frames as images that share
// the renderer's pixels (no copy). Nothing when the renderer draws nothing (a size below 1, or
// switched off); the caller then draws ShaderBackground::fallback(). Sizes above the renderer's
// cap come back smaller: the caller scales them up. Thread-safe.
struct ShaderImages {
    // Cached by the renderer.
    static std::optional<QImage> still(const ShaderBackground& background, int width, int height);
    // `time` is the kernel time, ShaderBackground::shaderTime of the output time.
    static std::optional<QImage> frame(const ShaderBackground& background, int width, int height, double time);
};

} // namespace zorv
