/*
 * Draws one output frame of a recording: the source video, cropped and scaled by the scene's
 * camera, over a still or animated backdrop, with the card's rounded edges blended at the image's
 * border, cursor sprites with shadows and click rings on top, and motion blur made by averaging
 * sub-frames at the scene's shutter offsets. The constructor prepares everything that doesn't
 * change per frame: sprites, ring, backdrop, edge mask, decoration overlay and texture. render
 * checks its input and then picks a plain path, a banded blur when the view moves, a
 * nearest-sample blur for fast opaque pans, or a pointer-only blur when the view stands still. The
 * per-thread Scratch buffers and a caller-kept canvas let later frames skip work the earlier ones
 * already did.
 */
#include "ZorvApp/recordingeditor/RecordingRenderer.h"

#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/present/ShaderImages.h"
#include "core/image/AlphaBlur.h"
#include "core/image/FrameAverage.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorv {

namespace {

// Every image blended pixel by pixel (backdrop, overlay, sprites, layers, canvas) is in this
// format, so rows can be copied and mixed byte for byte at 4 bytes a pixel.
constexpr QImage::Format kCanvasFormat = QImage::Format_ARGB32_Premultiplied;
// The ring is drawn once at this size and scaled to each ring's diameter in pointerStamps.
constexpr int kRingSide = 200;
// Output pixels the view must sweep across one shutter before blur sub-frames skip smoothing.
constexpr double kPlainSamplingTravel = 3;
// Bytes of one band of motion-blur rows: its layer and sums stay in the processor's cache.
constexpr std::size_t kBlurBandBytes = 512 * 1024;

// The look of a recording without a background: black around the video, square corners.
Presentation plainPresentation()
{
    Presentation presentation;
    presentation.backdrop = Presentation::Backdrop::solid(RGBA { 0, 0, 0, 1 });
    presentation.padding = 0;
    presentation.cornerRadius = 0;
    presentation.shadow = 0;
    presentation.aspect.reset();
    presentation.frame = Presentation::Frame::none;
    presentation.urlText.clear();
    presentation.imageOptions = BackgroundImageOptions {};
    presentation.texture = BackgroundTexture::none;
    return presentation;
}

// A canvas outside these bounds leaves canvasSize empty, so render reports the output as too large
// and the constructor prepares no backdrop or mask.
bool usableCanvas(const RecordingLayout& layout)
{
    return layout.canvasWidth >= 1 && layout.canvasHeight >= 1
        && layout.canvasWidth <= PresentationRenderer::kMaxCanvasSide
        && layout.canvasHeight <= PresentationRenderer::kMaxCanvasSide
        && layout.canvasWidth * layout.canvasHeight <= PresentationRenderer::kMaxCanvasPixels;
}

// Pixels at the edges of the image's box the video may leave uncovered: those its rectangle
// only touches, with one more for rounding.
constexpr int kBoxEdge = 2;

// Copies the pixels of `area` from `from` (same size; transparent without one) into `to` row by
// row: either may wrap a buffer with its own stride.
void copyPixels(const QImage* from, QImage& to, const QRect& area)
{
    // Only the destination's bounds clip the area; the source must be at least as large.
    const QRect clipped = area.intersected(to.rect());
    if (clipped.isEmpty())
        return;
    // For example, an area at x 10 and 5 wide copies 20 bytes per row from byte 40.
    const auto bytes = static_cast<std::size_t>(clipped.width()) * 4;
    const auto offset = static_cast<std::size_t>(clipped.x()) * 4;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        if (from)
            std::memcpy(to.scanLine(y) + offset, from->constScanLine(y) + offset, bytes);
        else
            std::memset(to.scanLine(y) + offset, 0, bytes);
    }
}

void copyPixels(const QImage& from, QImage& to)
{
    copyPixels(&from, to, to.rect());
}

// Missing, null or failed conversions all become nothing, so callers can treat any present image
// as row-copyable canvas pixels.
std::optional<QImage> asCanvasFormat(std::optional<QImage> image)
{
    if (!image || image->isNull())
        return std::nullopt;
    if (image->format() != kCanvasFormat)
        *image = image->convertToFormat(kCanvasFormat);
    if (image->isNull())
        return std::nullopt;
    return image;
}

} // namespace

RecordingRenderer::RecordingRenderer(const CursorTrack& track, const std::vector<QImage>& cursorImages,
    const RecordingEdits& edits, QSize sourceSize, int fps, std::optional<QSizeF> maxOutput,
    std::vector<double> sourceFrameTimes)
    : scene_(track, edits, sourceSize.width(), sourceSize.height(), fps,
        maxOutput ? std::optional(RecordingScene::OutputCap { maxOutput->width(), maxOutput->height() }) : std::nullopt,
        std::move(sourceFrameTimes))
    , sourceSize_(sourceSize)
{
    // Cursor images and track shapes are paired by index; surplus entries of the longer list get
    // no sprite.
    const std::size_t pairs = std::min(cursorImages.size(), track.shapes.size());
    for (std::size_t i = 0; i < pairs; ++i)
        sprites_.push_back(withShadow(cursorImages[i], track.shapes[i].width));
    ring_ = makeRing();

    const RecordingLayout& layout = scene_.layout();
    // Without a usable canvas the box stays empty and no backdrop, mask, overlay or texture is
    // made.
    if (!usableCanvas(layout))
        return;
    // The smallest whole-pixel rectangle holding the image, clipped to the canvas: an image at x
    // 10.3 and 100.4 wide gives columns 10 through 110.
    imageBox_
        = QRectF(layout.image.x, layout.image.y, layout.image.width, layout.image.height)
              .toAlignedRect()
              .intersected(QRect(0, 0, static_cast<int>(layout.canvasWidth), static_cast<int>(layout.canvasHeight)));
    // When the video fills the canvas there is no backdrop and no mask, so render draws on a
    // transparent canvas and applyMask does nothing.
    if (scene_.videoFillsCanvas())
        return;

    const RecordingStyle& style = scene_.style();
    const Presentation presentation = style.backgroundOn ? style.background : plainPresentation();
    const PresentationLayout present = layout.presentationLayout();
    backdrop_ = asCanvasFormat(PresentationRenderer::backdrop(present, presentation));
    prepareMask(presentation);

    const auto* shader = std::get_if<Presentation::Backdrop::Shader>(&presentation.backdrop.value);
    // Only an animated shader background is redrawn per frame; any other backdrop is the single
    // image made above.
    if (!style.backgroundOn || !shader || !shader->background.isAnimated())
        return;
    animated_ = shader->background;
    // The same presentation over a transparent backdrop: everything it draws except the backdrop,
    // laid over each shader frame.
    Presentation decorations = presentation;
    decorations.backdrop = Presentation::Backdrop::transparent();
    overlay_ = asCanvasFormat(PresentationRenderer::backdrop(present, decorations));

    const BackgroundTexture& texture = presentation.texture;
    if (texture.kind == BackgroundTexture::Kind::none)
        return;
    const QSize canvas = canvasSize();
    QImage image(canvas, kCanvasFormat);
    if (image.isNull())
        return;
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        if (texture.kind == BackgroundTexture::Kind::grain) {
            // Grain cells are half the layout scale in pixels, rounded and at least 1: at scale 3
            // a cell is 2 px, so a noise image of half the canvas's width and height is drawn
            // doubled, unsmoothed, giving hard 2-pixel squares.
            const double cell = std::max(std::round(layout.scale * 0.5), 1.0);
            const auto noise = BackgroundDrawing::noiseImage(static_cast<int>(std::ceil(canvas.width() / cell)),
                static_cast<int>(std::ceil(canvas.height() / cell)));
            // Without noise there is no texture, and animated frames are drawn without one.
            if (!noise)
                return;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(0, 0, noise->width() * cell, noise->height() * cell), *noise);
        } else {
            BackgroundDrawing::drawPattern(texture.kind, QRectF(QPointF(0, 0), QSizeF(canvas)), painter, layout.scale);
        }
    }
    // isGrain picks soft light over difference when animatedBackdrop blends the texture.
    texture_ = Texture { std::move(image), texture.kind == BackgroundTexture::Kind::grain,
        BackgroundDrawing::textureAlpha(texture) };
}

QSize RecordingRenderer::canvasSize() const
{
    const RecordingLayout& layout = scene_.layout();
    if (!usableCanvas(layout))
        return {};
    return { static_cast<int>(layout.canvasWidth), static_cast<int>(layout.canvasHeight) };
}

// Rasterizes, antialiased, where the rounded window card meets the image rectangle into a coverage
// map over the image's box, and keeps only the pixels not fully covered. With an empty box no mask
// is made and applyMask stays off.
void RecordingRenderer::prepareMask(const Presentation& presentation)
{
    if (imageBox_.isEmpty())
        return;
    const RecordingLayout& layout = scene_.layout();
    const double radius = PresentationRenderer::cornerRadius(layout.presentationLayout(), presentation);
    QPainterPath card;
    card.setFillRule(Qt::WindingFill);
    card.addRoundedRect(
        QRectF(layout.window.x, layout.window.y, layout.window.width, layout.window.height), radius, radius);
    QPainterPath image;
    image.addRect(QRectF(layout.image.x, layout.image.y, layout.image.width, layout.image.height));

    QImage coverage(imageBox_.size(), QImage::Format_Alpha8);
    if (coverage.isNull())
        return;
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Shifts canvas coordinates so the box's top-left corner lands on the coverage map's first
        // pixel.
        painter.translate(-imageBox_.topLeft());
        painter.fillPath(card.intersected(image), Qt::white);
    }
    // Only the pixels the card covers partly or not at all need blending; the rest is video.
    for (int y = 0; y < coverage.height(); ++y) {
        const std::uint8_t* row = coverage.constScanLine(y);
        for (int x = 0; x < coverage.width(); ++x)
            if (row[x] != 255)
                edges_.push_back({ static_cast<std::uint32_t>(x + imageBox_.x()),
                    static_cast<std::uint32_t>(y + imageBox_.y()), row[x] });
    }
    hasMask_ = true;
}

// Builds a cursor sprite with a soft drop shadow and a margin of 4 points on every side for it.
// For a 64 px cursor 32 points wide, p is 2: the margin is 8 px, the sprite 80 by 80, the shadow 2
// px lower and blurred with 3.
std::optional<RecordingRenderer::Sprite> RecordingRenderer::withShadow(const QImage& image, double pointWidth)
{
    if (image.isNull())
        return std::nullopt;
    const QImage cursor = image.convertToFormat(kCanvasFormat);
    // Clamping the point width to 1 keeps p finite for zero or negative widths.
    const double p = cursor.width() / std::max(pointWidth, 1.0); // sprite pixels per point
    const int margin = static_cast<int>(std::round(4 * p));
    const int width = cursor.width() + 2 * margin;
    const int height = cursor.height() + 2 * margin;
    QImage sprite(width, height, kCanvasFormat);
    QImage shade(width, height, QImage::Format_Alpha8);
    if (sprite.isNull() || shade.isNull() || cursor.isNull())
        return std::nullopt;
    sprite.fill(Qt::transparent);
    shade.fill(0);
    {
        // The shadow falls one point below the cursor, blurred over three points.
        QPainter painter(&shade);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QPointF(margin, margin + p), cursor);
    }
    AlphaBlur::gaussian(shade.bits(), width, height, shade.bytesPerLine(), 3 * p / 2);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = shade.constScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(sprite.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = static_cast<QRgb>(std::lround(from[x] * 0.35)) << 24;
    }
    {
        QPainter painter(&sprite);
        // The cursor goes over its shadow at the margin, without the shadow's downward shift.
        painter.drawImage(QPoint(margin, margin), cursor);
    }
    // The margin is in sprite pixels; placeCursor uses it to offset the sprite so the cursor
    // itself lands on the pointer.
    return Sprite { std::move(sprite), static_cast<double>(margin) };
}

QImage RecordingRenderer::makeRing()
{
    QImage ring(kRingSide, kRingSide, kCanvasFormat);
    if (ring.isNull())
        return {};
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Inset 8 px so the 6 px outline, reaching 3 px past the 184 px circle, stays inside the 200
    // px image.
    const QRectF circle(8, 8, 184, 184);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.28f));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 6));
    painter.drawEllipse(circle);
    return ring;
}

// Nothing when the backdrop isn't animated or the shader frame fails; render then falls back to
// the still backdrop.
std::optional<QImage> RecordingRenderer::animatedBackdrop(double t) const
{
    if (!animated_ || !overlay_)
        return std::nullopt;
    const QSize canvas = canvasSize();
    const auto frame = ShaderImages::frame(*animated_, canvas.width(), canvas.height(), animated_->shaderTime(t));
    if (!frame || frame->isNull())
        return std::nullopt;
    QImage out(canvas, kCanvasFormat);
    if (out.isNull())
        return std::nullopt;
    QPainter painter(&out);
    // Source mode because the new image's pixels are uninitialized and must be replaced, not
    // blended with.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Smoothing only when the shader frame must be scaled to the canvas.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, frame->size() != canvas);
    painter.drawImage(QRect(QPoint(0, 0), canvas), *frame);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (texture_) {
        // Blended, then dissolved towards the blend by the texture's strength.
        painter.save();
        painter.setOpacity(texture_->alpha);
        painter.setCompositionMode(
            texture_->isGrain ? QPainter::CompositionMode_SoftLight : QPainter::CompositionMode_Difference);
        painter.drawImage(QPoint(0, 0), texture_->image);
        painter.restore();
    }
    // The decorations go last, above the shader frame and the texture.
    painter.drawImage(QPoint(0, 0), *overlay_);
    painter.end();
    return out;
}

// Maps the camera's crop of the stream onto the image's box. Only the translation of the painter's
// current transform survives, so callers may shift the canvas (as the blur bands do) but not scale
// it; the clip is set before the new transform and so is in those shifted canvas coordinates.
void RecordingRenderer::drawVideo(
    QPainter& painter, const QImage& source, double t, bool smooth, bool withPointer) const
{
    const Rect crop = scene_.cameraRect(t);
    const RecordingScene::Mapping m = scene_.mapping(crop);
    const QPointF origin = painter.transform().map(QPointF(0, 0));
    painter.save();
    painter.setClipRect(imageBox_);
    painter.setTransform(QTransform(m.scaleX, 0, 0, m.scaleY, m.dx + origin.x(), m.dy + origin.y()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // A frame of another size than the stream's (a resized source) is stretched to it.
    const double fx = sourceSize_.width() > 0 ? source.width() / static_cast<double>(sourceSize_.width()) : 1;
    const double fy = sourceSize_.height() > 0 ? source.height() / static_cast<double>(sourceSize_.height()) : 1;
    const QRectF target(crop.x, crop.y, crop.width, crop.height);
    painter.drawImage(target, source, QRectF(crop.x * fx, crop.y * fy, crop.width * fx, crop.height * fy));
    // Drawn under the same transform, since stamps are in stream coordinates.
    if (withPointer)
        drawPointer(painter, t);
    painter.restore();
}

// Rings come first and the pointer last, so the pointer is drawn over its rings. A ring needs a
// ring image and a positive opacity (a NaN opacity fails the test too); the pointer needs a shape
// index within the sprites and a sprite for it.
std::vector<RecordingRenderer::Stamp> RecordingRenderer::pointerStamps(double t) const
{
    std::vector<Stamp> stamps;
    for (const RecordingScene::Ring& ring : scene_.rings(t)) {
        if (ring_.isNull() || !(ring.opacity > 0))
            continue;
        stamps.push_back(
            { &ring_, QRectF(ring.x - ring.diameter / 2, ring.y - ring.diameter / 2, ring.diameter, ring.diameter),
                ring.opacity });
    }
    const auto pointer = scene_.pointer(t);
    if (pointer && pointer->opacity > 0 && pointer->shape && *pointer->shape >= 0
        && static_cast<std::size_t>(*pointer->shape) < sprites_.size()) {
        const std::size_t index = static_cast<std::size_t>(*pointer->shape);
        if (const auto& sprite = sprites_[index]) {
            const auto placed = RecordingScene::placeCursor(
                *pointer, scene_.track().shapes[index], sprite->image.width(), sprite->margin);
            // The stamp is the whole sprite, margin included, scaled by placeCursor's factor.
            stamps.push_back({ &sprite->image,
                QRectF(placed.x, placed.y, sprite->image.width() * placed.scale, sprite->image.height() * placed.scale),
                pointer->opacity });
        }
    }
    return stamps;
}

void RecordingRenderer::drawPointer(QPainter& painter, double t) const
{
    for (const Stamp& stamp : pointerStamps(t)) {
        painter.setOpacity(stamp.opacity);
        painter.drawImage(stamp.rect, *stamp.image);
    }
    // Resets opacity because callers keep drawing with the same painter.
    painter.setOpacity(1);
}

// The canvas area the stamps cover at t, mapped from stream to canvas coordinates, grown by a
// pixel and clipped to the canvas; empty when nothing is drawn.
QRect RecordingRenderer::pointerArea(double t) const
{
    const RecordingScene::Mapping m = scene_.mapping(scene_.cameraRect(t));
    const QTransform toCanvas(m.scaleX, 0, 0, m.scaleY, m.dx, m.dy);
    QRectF covered;
    for (const Stamp& stamp : pointerStamps(t))
        covered |= toCanvas.mapRect(stamp.rect);
    // A pixel of room for smoothing at the edges.
    return covered.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(QRect(QPoint(0, 0), canvasSize()));
}

// Draws the pointer into an image whose top-left corner is the canvas point `origin`; unlike
// drawVideo it isn't clipped to the image's box.
void RecordingRenderer::drawPointer(QImage& area, QPoint origin, double t) const
{
    const RecordingScene::Mapping m = scene_.mapping(scene_.cameraRect(t));
    QPainter painter(&area);
    if (!painter.isActive())
        return;
    painter.setTransform(QTransform(m.scaleX, 0, 0, m.scaleY, m.dx - origin.x(), m.dy - origin.y()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    drawPointer(painter, t);
}

// Blends each edge pixel between the video already in the canvas and the background by its
// coverage, rounding to nearest: coverage 128 over red 200 and background red 0 gives (25600 +
// 127) / 255 = 100. Without a background the edge fades to transparent. Must run after the video
// is drawn.
void RecordingRenderer::applyMask(const QImage* background, QImage& canvas) const
{
    if (!hasMask_)
        return;
    for (const EdgePixel& edge : edges_) {
        auto* pixel = reinterpret_cast<QRgb*>(canvas.scanLine(static_cast<int>(edge.y))) + edge.x;
        const unsigned a = edge.coverage;
        const QRgb video = *pixel;
        const QRgb back = background
            ? reinterpret_cast<const QRgb*>(background->constScanLine(static_cast<int>(edge.y)))[edge.x]
            : 0;
        const auto mix = [a](unsigned v, unsigned b) { return (v * a + b * (255 - a) + 127) / 255; };
        *pixel = qRgba(mix(qRed(video), qRed(back)), mix(qGreen(video), qGreen(back)), mix(qBlue(video), qBlue(back)),
            mix(qAlpha(video), qAlpha(back)));
    }
}

// True when the frame is opaque and the crop lies within the stream, so the video fills its whole
// rectangle and nothing under it shows.
bool RecordingRenderer::coversBox(const QImage& source, const Rect& crop) const
{
    return !source.hasAlphaChannel() && crop.x >= 0 && crop.y >= 0 && crop.x + crop.width <= sourceSize_.width()
        && crop.y + crop.height <= sourceSize_.height();
}

// Copies the background only where the video may not cover: the box's outer two pixels on every
// side and, with outsideToo, the whole canvas around it. A box at 100,50 sized 400 by 300 leaves
// 102,52 sized 396 by 296 to the video.
void RecordingRenderer::restoreBackground(const QImage* background, QImage& canvas, bool outsideToo) const
{
    const QRect inside = imageBox_.adjusted(kBoxEdge, kBoxEdge, -kBoxEdge, -kBoxEdge);
    // A box 4 px or less in either direction has no inside, so all of it gets the background.
    if (inside.isEmpty()) {
        copyPixels(background, canvas, outsideToo ? canvas.rect() : imageBox_);
        return;
    }
    const QRect around = outsideToo ? canvas.rect() : imageBox_;
    // Above and below the inside, then to its left and right.
    copyPixels(background, canvas, QRect(around.left(), around.top(), around.width(), inside.top() - around.top()));
    copyPixels(background, canvas,
        QRect(around.left(), inside.bottom() + 1, around.width(), around.bottom() - inside.bottom()));
    copyPixels(background, canvas, QRect(around.left(), inside.top(), inside.left() - around.left(), inside.height()));
    copyPixels(
        background, canvas, QRect(inside.right() + 1, inside.top(), around.right() - inside.right(), inside.height()));
}

// Returns a message on failure and nothing on success. The canvas must already have canvasSize and
// the canvas format; `kept` says it still holds this renderer's previous frame, so the still
// background outside the box can stay, unless the backdrop is animated.
std::optional<QString> RecordingRenderer::render(
    const QImage& source, double t, QImage& canvas, bool kept, Scratch* scratch) const
{
    const QSize size = canvasSize();
    if (size.isEmpty())
        return QStringLiteral("the output size is too large");
    if (canvas.size() != size || canvas.format() != kCanvasFormat)
        return QStringLiteral("the output frame has the wrong size");
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        return QStringLiteral("the video frame is missing");
    if (!std::isfinite(t))
        return QStringLiteral("the frame time isn't a number");

    const std::optional<QImage> moving = animatedBackdrop(t);
    // An animated frame takes the place of the still backdrop; with neither the background is
    // transparent.
    const QImage* background = moving ? &*moving : (backdrop_ ? &*backdrop_ : nullptr);
    const std::vector<double> offsets = scene_.blurOffsets();
    // Motion blur needs at least two offsets and a scene moving at t; without caller scratch a
    // local one lives for this frame only.
    if (offsets.size() >= 2 && scene_.isMoving(t, offsets)) {
        Scratch once;
        return renderBlurred(source, t, offsets, background, canvas, kept, scratch ? *scratch : once);
    }

    // Opaque video replaces everything inside its box, so the background goes only around it;
    // outside the box nothing is ever drawn but a still background. A frame of another size than
    // the stream's is stretched and covers the same.
    if (coversBox(source, scene_.cameraRect(t)))
        restoreBackground(background, canvas, !kept || isAnimated());
    else if (background)
        copyPixels(*background, canvas);
    else
        canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!painter.isActive())
        return QStringLiteral("the output frame can't be drawn into");
    // The unblurred path always samples smoothly.
    drawVideo(painter, source, t, true);
    painter.end();
    // The mask goes last so edge pixels blend the drawn video with the background.
    applyMask(background, canvas);
    return std::nullopt;
}

// Allocates the canvas itself; any allocation or render failure yields nothing and drops the
// message.
std::optional<QImage> RecordingRenderer::render(const QImage& source, double t) const
{
    QImage canvas(canvasSize(), kCanvasFormat);
    if (canvas.isNull())
        return std::nullopt;
    if (render(source, t, canvas))
        return std::nullopt;
    return canvas;
}

std::optional<QString> RecordingRenderer::renderBlurred(const QImage& source, double t,
    const std::vector<double>& offsets, const QImage* background, QImage& canvas, bool kept, Scratch& scratch) const
{
    const Rect view = scene_.cameraRect(t);
    // The view counts as still only when the camera rectangle is identical at every offset.
    const bool still
        = std::all_of(offsets.begin(), offsets.end(), [&](double o) { return scene_.cameraRect(t + o) == view; });
    // As render(): what the opaque video covers needs no background first, and outside the box a
    // kept canvas holds the still background already.
    const bool covers = coversBox(source, view) && std::all_of(offsets.begin(), offsets.end(), [&](double o) {
        return coversBox(source, scene_.cameraRect(t + o));
    });
    // With an empty box there is no video to draw: the full background is laid and the function
    // returns below.
    if (covers && !imageBox_.isEmpty())
        restoreBackground(background, canvas, !kept || isAnimated());
    else if (background)
        copyPixels(*background, canvas);
    else
        canvas.fill(Qt::transparent);
    if (imageBox_.isEmpty())
        return std::nullopt;
    if (still)
        return renderPointerBlurred(source, t, offsets, background, canvas);

    // Only the video moves: the sub-frames are drawn and averaged inside the image's box. The
    // opaque video replaces what it covers, so the background is laid into the layer once: at
    // the box's edges when every sub-frame covers the rest. The box goes in bands of rows, every
    // sub-frame of a band drawn and summed while the band is still in the processor's cache; the
    // band's layer and sums are the thread's own from frame to frame.
    const int w = imageBox_.width();
    const int h = imageBox_.height();
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    // A box 1000 px wide has 4000-byte rows, so a band is 131 rows; bands keep at least one row
    // and never more than the box's height.
    const int bandRows = std::clamp(static_cast<int>(kBlurBandBytes / rowBytes), 1, h);
    // The layer is reallocated only when the band's size changes, so frames with the same box
    // reuse it.
    if (scratch.layer.size() != QSize(w, bandRows))
        scratch.layer = QImage(w, bandRows, kCanvasFormat);
    QImage& layer = scratch.layer;
    if (layer.isNull())
        return QStringLiteral("out of memory for motion blur");
    std::vector<std::uint16_t>& sums = scratch.sums;
    sums.resize(rowBytes * static_cast<std::size_t>(bandRows));
    const QRect inside = imageBox_.adjusted(kBoxEdge, kBoxEdge, -kBoxEdge, -kBoxEdge);
    // When the view sweeps several pixels the average of the sub-frames filters them already,
    // so each is sampled plainly at half the cost; slow pans keep smooth sampling.
    const bool smooth = scene_.cameraTravel(t, offsets) < kPlainSamplingTravel;
    // The gather path reads source pixels as 32-bit words, so it needs RGB32 input, plain sampling
    // and every sub-frame covering the box.
    if (covers && !smooth && source.format() == QImage::Format_RGB32)
        return renderSampledBlur(source, t, offsets, background, canvas, scratch);
    const auto pictures = static_cast<unsigned>(offsets.size());
    // Per band: the background edges are laid once, then each sub-frame's video is drawn over them
    // and summed, and finally the average is written into the canvas.
    for (int top = 0; top < h; top += bandRows) {
        const int rows = std::min(bandRows, h - top);
        const int y0 = imageBox_.y() + top;
        for (int y = 0; y < rows; ++y) {
            const int cy = y0 + y;
            std::uint8_t* to = layer.scanLine(y);
            const std::uint8_t* from = background ? background->constScanLine(cy) + imageBox_.x() * 4 : nullptr;
            const auto lay = [&](int x0, int x1) {
                const auto at = static_cast<std::size_t>(x0) * 4;
                const auto bytes = static_cast<std::size_t>(std::max(x1 - x0, 0)) * 4;
                if (from)
                    std::memcpy(to + at, from + at, bytes);
                else
                    std::memset(to + at, 0, bytes);
            };
            // Rows outside the inside get the background across; rows within it only at the two
            // edge strips, since every sub-frame's video covers the rest.
            if (!covers || inside.isEmpty() || cy < inside.top() || cy > inside.bottom()) {
                lay(0, w);
            } else {
                lay(0, inside.left() - imageBox_.x());
                lay(inside.right() + 1 - imageBox_.x(), w);
            }
        }
        std::fill(sums.begin(), sums.end(), std::uint16_t { 0 });
        for (double offset : offsets) {
            // A new painter per sub-frame because it must end before the layer's rows are read for
            // the sum.
            QPainter painter(&layer);
            if (!painter.isActive())
                return QStringLiteral("the motion blur layer can't be drawn into");
            // Shifts canvas coordinates so the band's first row and the box's left edge land on
            // the layer's origin; drawVideo keeps this as its origin.
            painter.translate(-imageBox_.x(), -y0);
            drawVideo(painter, source, t + offset, smooth);
            painter.end();
            for (int y = 0; y < rows; ++y)
                FrameAverage::accumulate(
                    sums.data() + rowBytes * static_cast<std::size_t>(y), layer.constScanLine(y), rowBytes);
        }
        for (int y = 0; y < rows; ++y)
            FrameAverage::average(canvas.scanLine(y0 + y) + imageBox_.x() * 4,
                sums.data() + rowBytes * static_cast<std::size_t>(y), rowBytes, pictures);
    }
    // The averaged edges are blended with the background once more by the card's coverage.
    applyMask(background, canvas);
    return std::nullopt;
}

// For each sub-frame, `under` fills the layer with what lies under the pointer then, the pointer
// is drawn with that sub-frame's mapping, clipped to the image's box, and the layers are summed;
// their average replaces the area in the canvas. times and mappings must have the same length.
std::optional<QString> RecordingRenderer::averagePointer(QImage& canvas, const QRect& area,
    const std::vector<double>& times, const std::vector<RecordingScene::Mapping>& mappings,
    const std::function<void(QImage&, unsigned)>& under) const
{
    if (area.isEmpty())
        return std::nullopt;
    QImage layer(area.size(), kCanvasFormat);
    if (layer.isNull())
        return QStringLiteral("out of memory for motion blur");
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
    std::vector<std::uint16_t> sums(rowBytes * static_cast<std::size_t>(area.height()), 0);
    for (unsigned p = 0; p < times.size(); ++p) {
        under(layer, p);
        const RecordingScene::Mapping& m = mappings[p];
        QPainter painter(&layer);
        if (!painter.isActive())
            return QStringLiteral("the motion blur layer can't be drawn into");
        // The box moved into the layer's coordinates.
        painter.setClipRect(imageBox_.translated(-area.topLeft()));
        painter.setTransform(QTransform(m.scaleX, 0, 0, m.scaleY, m.dx - area.x(), m.dy - area.y()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawPointer(painter, times[p]);
        painter.end();
        for (int y = 0; y < area.height(); ++y)
            FrameAverage::accumulate(
                sums.data() + rowBytes * static_cast<std::size_t>(y), layer.constScanLine(y), rowBytes);
    }
    for (int y = 0; y < area.height(); ++y)
        FrameAverage::average(canvas.scanLine(y + area.y()) + area.x() * 4,
            sums.data() + rowBytes * static_cast<std::size_t>(y), rowBytes, static_cast<unsigned>(times.size()));
    return std::nullopt;
}

// Canvas pixels of every sub-frame are nearest-pixel samples of the source, averaged in one pass
// straight into the canvas.
std::optional<QString> RecordingRenderer::renderSampledBlur(const QImage& source, double t,
    const std::vector<double>& offsets, const QImage* background, QImage& canvas, Scratch& scratch) const
{
    // Drawing each sub-frame and summing it reads and writes every pixel of the box again per
    // sub-frame; here every canvas pixel gathers the source pixel nearest its centre in each
    // sub-frame and averages them in one pass. Canvas pixels whose centres the image rectangle
    // holds show video in every sub-frame (each view fills the same rectangle); the rest of the
    // box shows the background.
    const Rect& image = scene_.layout().image;
    const auto firstFrom
        = [](double edge, int low, int high) { return std::clamp(static_cast<int>(std::ceil(edge - 0.5)), low, high); };
    const int boxRight = imageBox_.x() + imageBox_.width();
    const int boxBottom = imageBox_.y() + imageBox_.height();
    const int x0 = firstFrom(image.x, imageBox_.x(), boxRight);
    // Kept at least x0 so the video's span is never negative.
    const int x1 = std::max(firstFrom(image.x + image.width, imageBox_.x(), boxRight), x0);
    const int y0 = firstFrom(image.y, imageBox_.y(), boxBottom);
    const int y1 = std::max(firstFrom(image.y + image.height, imageBox_.y(), boxBottom), y0);
    const auto pictures = static_cast<unsigned>(offsets.size());
    const auto width = static_cast<std::size_t>(x1 - x0);
    const double fx = sourceSize_.width() > 0 ? source.width() / static_cast<double>(sourceSize_.width()) : 1;
    const double fy = sourceSize_.height() > 0 ? source.height() / static_cast<double>(sourceSize_.height()) : 1;
    std::vector<RecordingScene::Mapping> mappings;
    mappings.reserve(pictures);
    scratch.columns.resize(width * pictures);
    std::vector<const std::uint32_t*> columns(pictures);
    for (unsigned p = 0; p < pictures; ++p) {
        const RecordingScene::Mapping m = scene_.mapping(scene_.cameraRect(t + offsets[p]));
        mappings.push_back(m);
        std::uint32_t* column = scratch.columns.data() + width * p;
        columns[p] = column;
        for (std::size_t i = 0; i < width; ++i) {
            // A canvas pixel's centre mapped back into frame pixels and floored: with dx 100,
            // scaleX 2 and fx 1, canvas column 150 reads frame column 25. The mapping has no
            // rotation, so each sub-frame needs just one column table.
            const double x = (x0 + static_cast<double>(i) + 0.5 - m.dx) / m.scaleX * fx;
            column[i] = static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::floor(x)), 0, source.width() - 1));
        }
    }
    const auto sourceRow = [&](unsigned p, int y) {
        const RecordingScene::Mapping& m = mappings[p];
        const double v = (y + 0.5 - m.dy) / m.scaleY * fy;
        return reinterpret_cast<const std::uint32_t*>(
            source.constScanLine(std::clamp(static_cast<int>(std::floor(v)), 0, source.height() - 1)));
    };
    // One row of the box from `left` to `right` as sub-frame `p` shows it (nothing: their average).
    std::vector<const std::uint32_t*> rows(pictures);
    std::vector<const std::uint32_t*> shifted(pictures);
    // Writes a canvas row from `left` to `right` into `out`, indexed from `left`: background
    // outside the video's span, and inside it either sub-frame p's samples or the average of all
    // of them.
    const auto fillRow = [&](std::uint32_t* out, int y, int left, int right, std::optional<unsigned> p) {
        const auto* back = background ? reinterpret_cast<const std::uint32_t*>(background->constScanLine(y)) : nullptr;
        const auto lay = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                out[x - left] = back ? back[x] : 0;
        };
        if (y < y0 || y >= y1) {
            lay(left, right);
            return;
        }
        const int from = std::clamp(x0, left, right);
        const int to = std::clamp(x1, left, right);
        lay(left, from);
        lay(to, right);
        if (from >= to)
            return;
        if (p) {
            const std::uint32_t* row = sourceRow(*p, y);
            const std::uint32_t* column = columns[*p] + (from - x0);
            for (int x = from; x < to; ++x)
                out[x - left] = row[column[x - from]];
            return;
        }
        for (unsigned q = 0; q < pictures; ++q) {
            rows[q] = sourceRow(q, y);
            shifted[q] = columns[q] + (from - x0);
        }
        FrameAverage::averageGathered(
            out + (from - left), rows.data(), shifted.data(), static_cast<std::size_t>(to - from), pictures);
    };
    // Rewrites the whole box, edges included, so the background restored earlier inside it is
    // replaced.
    for (int y = imageBox_.y(); y < boxBottom; ++y)
        fillRow(reinterpret_cast<std::uint32_t*>(canvas.scanLine(y)) + imageBox_.x(), y, imageBox_.x(), boxRight,
            std::nullopt);

    // The pointer and its rings over the sub-frames they sweep: each sub-frame of that area is
    // sampled alike, drawn over and summed.
    QRectF swept;
    for (unsigned p = 0; p < pictures; ++p) {
        const RecordingScene::Mapping& m = mappings[p];
        const QTransform toCanvas(m.scaleX, 0, 0, m.scaleY, m.dx, m.dy);
        for (const Stamp& stamp : pointerStamps(t + offsets[p]))
            swept |= toCanvas.mapRect(stamp.rect);
    }
    const QRect area = swept.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(imageBox_);
    std::vector<double> times;
    for (double offset : offsets)
        times.push_back(t + offset);
    // Each sub-frame's layer holds that sub-frame's own samples, so the pointer is drawn over the
    // picture it would have had in that sub-frame before all are averaged.
    const auto error = averagePointer(canvas, area, times, mappings, [&](QImage& layer, unsigned p) {
        for (int y = 0; y < area.height(); ++y)
            fillRow(reinterpret_cast<std::uint32_t*>(layer.scanLine(y)), area.y() + y, area.x(),
                area.x() + area.width(), p);
    });
    if (error)
        return error;
    applyMask(background, canvas);
    return std::nullopt;
}

// Draws the video once without the pointer, then averages only the area the pointer and its rings
// sweep.
std::optional<QString> RecordingRenderer::renderPointerBlurred(
    const QImage& source, double t, const std::vector<double>& offsets, const QImage* background, QImage& canvas) const
{
    // The view stands still across the shutter, so every sub-frame shows the same video and
    // only the pointer's few pixels differ: the video is drawn once and just the area the
    // pointer and its rings sweep is drawn per sub-frame and averaged, which gives the same
    // picture as averaging whole sub-frames.
    {
        QPainter painter(&canvas);
        if (!painter.isActive())
            return QStringLiteral("the output frame can't be drawn into");
        drawVideo(painter, source, t, true, false);
    }
    // One mapping serves every sub-frame because the view doesn't move.
    const RecordingScene::Mapping m = scene_.mapping(scene_.cameraRect(t));
    const QTransform toCanvas(m.scaleX, 0, 0, m.scaleY, m.dx, m.dy);
    QRectF swept;
    for (double offset : offsets)
        for (const Stamp& stamp : pointerStamps(t + offset))
            swept |= toCanvas.mapRect(stamp.rect);
    const QRect area = swept.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(imageBox_);
    if (!area.isEmpty()) {
        // The video without the pointer; `under` restores it into the layer for each sub-frame.
        const QImage still = canvas.copy(area);
        if (still.isNull())
            return QStringLiteral("out of memory for motion blur");
        std::vector<double> times;
        for (double offset : offsets)
            times.push_back(t + offset);
        const auto error = averagePointer(canvas, area, times, std::vector<RecordingScene::Mapping>(offsets.size(), m),
            [&](QImage& layer, unsigned) { copyPixels(still, layer); });
        if (error)
            return error;
    }
    applyMask(background, canvas);
    return std::nullopt;
}

// Both overloads forward to the scene with whether the backdrop is animated; the second also
// passes the source frame number.
std::optional<RecordingScene::FrameKey> RecordingRenderer::frameKey(double t) const
{
    return scene_.frameKey(t, isAnimated());
}

std::optional<RecordingScene::FrameKey> RecordingRenderer::frameKey(double t, std::int64_t sourceFrame) const
{
    return scene_.frameKey(t, isAnimated(), sourceFrame);
}

} // namespace zorv
