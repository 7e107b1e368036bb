/*
 * Paints the miniature of a Present-mode look or a recording style. The background goes first,
 * then a mock window placed by windowRect and painted by drawWindow. Costly backgrounds go through
 * a TilePictures set, the shared one unless one is passed; it paints a placeholder and repaints
 * the view once the picture is ready. A transparent backdrop gets the checkerboard instead.
 * Non-finite padding, corner radius and shadow values count as zero before use.
 */
#include "ZorvApp/present/PresetThumbnail.h"

#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/present/TileDrawings.h"
#include "ZorvApp/present/TilePictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace zorv {

namespace {

// With no view this falls back to the application-wide palette, so a thumbnail painted without a
// widget still gets the current colours.
QPalette paletteOf(const QWidget* view)
{
    return view ? view->palette() : QApplication::palette();
}

// Paints in two passes. The first draws the rounded outline with its shadow and white fill,
// unclipped so the shadow can spill outside. The second, clipped to the same path, draws the frame
// bar, a grey sidebar over the left fifth and four translucent chart bars.
void drawWindow(QPainter& painter, const QRectF& window, Presentation::Frame frame, double corner, double shadow)
{
    QPainterPath path;
    path.addRoundedRect(window, corner, corner);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (shadow > 0) {
        // The shadow amount is capped at 1. For example, shadow 0.5 passes {2, 7, 0.35} to
        // drawShadow, and anything from 1 up passes {2, 10, 0.5}.
        const double amount = std::min(shadow, 1.0);
        PresentationRenderer::drawShadow(path, { 2, 4 + 6 * amount, 0.2 + 0.3 * amount }, painter);
    }
    painter.fillPath(path, Qt::white);
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Intersecting keeps any clip the caller already set, such as a tile's rounded clip, so the
    // bars stay inside both.
    painter.setClipPath(path, Qt::IntersectClip);
    if (frame != Presentation::Frame::none) {
        // The bar is 12 % of the window's height but never under 4, so it stays visible when
        // small: a 20-high window gets 4 and a 100-high one gets 12.
        const double height = std::max(0.12 * window.height(), 4.0);
        // Only browserDark gets the dark grey; every other frame gets the light one.
        const QColor bar = frame == Presentation::Frame::browserDark ? QColor::fromRgbF(0.17F, 0.17F, 0.18F)
                                                                     : QColor::fromRgbF(0.93F, 0.93F, 0.95F);
        painter.fillRect(QRectF(window.left(), window.top(), window.width(), height), bar);
    }
    painter.fillRect(QRectF(window.left(), window.top(), 0.2 * window.width(), window.height()),
        QColor::fromRgbF(0.95F, 0.95F, 0.95F));
    const QColor chart = QColor::fromRgbF(0.43F, 0.36F, 0.99F, 0.55F);
    const double heights[] = { 0.35, 0.55, 0.45, 0.70 };
    // Bars start at 30 % of the width and step by 14 %, each 8 % wide, so the fourth ends at 80 %.
    // All share a baseline 15 % above the bottom, and each is half the window's height times its
    // factor.
    for (int i = 0; i < 4; ++i) {
        const double barHeight = 0.5 * window.height() * heights[i];
        const double x = window.left() + 0.3 * window.width() + i * 0.14 * window.width();
        const double bottom = window.bottom() - 0.15 * window.height();
        painter.fillRect(QRectF(x, bottom - barHeight, 0.08 * window.width(), barHeight), chart);
    }
    painter.restore();
}

std::pair<double, double> proportions(RecordingStyle::Format format)
{
    // The original shape is the recording's own, unknown here: a common screen's stands in.
    if (const auto shape = ratio(format))
        return { shape->first, shape->second };
    return { 16, 10 };
}

} // namespace

// The inset per side is padding / 400, clamped to 12–30 %. Padding 80 gives 0.2, so a 200-wide
// rect leaves a 120-wide window, while padding 0 or NaN gives 12 %.
QRectF PresetThumbnail::windowRect(const Presentation& presentation, const QRectF& rect)
{
    const double padding = std::isfinite(presentation.padding) ? presentation.padding : 0;
    const double f = std::clamp(padding / 400, 0.12, 0.3);
    return rect.adjusted(rect.width() * f, rect.height() * f, -rect.width() * f, -rect.height() * f);
}

// Fits the format's w:h shape inside the rect less 18 % on each side and 14 % top and bottom,
// scaled by the tighter axis and centred. For a 200×100 rect at 16:10 the area is 128×72 and s =
// min(7.2, 8) = 7.2, so the window is 115.2×72.
QRectF PresetThumbnail::windowRect(const RecordingStyle& style, const QRectF& rect)
{
    const QRectF area
        = rect.adjusted(rect.width() * 0.18, rect.height() * 0.14, -rect.width() * 0.18, -rect.height() * 0.14);
    const auto [w, h] = proportions(style.format);
    const double s = std::min(area.height() / h, area.width() / w);
    QRectF window(0, 0, w * s, h * s);
    window.moveCenter(area.center());
    return window;
}

void PresetThumbnail::draw(
    QPainter& painter, const Presentation& presentation, const QRectF& rect, QWidget* view, TilePictures& pictures)
{
    if (std::holds_alternative<Presentation::Backdrop::Transparent>(presentation.backdrop.value))
        TileDrawings::drawChecker(painter, rect);
    else
        pictures.draw(
            BackgroundStore::shared().fill(presentation.backdrop), presentation.imageOptions, rect, painter, view);
    // The look's corner radius is divided by 6 for the miniature but kept at least 2, so a radius
    // of 6 or a non-finite one both give 2.
    const double corner = std::max(std::isfinite(presentation.cornerRadius) ? presentation.cornerRadius / 6 : 0, 2.0);
    const double shadow = std::isfinite(presentation.shadow) ? presentation.shadow : 0;
    drawWindow(painter, windowRect(presentation, rect), presentation.frame, corner, shadow);
}

void PresetThumbnail::draw(QPainter& painter, const Presentation& presentation, const QRectF& rect, QWidget* view)
{
    // Same drawing through the process-wide picture set.
    draw(painter, presentation, rect, view, TilePictures::shared());
}

void PresetThumbnail::draw(
    QPainter& painter, const RecordingStyle& style, const QRectF& rect, QWidget* view, TilePictures& pictures)
{
    // With the background off, the window stands on the palette's text colour at 12 % of its alpha
    // instead of on a picture.
    if (style.backgroundOn)
        pictures.draw(BackgroundStore::shared().fill(style.background.backdrop), style.background.imageOptions, rect,
            painter, view);
    else
        painter.fillRect(rect, TileDrawings::withAlpha(TileDrawings::colors(paletteOf(view)).label, 0.12));
    const double shadow = std::isfinite(style.background.shadow) ? style.background.shadow : 0;
    // The corner is fixed at 3 here, and the frame and shadow come from the style only while its
    // background is on.
    drawWindow(painter, windowRect(style, rect),
        style.backgroundOn ? style.background.frame : Presentation::Frame::none, 3, style.backgroundOn ? shadow : 0);
}

void PresetThumbnail::draw(QPainter& painter, const RecordingStyle& style, const QRectF& rect, QWidget* view)
{
    draw(painter, style, rect, view, TilePictures::shared());
}

} // namespace zorv
