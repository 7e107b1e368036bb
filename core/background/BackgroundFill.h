#pragma once

#include "core/background/BackgroundImage.h"
#include "core/background/GradientFill.h"
#include "core/background/ShaderBackground.h"
#include "core/geometry/Color.h"

#include <variant>

namespace zorv {

// What a backdrop resolves to for drawing (Presentation::Backdrop::fill). Exists only while
// drawing; it has no stored form.
struct BackgroundFill {
    // Draw nothing: the background stays transparent.
    struct Clear {
        bool operator==(const Clear&) const = default;
    };

    std::variant<GradientFill, RGBA, BackgroundImage, ShaderBackground, Clear> value;

    bool operator==(const BackgroundFill&) const = default;

    static BackgroundFill gradient(GradientFill fill) { return { std::move(fill) }; }
    static BackgroundFill solid(RGBA color) { return { color }; }
    static BackgroundFill image(BackgroundImage image) { return { std::move(image) }; }
    static BackgroundFill shader(ShaderBackground shader) { return { std::move(shader) }; }
    static BackgroundFill clear() { return { Clear {} }; }

    bool isImage() const { return std::holds_alternative<BackgroundImage>(value); }
};

} // namespace zorv
