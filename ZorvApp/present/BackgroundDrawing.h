#pragma once

#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundImageOptions.h"
#include "core/background/BackgroundTexture.h"
#include "core/background/GradientFill.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace zorv {

// Everything that paints a background: gradients (linear, radial, mesh), every resolved fill and
// the texture overlays. Gradient geometry is defined top-down; `topDown` is false only for a
// painter whose y axis has been turned to grow upward, so a gradient looks the same in both.
// Pure drawing into the painter given; safe on any thread with its own painter.
struct BackgroundDrawing {
    static void drawGradient(const GradientFill& fill, const QRectF& rect, QPainter& painter, bool topDown = true);
    // Images and shader stills are drawn from sources rendered at twice the rectangle's size; a
    // missing image draws the first built-in gradient, a shader the renderer can't draw (switched
    // off) its fallback gradient, and a clear fill nothing.
    static void draw(
        const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect, QPainter& painter);

    // The opacity of a texture overlay.
    static double textureAlpha(const BackgroundTexture& texture);
    // The grain tile: deterministic grey noise, the same for the same size.
    static std::optional<QImage> noiseImage(int width, int height);
    // White dots, grid or diagonal lines with the kind's spacing times `scale`; nothing for
    // other kinds or a step below 2 pixels. The caller sets opacity, blending and clipping.
    static void drawPattern(BackgroundTexture::Kind kind, const QRectF& rect, QPainter& painter, double scale);

    // Meshes are rasterised at no more than this on the longer side, then stretched.
    static constexpr int kMeshRasterSide = 384;
    // The raster size of a mesh drawn into width × height.
    static QSize meshRasterSize(double width, double height);
};

} // namespace zorv
