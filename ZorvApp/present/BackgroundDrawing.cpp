/*
 * Paints backgrounds with `QPainter`: linear, radial and mesh gradients, solid colours, rendered
 * images and shader stills, plus the texture overlays. `draw` chooses by the fill's variant and
 * falls back to a gradient when an image or shader can't be rendered. Linear and radial gradients
 * go through `toStops`, and meshes are rasterised at a capped size and then stretched.
 * `textureAlpha`, `noiseImage` and `drawPattern` supply the overlay's opacity, grain tile and line
 * or dot patterns. The painter's state is saved and restored around each drawing step.
 */
#include "ZorvApp/present/BackgroundDrawing.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/ShaderImages.h"
#include "core/background/BuiltInGradients.h"
#include "core/background/MeshGradientRenderer.h"
#include "core/background/TexturePixels.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorv {

namespace {

// Qt keeps only one stop per position; nudge ties apart so a hard edge stays a hard edge.
QGradientStops toStops(const std::vector<GradientFill::Stop>& sorted)
{
    QGradientStops stops;
    double previous = -1;
    for (const auto& stop : sorted) {
        // If two stops share 0.5, the second becomes 0.500001. The nudge is capped at 1, so
        // positions never leave Qt's 0 to 1 range.
        double position = stop.location;
        if (position <= previous)
            position = std::min(previous + 1e-6, 1.0);
        previous = position;
        stops.append({ position, toQColor(stop.color) });
    }
    return stops;
}

// Turns the painter so that y grows upward about the rectangle's horizontal centre line.
void flip(QPainter& painter, const QRectF& rect)
{
    // This maps y to top + bottom − y; for a rectangle from 10 to 110, y = 10 lands at 110, and
    // the rectangle maps onto itself.
    painter.translate(0, rect.top() + rect.bottom());
    painter.scale(1, -1);
}

void drawMesh(const GradientMesh& mesh, const QRectF& rect, QPainter& painter, bool topDown)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The mesh is rendered at a reduced size, and the draw below scales it up to the full
    // rectangle.
    const QSize raster = BackgroundDrawing::meshRasterSize(rect.width(), rect.height());
    const std::vector<std::uint8_t> bytes = MeshGradientRenderer(mesh).render(raster.width(), raster.height());
    if (bytes.empty())
        return;
    // This `QImage` wraps `bytes` without copying, which works only because the vector outlives
    // every use of the image in this function; each row is width × 4 bytes.
    const QImage image(
        bytes.data(), raster.width(), raster.height(), raster.width() * 4, QImage::Format_RGBA8888_Premultiplied);
    painter.save();
    if (!topDown)
        flip(painter, rect);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, image);
    painter.restore();
}

void drawImageUpright(const QImage& image, const QRectF& rect, QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, image);
    painter.restore();
}

} // namespace

QSize BackgroundDrawing::meshRasterSize(double width, double height)
{
    // For 1920 × 1080 the factor is 384 / 1920 = 0.2, giving 384 × 216. For 100 × 50 the factor is
    // capped at 1, so the size stays as it is.
    const double factor = std::min(kMeshRasterSide / std::max(width, height), 1.0);
    // Each side is at least 2 pixels, so a 1 × 0.3 rectangle still gets a 2 × 2 raster.
    return { std::max(static_cast<int>(std::lround(width * factor)), 2),
        std::max(static_cast<int>(std::lround(height * factor)), 2) };
}

void BackgroundDrawing::drawGradient(const GradientFill& fill, const QRectF& rect, QPainter& painter, bool topDown)
{
    if (fill.kind == GradientFill::Kind::mesh) {
        // A mesh fill without its own mesh is drawn from `meshSeed(2)`.
        drawMesh(fill.mesh ? *fill.mesh : fill.meshSeed(2), rect, painter, topDown);
        return;
    }
    const auto sorted = fill.sortedStops();
    if (sorted.empty())
        return;

    painter.save();
    // `IntersectClip` only narrows any clip the caller already set. It is applied before the flip,
    // in the caller's coordinates.
    painter.setClipRect(rect, Qt::IntersectClip);
    if (!topDown)
        flip(painter, rect);
    const Rect area { rect.x(), rect.y(), rect.width(), rect.height() };
    if (fill.kind == GradientFill::Kind::linear) {
        const auto [start, end] = fill.linearEndpoints(area);
        QLinearGradient gradient(start.x, start.y, end.x, end.y);
        gradient.setStops(toStops(sorted));
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(rect, gradient);
    } else {
        const auto [center, radius] = fill.radialGeometry(area);
        // The radius is kept above zero, so a degenerate geometry still gives a valid radial
        // gradient.
        QRadialGradient gradient(center.x, center.y, std::max(radius, 1e-6));
        gradient.setStops(toStops(sorted));
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(rect, gradient);
    }
    painter.restore();
}

void BackgroundDrawing::draw(
    const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect, QPainter& painter)
{
    // Images and shader stills are rendered at twice the rectangle's size; a 200 × 100 rectangle
    // asks for 400 × 200 pixels.
    const int width = static_cast<int>(std::lround(rect.width() * 2));
    const int height = static_cast<int>(std::lround(rect.height() * 2));
    if (const auto* gradient = std::get_if<GradientFill>(&fill.value)) {
        drawGradient(*gradient, rect, painter, true);
    } else if (const auto* color = std::get_if<RGBA>(&fill.value)) {
        painter.fillRect(rect, toQColor(*color));
    } else if (const auto* image = std::get_if<BackgroundImage>(&fill.value)) {
        if (const auto rendered = BackgroundImages::render(*image, width, height, options))
            drawImageUpright(*rendered, rect, painter);
        else
            drawGradient(BuiltInGradients::all().front().fill, rect, painter, true);
    } else if (const auto* shader = std::get_if<ShaderBackground>(&fill.value)) {
        if (const auto still = ShaderImages::still(*shader, width, height))
            drawImageUpright(*still, rect, painter);
        else
            drawGradient(shader->fallback(), rect, painter, true);
    }
}

double BackgroundDrawing::textureAlpha(const BackgroundTexture& texture)
{
    if (texture.amount <= 0)
        return 0;
    // The amount is capped at 1 and scaled by 0.35, and grain is 1.8 times stronger. For example,
    // grain at 0.5 gives 0.175 × 1.8 = 0.315, and at most 0.63.
    double alpha = std::min(texture.amount, 1.0) * 0.35;
    if (texture.kind == BackgroundTexture::Kind::grain)
        alpha *= 1.8;
    return std::clamp(alpha, 0.0, 1.0);
}

std::optional<QImage> BackgroundDrawing::noiseImage(int width, int height)
{
    // A size that is zero, negative or above 16384 on either side gives no image.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return std::nullopt;
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    // Every call starts from the same seed, so the same size always yields the same pixels.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int y = 0; y < height; ++y) {
        // Each row is written through `scanLine`, because the rows of a `QImage` can be padded
        // beyond `width` bytes.
        std::uint8_t* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Each pixel takes the top 8 bits of the state after one xorshift step.
            row[x] = static_cast<std::uint8_t>(state >> 56);
        }
    }
    return image;
}

void BackgroundDrawing::drawPattern(BackgroundTexture::Kind kind, const QRectF& rect, QPainter& painter, double scale)
{
    const TexturePixels::Geometry geometry = TexturePixels::geometry(kind, scale);
    const double step = geometry.step;
    // Written as a negation so that a NaN step is rejected as well.
    if (!(step >= 2))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    if (kind == BackgroundTexture::Kind::dots) {
        // The winding rule keeps overlapping dots filled; Qt's default odd-even rule would leave
        // their overlaps as holes.
        path.setFillRule(Qt::WindingFill);
        const double radius = geometry.dotRadius;
        for (double y = rect.top() + step / 2; y < rect.bottom(); y += step)
            for (double x = rect.left() + step / 2; x < rect.right(); x += step)
                path.addEllipse(QPointF(x, y), radius, radius);
        painter.fillPath(path, Qt::white);
    } else {
        if (kind == BackgroundTexture::Kind::grid) {
            // Grid lines start one step in from the left and top, so no line lies on those edges.
            for (double x = rect.left() + step; x < rect.right(); x += step) {
                path.moveTo(x, rect.top());
                path.lineTo(x, rect.bottom());
            }
            for (double y = rect.top() + step; y < rect.bottom(); y += step) {
                path.moveTo(rect.left(), y);
                path.lineTo(rect.right(), y);
            }
        } else {
            const double h = rect.height();
            // Each diagonal falls by the rectangle's height across the same width, at 45°.
            // Starting at −h lets lines that begin left of the rectangle still cross its
            // lower-left part.
            for (double t = -h; t < rect.width(); t += step) {
                path.moveTo(rect.left() + t, rect.top());
                path.lineTo(rect.left() + t + h, rect.bottom());
            }
        }
        painter.strokePath(path, QPen(Qt::white, geometry.lineWidth));
    }
    painter.restore();
}

} // namespace zorv
