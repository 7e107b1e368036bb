/*
 * Composes a screenshot onto a presentation canvas. makeCanvas allocates a bounded, transparent
 * sRGB bitmap, and draw paints onto it in a fixed order: the background fill, an optional texture,
 * the card's blurred shadow and white underlay, the title-bar layer and then the screenshot, each
 * part filled through the card's rounded path. render and backdrop both build a canvas and call
 * draw; render passes a screenshot converted to sRGB, and backdrop passes none. The only shared
 * state is the static thread pool that castShadow blurs with. Point constants are multiplied by a
 * scale that usableScale keeps finite and within (0, 1000].
 */
#include "ZorvApp/present/PresentationRenderer.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/ShaderImages.h"
#include "core/background/BuiltInGradients.h"
#include "core/background/TexturePixels.h"
#include "core/image/AlphaBlur.h"
#include "core/util/ThreadPool.h"

#include <QColorSpace>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorv {

namespace {

// Background images are rendered at no more than this on the longer side and stretched: they
// are soft, and a cached bitmap the size of a huge canvas would cost more than it shows.
constexpr int kMaxBackgroundSide = 8192;
// The reduced shadow mask never holds more pixels than this.
constexpr double kMaxShadowPlanePixels = 16.0 * 1024 * 1024;

bool finite(double value)
{
    return std::isfinite(value);
}

bool finite(const Rect& rect)
{
    return finite(rect.x) && finite(rect.y) && finite(rect.width) && finite(rect.height);
}

// A blank canvas for the layout, or nothing when its size is unusable or beyond the bounds.
std::optional<QImage> makeCanvas(const PresentationLayout& layout)
{
    // This has to come before the rounding: every comparison with NaN is false, so a NaN size
    // would pass the limit checks below and reach the int cast.
    if (!finite(layout.canvasWidth) || !finite(layout.canvasHeight))
        return std::nullopt;
    // Rounding and the floor of 1 give a 1919.6-wide layout 1920 pixels, and a 0.3-wide one a
    // single pixel.
    const double width = std::max(std::round(layout.canvasWidth), 1.0);
    const double height = std::max(std::round(layout.canvasHeight), 1.0);
    // The limits are checked in double before any cast to int. 20000×20000 is refused, because 4e8
    // pixels exceeds 2^28 (268,435,456), even though each side is under 32768.
    if (width > PresentationRenderer::kMaxCanvasSide || height > PresentationRenderer::kMaxCanvasSide
        || width * height > static_cast<double>(PresentationRenderer::kMaxCanvasPixels))
        return std::nullopt;
    QImage canvas(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    // A failed allocation leaves a null image, which is reported as no canvas.
    if (canvas.isNull())
        return std::nullopt;
    // A new QImage's pixels are uninitialised, so the canvas is cleared before anything is blended
    // over it.
    canvas.fill(Qt::transparent);
    canvas.setColorSpace(QColorSpace::SRgb);
    return canvas;
}

// Points become pixels by this; a layout nobody checked may carry anything.
double usableScale(double scale)
{
    // NaN, 0 and -2 become 1, 5000 becomes 1000, and 2 stays 2.
    return finite(scale) && scale > 0 ? std::min(scale, 1000.0) : 1;
}

void drawStretched(const QImage& image, const QRectF& rect, QPainter& painter)
{
    painter.save();
    // The image is usually scaled to fit rect, for example a background capped at 8192 pixels, so
    // the stretch is filtered.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, image);
    painter.restore();
}

bool hasTransparency(const QImage& image)
{
    // An image without an alpha channel is opaque throughout, so no pixels need reading.
    if (!image.hasAlphaChannel())
        return false;
    // Other formats are converted so that every pixel reads as a 32-bit QRgb. qAlpha is the same
    // in straight and premultiplied ARGB32.
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scan stops at the first pixel that is not fully opaque, so only a fully opaque image is
    // read to the end.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

// Processes share one pool for shadow masks; its threads sleep between renders.
ThreadPool& blurPool()
{
    // A function-local static is built once, on first use, even under concurrent calls. At most 8
    // worker threads are used.
    static ThreadPool pool(std::min(ThreadPool::hardwareThreads(), 8));
    return pool;
}

// The card's shadow: its shape rasterised into a coverage plane (reduced for wide blurs, which
// hide any detail finer than a few pixels of it), blurred, and laid down as black.
void castShadow(const QPainterPath& card, const PresentationRenderer::Shadow& shadow, QPainter& painter)
{
    // sigma is half the blur, and the margin of 3·sigma+2 holds the Gaussian's visible tail. For
    // blur 48, sigma is 24 and the margin is 74 pixels on every side.
    const double sigma = shadow.blur / 2;
    const QRectF shape = card.boundingRect().translated(0, shadow.offset);
    const double margin = std::ceil(3 * sigma) + 2;
    const QRectF area = shape.adjusted(-margin, -margin, margin, margin);
    // A NaN or empty area would give a mask with no usable size, so no shadow is drawn.
    if (!finite(area.width()) || !finite(area.height()) || area.isEmpty())
        return;
    // The reduction factor is doubled until the reduced plane fits the pixel cap. A 10000×10000
    // area at factor 1 holds 1e8 pixels; factor 4 gives 6.25e6, which fits.
    double factor = AlphaBlur::reduction(sigma);
    while ((area.width() / factor) * (area.height() / factor) > kMaxShadowPlanePixels)
        factor *= 2;
    // The origin is snapped to whole pixels so that at factor 1 the mask lands on the canvas pixel
    // grid. The +1 covers a partial last pixel.
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const int width = static_cast<int>(std::ceil((area.right() - origin.x()) / factor)) + 1;
    const int height = static_cast<int>(std::ceil((area.bottom() - origin.y()) / factor)) + 1;

    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    mask.fill(Qt::transparent);
    {
        // The painter is scoped so that it ends, and its painting is finished, before the mask's
        // pixels are read below.
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing, true);
        // Scaling first and then translating means the translation is in canvas units. It moves
        // area's corner to the mask's origin and moves the card down by the offset.
        maskPainter.scale(1 / factor, 1 / factor);
        maskPainter.translate(-origin.x(), -origin.y() + shadow.offset);
        maskPainter.fillPath(card, Qt::black);
    }
    // Coverage is the alpha byte; blur it as one plane, then turn it into shadow-black.
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width) * height);
    // The plane is packed with no padding, so its stride is width. Only the alpha byte of each
    // pixel is copied.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            plane[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    // The sigma is divided by the factor because the plane is reduced by it.
    AlphaBlur::gaussian(plane.data(), width, height, width, sigma / factor, &blurPool());
    const double alpha = std::clamp(shadow.alpha, 0.0, 1.0);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The result is premultiplied black, with every colour byte 0 and only alpha set.
            // Coverage 255 at alpha 0.55 gives 140, which is the pixel 0x8C000000.
            const double covered = plane[static_cast<std::size_t>(y) * width + x] * alpha;
            row[x] = static_cast<QRgb>(std::lround(covered)) << 24;
        }
    }
    painter.save();
    // Filtering is needed only when a reduced mask is stretched back up to canvas size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, factor > 1);
    painter.drawImage(QRectF(origin.x(), origin.y(), width * factor, height * factor), mask);
    painter.restore();
}

void drawBar(Presentation::Frame frame, const QRectF& bar, const std::string& url, double scale, QPainter& painter)
{
    const auto colours = PresentationRenderer::barColours(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(bar, colours.fill);
    // The separator is at least one pixel tall: 1 at scale 1 and 1.5 at scale 3.
    const double separator = std::max(0.5 * scale, 1.0);
    painter.fillRect(QRectF(bar.left(), bar.bottom() - separator, bar.width(), separator), colours.separator);

    painter.setPen(Qt::NoPen);
    const double radius = PresentationRenderer::buttonDiameter(scale) / 2;
    const auto centres = PresentationRenderer::buttonCentres(bar, scale);
    // buttonCentres and buttonColours both hold three entries, so the index stays in range.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        painter.setBrush(PresentationRenderer::buttonColours()[i]);
        painter.drawEllipse(centres[i], radius, radius);
    }
    // The window frame has no pill or text, and its bar colours leave those entries invalid, so it
    // stops after the buttons.
    if (frame == Presentation::Frame::window) {
        painter.restore();
        return;
    }
    const auto pill = PresentationRenderer::addressPill(bar, scale);
    // addressPill gives nothing on a bar too narrow for it. Only the buttons are drawn then.
    if (!pill) {
        painter.restore();
        return;
    }
    painter.setBrush(colours.pill);
    painter.drawRoundedRect(*pill, 7 * scale, 7 * scale);
    if (!url.empty()) {
        QFont font;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(12 * scale))));
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(url);
        const double textWidth = metrics.horizontalAdvance(text);
        const double textHeight = metrics.height();
        // The text is centred in the pill but starts no further left than a 10-point inset. Its
        // box is at most the pill width minus both insets. At scale 1, with a 300-wide pill and
        // 400-wide text, the text starts at pill.left+10 and is elided to 280.
        const double left = std::max(pill->left() + 10 * scale, pill->center().x() - textWidth / 2);
        const double width = std::min(pill->width() - 20 * scale, textWidth);
        // Nothing is drawn when no width is left for the text.
        if (width > 0) {
            const QRectF box(left, pill->center().y() - textHeight / 2, width, textHeight);
            painter.setFont(font);
            painter.setPen(colours.text);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                metrics.elidedText(text, Qt::ElideRight, width));
        }
    }
    painter.restore();
}

// Fills the part of the card inside `part` with `image` laid over `target`: the card's rounded
// edge stays smooth, which a clip path would not keep.
void fillCardPart(
    const QPainterPath& card, const QRectF& part, const QImage& image, const QRectF& target, QPainter& painter)
{
    // These guards also keep the divisions below free of zero: a null image has zero width, and an
    // empty target has no extent.
    if (image.isNull() || target.isEmpty())
        return;
    QPainterPath region;
    region.addRect(part);
    QBrush brush(image);
    QTransform transform;
    transform.translate(target.left(), target.top());
    // The brush transform maps image pixels onto target. A 1000-pixel-wide image laid over a
    // 500-wide target is scaled by 0.5.
    transform.scale(target.width() / image.width(), target.height() / image.height());
    brush.setTransform(transform);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Filtering is used only when the sizes really differ, so a screenshot laid out 1:1 keeps its
    // exact pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
        std::abs(target.width() - image.width()) > 1e-6 || std::abs(target.height() - image.height()) > 1e-6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    // Filling the path where the card meets part, with antialiasing on, keeps the card's curved
    // corner smooth inside the part.
    painter.drawPath(card.intersected(region));
    painter.restore();
}

} // namespace

namespace {

// The painter's image when `canvas` is all of it and nothing shifts, turns, clips or blends
// what is painted: then pixels can be worked out directly.
QImage* wholeBitmap(const QRectF& canvas, QPainter& painter)
{
    QPaintDevice* device = painter.device();
    // The device type is checked before the static_cast, so only a real QImage is cast.
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Any of these painter states would change what painting does to the pixels. Writing the
    // pixels directly would ignore them, so in that case the painter is used instead.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1
        || canvas != QRectF(image->rect()) || !painter.transform().isIdentity() || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return nullptr;
    return image;
}

} // namespace

void PresentationRenderer::drawTexture(
    const BackgroundTexture& texture, const QRectF& canvas, double scale, QPainter& painter, TextureDrawing way)
{
    const double alpha = BackgroundDrawing::textureAlpha(texture);
    // Written as !(alpha > 0) so that a NaN alpha is skipped too.
    if (!(alpha > 0) || canvas.isEmpty())
        return;
    const bool grain = texture.kind == BackgroundTexture::Kind::grain;
    // A tile is about half a point, and never less than one pixel: scale 2 gives 1, scale 3 gives
    // round(1.5) = 2, and scale 1 gives 1.
    const double tile = std::max(std::round(scale * 0.5), 1.0);
    // The tile counts are rounded up, so the noise covers the canvas and the last tile may
    // overhang it.
    const int columns = static_cast<int>(std::ceil(canvas.width() / tile));
    const int rows = static_cast<int>(std::ceil(canvas.height() / tile));
    // Dots and grain are worked out per pixel; a painter's few long strokes of grid and lines cost little.
    const bool perPixel = grain || texture.kind == BackgroundTexture::Kind::dots;
    // Pixels are written directly only when fast drawing is asked for, the kind is dots or grain,
    // and the painter targets a whole plain bitmap.
    if (QImage* image = way == TextureDrawing::fast && perPixel ? wholeBitmap(canvas, painter) : nullptr) {
        // TexturePixels takes its stride in 32-bit pixels, hence bytesPerLine / 4.
        const TexturePixels::Canvas pixels { reinterpret_cast<std::uint32_t*>(image->bits()), image->width(),
            image->height(), image->bytesPerLine() / 4 };
        if (grain) {
            // If noiseImage gives nothing, the grain is skipped on both paths.
            if (const auto noise = BackgroundDrawing::noiseImage(columns, rows))
                TexturePixels::softLight(pixels, noise->constBits(), noise->width(), noise->height(),
                    noise->bytesPerLine(), static_cast<int>(tile), alpha);
        } else {
            TexturePixels::difference(
                pixels, TexturePixels::coverage(texture.kind, image->width(), image->height(), scale), alpha);
        }
        return;
    }
    painter.save();
    // The clip keeps overhanging noise tiles and pattern strokes inside the canvas.
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.setOpacity(alpha);
    if (grain) {
        if (const auto noise = BackgroundDrawing::noiseImage(columns, rows)) {
            painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // Smoothing is off so that each noise pixel becomes a crisp tile-sized block.
            painter.drawImage(QRectF(0, 0, tile * columns, tile * rows), *noise);
        }
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        BackgroundDrawing::drawPattern(texture.kind, canvas, painter, scale);
    }
    painter.restore();
}

std::optional<PresentationRenderer::Shadow> PresentationRenderer::shadow(double amount, double scale)
{
    // Written as !(amount > 0) so that NaN gives no shadow as well as 0 and below.
    if (!(amount > 0))
        return std::nullopt;
    const double s = std::min(amount, 1.0);
    const double k = usableScale(scale);
    // The amount is capped at 1. Amount 0.5 at scale 2 gives offset 14, blur 48 and alpha 0.375.
    return Shadow { 14 * k * s, 48 * k * s, 0.2 + 0.35 * s };
}

double PresentationRenderer::cornerRadius(const PresentationLayout& layout, const Presentation& presentation)
{
    const double wanted = usableScale(layout.scale) * presentation.cornerRadius;
    // A 12-point radius at scale 2 wants 24 pixels, but it is capped at half of the card's smaller
    // side.
    const double radius = std::min({ wanted, layout.window.width / 2, layout.window.height / 2 });
    // A non-positive or NaN result becomes 0.
    return radius > 0 ? radius : 0;
}

std::optional<QRectF> PresentationRenderer::addressPill(const QRectF& bar, double scale)
{
    // The pill is up to 460 points wide, but no wider than half the bar. At scale 1, a 400-wide
    // bar gets a 200-wide pill, and a 150-wide bar gets none, because 75 ≤ 80.
    const double width = std::min(460 * scale, bar.width() / 2);
    if (width <= 80 * scale)
        return std::nullopt;
    const double height = 24 * scale;
    return QRectF(bar.center().x() - width / 2, bar.center().y() - height / 2, width, height);
}

std::array<QPointF, 3> PresentationRenderer::buttonCentres(const QRectF& bar, double scale)
{
    const double y = bar.center().y();
    // The buttons' centres sit 20, 40 and 60 points from the bar's left edge, on its vertical
    // centre.
    return { QPointF(bar.left() + 20 * scale, y), QPointF(bar.left() + 40 * scale, y),
        QPointF(bar.left() + 60 * scale, y) };
}

PresentationRenderer::BarColours PresentationRenderer::barColours(Presentation::Frame frame)
{
    switch (frame) {
    case Presentation::Frame::browserDark:
        return { QColor(0x2C, 0x2C, 0x2E), QColor(0x1C, 0x1C, 0x1E), QColor(0x3A, 0x3A, 0x3C),
            QColor::fromRgbF(0.85f, 0.85f, 0.85f) };
    case Presentation::Frame::window:
        // A window bar has no pill or text, so those colours are left invalid.
        return { QColor(0xE8, 0xE8, 0xE8), QColor(0xD1, 0xD1, 0xD6), QColor(), QColor() };
    case Presentation::Frame::browserLight:
    // browserLight, none and any value outside the enum all get the light colours below.
    case Presentation::Frame::none:
        break;
    }
    return { QColor(0xF2, 0xF2, 0xF7), QColor(0xD1, 0xD1, 0xD6), QColor(0xFF, 0xFF, 0xFF),
        QColor::fromRgbF(0.35f, 0.35f, 0.35f) };
}

const std::array<QColor, 3>& PresentationRenderer::buttonColours()
{
    static const std::array<QColor, 3> colours
        = { QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40) };
    return colours;
}

void PresentationRenderer::drawShadow(const QPainterPath& shape, const Shadow& shadow, QPainter& painter)
{
    castShadow(shape, shadow, painter);
}

void PresentationRenderer::drawBackground(
    const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect, QPainter& painter)
{
    if (rect.isEmpty() || !finite(rect.width()) || !finite(rect.height()))
        return;
    // Bitmap sources are made at the rectangle's pixel size, the longer side bounded.
    const double factor = std::min(1.0, kMaxBackgroundSide / std::max(rect.width(), rect.height()));
    const int width = std::max(1, static_cast<int>(std::lround(rect.width() * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(rect.height() * factor)));
    if (const auto* image = std::get_if<BackgroundImage>(&fill.value)) {
        // An image that cannot be rendered falls back to the first built-in gradient. The shader
        // branch falls back to its own gradient in the same way.
        if (const auto rendered = BackgroundImages::render(*image, width, height, options))
            drawStretched(*rendered, rect, painter);
        else
            BackgroundDrawing::drawGradient(BuiltInGradients::all().front().fill, rect, painter, true);
    } else if (const auto* shader = std::get_if<ShaderBackground>(&fill.value)) {
        if (const auto still = ShaderImages::still(*shader, width, height))
            drawStretched(*still, rect, painter);
        else
            BackgroundDrawing::drawGradient(shader->fallback(), rect, painter, true);
    } else {
        BackgroundDrawing::draw(fill, options, rect, painter);
    }
}

void PresentationRenderer::draw(
    const QImage* image, const PresentationLayout& layout, const Presentation& presentation, QPainter& painter)
{
    // A canvas that is non-finite or has no area draws nothing and leaves the painter untouched.
    if (!finite(layout.canvasWidth) || !finite(layout.canvasHeight) || layout.canvasWidth <= 0
        || layout.canvasHeight <= 0)
        return;
    const double scale = usableScale(layout.scale);
    const QRectF canvas(0, 0, layout.canvasWidth, layout.canvasHeight);
    // Both return paths below restore this save, so the caller's painter state comes back
    // unchanged.
    painter.save();

    const BackgroundFill fill = BackgroundStore::shared().fill(presentation.backdrop);
    drawBackground(fill, presentation.imageOptions, canvas, painter);

    const BackgroundTexture& texture = presentation.texture;
    // The texture is skipped over a clear fill, when its kind is none, and when its amount is 0.
    if (!std::holds_alternative<BackgroundFill::Clear>(fill.value) && texture.kind != BackgroundTexture::Kind::none
        && texture.amount > 0)
        drawTexture(texture, canvas, scale, painter, TextureDrawing::fast);

    // Without a finite window of positive size, only the background and texture are drawn.
    if (!finite(layout.window) || !finite(layout.image) || layout.window.width <= 0 || layout.window.height <= 0) {
        painter.restore();
        return;
    }
    const QRectF window = toQt(layout.window);
    const double radius = cornerRadius(layout, presentation);
    QPainterPath card;
    card.setFillRule(Qt::WindingFill);
    card.addRoundedRect(window, radius, radius);

    // Antialiasing is turned on here, after the background, for the card's edges, its shadow mask
    // and its fills.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shadow and the white underlay are drawn only for a positive shadow amount.
    if (const auto cast = shadow(presentation.shadow, scale)) {
        castShadow(card, *cast, painter);
        // The white card shows only through a screenshot's transparent pixels; under an opaque
        // one it would only leave a light fringe along the card's smooth edge.
        if (!image || hasTransparency(*image))
            painter.fillPath(card, Qt::white);
    }

    const QRectF imageRect = toQt(layout.image);
    if (presentation.frame != Presentation::Frame::none) {
        // The bar's height is given per frame in points and multiplied by the scale.
        const QRectF bar(window.left(), window.top(), window.width(), scale * barHeight(presentation.frame));
        // The bar is drawn into its own small layer, then laid into the card's shape. Over a
        // screenshot it fills the whole pixel row its lower edge ends in, so no background
        // shows through where two smoothed edges would meet.
        const QRect pixels = bar.toAlignedRect();
        // The layer spans the whole pixels the bar touches. It is filled with the bar colour
        // first, so partly covered edge pixels are bar-coloured rather than transparent.
        QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (!layer.isNull()) {
            layer.fill(barColours(presentation.frame).fill);
            {
                QPainter barPainter(&layer);
                // The translation lets drawBar work in canvas coordinates while it paints into the
                // layer.
                barPainter.translate(-pixels.topLeft());
                drawBar(presentation.frame, bar, presentation.urlText, scale, barPainter);
            }
            QRectF part = bar;
            // With a screenshot, the bar's part reaches down to the end of its last pixel row, but
            // never below the card.
            if (image)
                part.setBottom(std::min<double>(pixels.y() + pixels.height(), window.bottom()));
            // The layer's target is its own aligned pixel rect, so it is laid down 1:1 without
            // filtering.
            fillCardPart(card, part, layer, QRectF(pixels), painter);
        }
    }
    // The screenshot is drawn last, so it covers the lower edge of the bar's part where the two
    // overlap.
    if (image && !image->isNull())
        fillCardPart(card, imageRect, *image, imageRect, painter);
    painter.restore();
}

std::optional<QImage> PresentationRenderer::backdrop(const PresentationLayout& layout, const Presentation& presentation)
{
    auto canvas = makeCanvas(layout);
    if (!canvas)
        return std::nullopt;
    // The painter draws into the image held by the optional. It is ended before the image is
    // returned, so all painting is finished.
    QPainter painter(&*canvas);
    draw(nullptr, layout, presentation, painter);
    painter.end();
    return canvas;
}

std::optional<Capture> PresentationRenderer::render(const Capture& capture, const Presentation& presentation)
{
    if (capture.image.isNull())
        return std::nullopt;
    const double scale = usableScale(capture.scale);
    // The layout is computed from the screenshot's pixel size and the clamped scale.
    const auto layout = PresentationLayout::compute(capture.image.width(), capture.image.height(), scale, presentation);
    auto canvas = makeCanvas(layout);
    if (!canvas)
        return std::nullopt;

    // The background is drawn in sRGB; a screenshot tagged with another space is brought into it
    // so its colours keep their meaning on the shared canvas.
    QImage screenshot = capture.image;
    const QColorSpace space = screenshot.colorSpace();
    // An untagged screenshot, whose space is invalid, is taken as sRGB. If conversion fails, the
    // original pixels are kept.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        QImage converted = screenshot.convertedToColorSpace(QColorSpace::SRgb);
        if (!converted.isNull())
            screenshot = std::move(converted);
    }
    // With a pixel ratio of 1, the screenshot is handled by its pixel count, which is what the
    // layout was computed from.
    screenshot.setDevicePixelRatio(1);

    QPainter painter(&*canvas);
    draw(&screenshot, layout, presentation, painter);
    painter.end();
    // The composed canvas replaces the image, keeping the layout's scale and the capture's history
    // id.
    return Capture { std::move(*canvas), layout.scale, capture.historyID };
}

} // namespace zorv
