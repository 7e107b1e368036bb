/*
 * Draws one of three contents: a fill over the whole card, a stored image shown whole with a ring
 * at its focus point, or a checkerboard for transparency. The name goes in a pill along the
 * bottom. paintEvent and move() both place the image through imageRect(), so the ring that is
 * drawn and the point a click sets use the same rectangle. A left click or drag on Focus content
 * becomes a 0…1 point inside that rectangle, which is stored in content_ and passed to onFocus.
 */
#include "ZorvApp/present/BackgroundPreviewCard.h"

#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/TileDrawings.h"
#include "ZorvApp/present/TilePictures.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv {

BackgroundPreviewCard::BackgroundPreviewCard(TilePictures& pictures, QWidget* parent)
    : QWidget(parent)
    , pictures_(pictures)
{
    setFixedHeight(kHeight);
    setAccessibleName(QStringLiteral("Background: "));
}

void BackgroundPreviewCard::show(const Content& content, const QString& name)
{
    content_ = content;
    name_ = name;
    setAccessibleName(QStringLiteral("Background: ") + name);
    // Only Focus content reacts to the mouse (see move), so only it gets the hint and the
    // crosshair.
    setToolTip(std::holds_alternative<Focus>(content)
            ? QStringLiteral("Click or drag to choose which part of the image stays in view")
            : QString());
    setCursor(std::holds_alternative<Focus>(content) ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

QRect BackgroundPreviewCard::imageRect(const BackgroundImage& image)
{
    std::optional<QString> stamp = BackgroundImages::sourceStamp(image);
    // The pixel size is read again only when the image or its source stamp differs from the last
    // one, so repaints and drags don't read the file each time.
    if (!sourceSize_ || sourceSize_->image != image || sourceSize_->stamp != stamp)
        sourceSize_ = SourceSize { image, std::move(stamp), BackgroundImages::pixelSize(image) };
    const std::optional<QSize>& size = sourceSize_->size;
    if (!size || size->width() <= 0 || size->height() <= 0)
        return rect();
    // Scale by the tighter of the two ratios: a 1600×900 image in a 300×88 card gives s =
    // min(88/900, 300/1600) ≈ 0.0978, so about 156.4×88 centred at x ≈ 71.8.
    const double s = std::min(double(height()) / size->height(), double(width()) / size->width());
    const double w = s * size->width();
    const double h = s * size->height();
    const QRectF fitted(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
    // Outward to whole points.
    const int left = static_cast<int>(std::floor(fitted.left() + 1e-9));
    const int top = static_cast<int>(std::floor(fitted.top() + 1e-9));
    const int right = static_cast<int>(std::ceil(fitted.right() - 1e-9));
    const int bottom = static_cast<int>(std::ceil(fitted.bottom() - 1e-9));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRectF BackgroundPreviewCard::captionPill(QSizeF text) const
{
    // The pill sits 8 from the left and 12 above the bottom, with 8 of padding on each side and 3
    // above and below, and its width is capped so it stays 8 clear of the right edge. A 60×14 text
    // in a 300×88 card gives (8, 62, 76, 20).
    return QRectF(8, height() - text.height() - 12, std::min(width() - 16.0, text.width() + 16), text.height() + 6);
}

void BackgroundPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const TileDrawings::Colors colors = TileDrawings::colors(palette());
    const QRectF bounds = rect();
    QPainterPath clip;
    // Inset by half a point so that the 1-point border drawn after restore(), outside the clip,
    // sits on pixel centres along the same outline.
    clip.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    painter.save();
    painter.setClipPath(clip);
    if (const auto* fill = std::get_if<Fill>(&content_)) {
        pictures_.draw(fill->fill, fill->options, bounds, painter, this);
    } else if (const auto* focus = std::get_if<Focus>(&content_)) {
        painter.fillRect(bounds, TileDrawings::withAlpha(colors.label, 0.08));
        const QRect r = imageRect(focus->image);
        // The whole image: covering a rectangle of its own proportions crops nothing.
        pictures_.draw(BackgroundFill::image(focus->image), BackgroundImageOptions::defaultValue(), r, painter, this);
        const QPointF marker(r.left() + r.width() * focus->point.x, r.top() + r.height() * focus->point.y);
        painter.setBrush(Qt::NoBrush);
        // A translucent dark ring under a thinner white one keeps the marker visible on both light
        // and dark images.
        painter.setPen(QPen(QColor(0, 0, 0, 89), 4));
        painter.drawEllipse(marker, 7, 7);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(marker, 7, 7);
    } else {
        TileDrawings::drawChecker(painter, bounds);
    }

    if (!name_.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF text(metrics.horizontalAdvance(name_), metrics.height());
        const QRectF pill = captionPill(text);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 102));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const QRectF inside = pill.adjusted(8, 3, -8, -3);
        painter.setPen(Qt::white);
        painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            metrics.elidedText(name_, Qt::ElideRight, inside.width()));
    }
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TileDrawings::withAlpha(colors.label, 0.15), 1));
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void BackgroundPreviewCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        move(event->position());
}

void BackgroundPreviewCard::mouseMoveEvent(QMouseEvent* event)
{
    // Uses buttons(), not button(), because a move event's button() names no button, so the held
    // state has to be read from buttons().
    if (event->buttons() & Qt::LeftButton)
        move(event->position());
}

void BackgroundPreviewCard::move(QPointF position)
{
    auto* focus = std::get_if<Focus>(&content_);
    if (!focus)
        return;
    const QRect r = imageRect(focus->image);
    // imageRect() falls back to the whole card, which can be empty before layout; a zero width or
    // height would divide by zero below.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Clamped so a drag past an edge pins the point to that edge. With the image at x 71…229, a
    // press at x 150 gives (150 − 71) / 158 = 0.5.
    const Point point { std::clamp((position.x() - r.left()) / r.width(), 0.0, 1.0),
        std::clamp((position.y() - r.top()) / r.height(), 0.0, 1.0) };
    focus->point = point;
    update();
    if (onFocus)
        onFocus(point);
}

} // namespace zorv
