/*
 * Shows a frozen frame of one screen and lets the user select an area or pick a pixel over it,
 * with a crosshair, a magnifying lens, a colour read-out chip and a size chip. Pointer and key
 * events update the selection state, and `refresh` then lays out every decoration and repaints
 * only the region that changed. `paintRegion` redraws the frame inside each dirty rectangle, dims
 * whatever lies outside the selection and draws the decorations on top. One view is reused across
 * showings: `reset` loads a new frame and `releaseCapture` drops it. `finish` and `pick` end a
 * showing once, through `ended_`, by calling `onFinish` or `onPick`.
 */
#include "ZorvApp/capture/SelectionView.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/capture/OverlayPainting.h"
#include "ZorvApp/kit/ToolbarParts.h"
#include "core/capture/OverlayLayout.h"
#include "core/capture/PixelGeometry.h"
#include "platform/process/ProcessHeap.h"

#include <QBackingStore>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>
#include <utility>

namespace zorv {
namespace {

// Used both when measuring the info chip's width in `refresh` and when placing the swatch in
// `paintRegion`, so the two agree.
constexpr double kDotSide = ColorDot::kSide;
// The read-out's swatch is a softened square rather than the round toolbar dot.
constexpr double kDotRadius = 6;
// The sprite cache key holds only the size and the scale, not the radius, so each cache must keep
// to one radius: chips use this one and the lens uses `kLensRadius`.
constexpr double kChipRadius = 12;
constexpr double kLensRadius = 17;
// Copies smaller than this stay on the painting thread (see OverlayPainting); larger ones gain
// from the raster engine's threads.
constexpr qint64 kThreadedCopyArea = 512 * 1024;
// What dims the frame outside the selection: 35 % black.
const QColor kVeil(0, 0, 0, 89);
// Slack around painted shapes for antialiased edges.
constexpr int kSlack = 2;

// Keeps fractional coordinates; rounding to pixels happens later through `PixelGeometry::pixelAt`.
Point toPoint(QPointF p)
{
    return { p.x(), p.y() };
}

// `refresh` measures chip widths with the widget's font, so this font must be set before the first
// `reset`, as the constructor does.
QFont readoutFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// The edge strips of a rectangle's one-point outline, for repainting it without its inside.
QRegion outlineRegion(const QRect& r)
{
    // With no selection there is no outline to repaint.
    if (r.isNull())
        return {};
    // Each strip is 2 × kSlack + 1 wide, so it covers the outline line plus the slack on both
    // sides. For example, r = (10,10,100,50) grows to (8,8,104,54), and its top strip covers rows
    // 8 to 12 around the line on row 10.
    const QRect grown = r.adjusted(-kSlack, -kSlack, kSlack, kSlack);
    QRegion region;
    region += QRect(grown.left(), grown.top(), grown.width(), 2 * kSlack + 1);
    region += QRect(grown.left(), grown.bottom() - 2 * kSlack, grown.width(), 2 * kSlack + 1);
    region += QRect(grown.left(), grown.top(), 2 * kSlack + 1, grown.height());
    region += QRect(grown.right() - 2 * kSlack, grown.top(), 2 * kSlack + 1, grown.height());
    return region;
}

// The memory of a window's back buffer, where it is an image in this process.
std::pair<void*, std::size_t> backBufferMemory(QBackingStore* store)
{
    // Only a backing store whose paint device is an in-process QImage has memory that can be
    // walked; any other store gives {nullptr, 0}.
    const auto* buffer = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    if (!buffer || buffer->isNull())
        return { nullptr, 0 };
    return { const_cast<uchar*>(buffer->constBits()), static_cast<std::size_t>(buffer->sizeInBytes()) };
}

} // namespace

// The empty state and the null loupe image are placeholders that `reset` replaces at once.
SelectionView::SelectionView(Capture capture, bool pickOnly)
    : pickOnly_(pickOnly)
    , state_(Rect {})
    , loupe_(QImage(), OverlayLayout::loupePixels, OverlayLayout::loupeCell)
{
    // Each paint covers its whole region, because the frame is copied in with Source composition
    // first, so Qt need not clear it beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking lets hovering without a button still move the crosshair and the lens.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setFont(readoutFont(font()));
    reset(std::move(capture), pickOnly);
}

void SelectionView::reset(Capture capture, bool pickOnly)
{
    capture_ = std::move(capture);
    // `!(scale > 0)` also catches NaN, so zero, negative or NaN scales become 1 and the divisions
    // below stay finite.
    if (!(capture_.scale > 0))
        capture_.scale = 1;
    pickOnly_ = pickOnly;
    ended_ = false;
    sharesCut_ = false;
    // Bounds are in points, that is image pixels divided by scale: a 2880 × 1800 frame at scale 2
    // gives 1440 × 900.
    state_ = AreaSelection(
        Rect { 0, 0, capture_.image.width() / capture_.scale, capture_.image.height() / capture_.scale });
    loupe_.setImage(capture_.image);
    // The dirty tracking starts from nothing, and the `update()` that follows repaints the whole
    // widget, because `refresh` only repaints what it marks as dirty.
    painted_ = {};
    paintedSelection_ = {};
    resize(static_cast<int>(std::lround(state_.bounds().width)), static_cast<int>(std::lround(state_.bounds().height)));
    refresh();
    update();
}

void SelectionView::releaseCapture()
{
    // Between showings the frame's memory is freed; `pixelColor` then finds no pixels and returns
    // nothing.
    capture_.image = QImage();
    loupe_.setImage(QImage());
}

void SelectionView::prepareToShow()
{
    // Polishing and asking for the window id create the native window, without which there is no
    // backing store.
    ensurePolished();
    winId();
    QBackingStore* store = backingStore();
    if (!store)
        return;
    const QRegion all(rect());
    readyBackBuffer();
    // Paints the whole window once into the store without showing it.
    store->beginPaint(all);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        paintRegion(painter, all);
    }
    store->endPaint();
}

void SelectionView::readyBackBuffer()
{
    QBackingStore* store = backingStore();
    if (!store)
        return;
    // The widget can change size when a frame from another screen arrives.
    if (store->size() != size())
        store->resize(size());
    // A screen of pages faulted in one at a time by the first paint costs more than the paint.
    // Made resident once, they stay: walking them again at every press would cost it a little.
    const std::pair<void*, std::size_t> buffer = backBufferMemory(store);
    // The pointer and size together identify the buffer: a resize that reallocates gives a new
    // pair, so the new pages get populated again.
    if (buffer == residentBuffer_)
        return;
    populatePages(buffer.first, buffer.second);
    residentBuffer_ = buffer;
}

std::optional<RGBA> SelectionView::pixelColor(int x, int y) const
{
    const QImage& image = capture_.image;
    // This also covers the null image left by `releaseCapture`.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return std::nullopt;
    const QRgb rgb = image.pixel(x, y);
    // Channels scale from 0–255 to 0–1, so 255 becomes 1.0; alpha is always reported as 1.
    return RGBA { qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0, 1 };
}

void SelectionView::cancel()
{
    finish(std::nullopt, std::nullopt);
}

void SelectionView::setPointer(QPointF point)
{
    // During a drag the drag path in `mouseMoveEvent` owns the pointer; a hover here would cut
    // across it.
    if (state_.isDragging())
        return;
    state_.hover(toPoint(point));
    refresh();
}

QRect SelectionView::selectionPixels() const
{
    // View points, widened to whole points: what the undimmed part covers on screen.
    if (!state_.selection() || pickOnly_)
        return {};
    // Rounds outward, so the undimmed area always covers fractional edges: (10.5,10.5,20,20)
    // becomes (10,10,21,21).
    return toQt(*state_.selection()).toAlignedRect();
}

QRegion SelectionView::decorationRegion() const
{
    QRegion region;
    const Point mouse = state_.mouse();
    const bool crosshair = pickOnly_ || !state_.selection();
    if (crosshair) {
        const int x = static_cast<int>(std::floor(mouse.x));
        const int y = static_cast<int>(std::floor(mouse.y));
        // The 3-point strips around the floored position cover a one-device-pixel hairline at any
        // fractional position.
        region += QRect(x - 1, 0, 3, height());
        region += QRect(0, y - 1, width(), 3);
    }
    region += lens_.toAlignedRect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    region += infoChip_.toAlignedRect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (!sizeChip_.isEmpty())
        region += sizeChip_.toAlignedRect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    region += outlineRegion(selectionPixels());
    return region;
}

void SelectionView::refresh()
{
    const Rect bounds = state_.bounds();
    const Point mouse = state_.mouse();
    // The loupe and the colour read-out use the image pixel under the pointer, not the point
    // position.
    const PixelPoint pixel = PixelGeometry::pixelAt(mouse, capture_.scale);
    loupe_.center = pixel;
    lens_ = toQt(OverlayLayout::lensFrame(mouse, bounds));
    color_ = pixelColor(pixel.x, pixel.y);
    infoText_ = QString::fromStdString(OverlayLayout::infoText(color_, mouse));
    const QFontMetricsF metrics(font());
    // Padding, swatch, gap, text and padding; rounded up below so the text is never clipped.
    const double infoWidth = OverlayLayout::chipPadding + kDotSide + OverlayLayout::chipGap
        + metrics.horizontalAdvance(infoText_) + OverlayLayout::chipPadding;
    const Rect lens { lens_.x(), lens_.y(), lens_.width(), lens_.height() };
    infoChip_ = toQt(OverlayLayout::infoChipFrame(lens, std::ceil(infoWidth)));

    if (state_.selection() && !pickOnly_) {
        sizeText_ = QString::fromStdString(OverlayLayout::sizeText(*state_.selection(), capture_.scale));
        sizeChip_ = toQt(
            OverlayLayout::sizeChipFrame(*state_.selection(), std::ceil(metrics.horizontalAdvance(sizeText_)), bounds));
    } else {
        sizeText_.clear();
        sizeChip_ = {};
    }

    // Old and new decorations, plus the strips where the selection grew or shrank.
    const QRect selection = selectionPixels();
    // Dirty area = old decorations ∪ new decorations ∪ the symmetric difference of the old and new
    // selections. Only those strips change dimming: widening a selection from 100 to 110 points
    // repaints a 10-point strip, not the whole inside.
    QRegion dirty = painted_;
    painted_ = decorationRegion();
    dirty += painted_;
    dirty += QRegion(paintedSelection_).xored(QRegion(selection));
    paintedSelection_ = selection;
    lastDirty_ = dirty;
    update(dirty);
}

void SelectionView::drawFrame(QPainter& painter, const QRect& area) const
{
    const double s = capture_.scale;
    // Maps view points to image pixels: area (10,20,100,50) at scale 2 reads source
    // (20,40,200,100).
    const QRectF source(area.x() * s, area.y() * s, area.width() * s, area.height() * s);
    if (qint64(area.width()) * area.height() < kThreadedCopyArea)
        OverlayPainting::drawImage(painter, QRectF(area), capture_.image, source);
    else
        painter.drawImage(QRectF(area), capture_.image, source);
}

const QImage& SelectionView::sprite(Sprite& cache, QSizeF size, double radius, bool edged, qreal dpr) const
{
    // Antialiased rounded shapes are slow to rasterise; each is drawn once per size and then
    // only copied.
    if (cache.size == size && cache.dpr == dpr && !cache.image.isNull())
        return cache.image;
    // Built at device resolution with the ratio set, so it draws at `size` in points and stays
    // sharp.
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.9F);
    if (edged) {
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.14F);
        painter.setPen(QPen(edge, 1));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill);
    // The half-point inset keeps the 1-point edge inside the image.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.end();
    // Replaces the cache whenever the size or the ratio differs, so a chip that keeps changing
    // width is re-rasterised each time.
    cache = { size, dpr, std::move(image) };
    return cache.image;
}

void SelectionView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintRegion(painter, event->region());
}

void SelectionView::paintRegion(QPainter& painter, const QRegion& region) const
{
    painter.save();
    const QRect selection = selectionPixels();
    // The frame is dimmed as it is drawn rather than kept dimmed beside it: the first picture
    // then waits for no copy of the whole frame. One plain rectangle clip per copy keeps the
    // raster engine on its straight blit.
    for (const QRect& area : region) {
        painter.setClipRect(area);
        // Source composition copies the frame over whatever was there, with no blending.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        drawFrame(painter, area);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // When the selection is empty the subtraction leaves the whole area, so the whole frame is
        // dimmed.
        for (const QRect& veiled : QRegion(area).subtracted(selection)) {
            if (qint64(veiled.width()) * veiled.height() < kThreadedCopyArea)
                OverlayPainting::fill(painter, veiled, kVeil);
            else
                painter.fillRect(veiled, kVeil);
        }
    }
    painter.setClipRegion(region);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;

    // Hairlines as filled rectangles: stroking a thin pen goes through the general path
    // rasteriser, hundreds of times slower for a screen-long line.
    const Point mouse = state_.mouse();
    // One device pixel: at a ratio of 2, this is half a point.
    const double hair = 1 / dpr;
    if (pickOnly_ || !state_.selection()) {
        const QColor line = QColor::fromRgbF(1, 1, 1, 0.6F);
        OverlayPainting::fill(painter, QRectF(mouse.x, 0, hair, height()), line);
        painter.fillRect(QRectF(0, mouse.y, width(), hair), line);
    } else {
        const QRectF r = toQt(*state_.selection());
        if (r.width() > 0 && r.height() > 0) {
            // The outline lies one point inside the selection's edges, on all four sides.
            painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), Qt::white);
            painter.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), Qt::white);
            OverlayPainting::fill(painter, QRectF(r.left(), r.top(), 1, r.height()), Qt::white);
            OverlayPainting::fill(painter, QRectF(r.right() - 1, r.top(), 1, r.height()), Qt::white);
        }
    }

    const QColor textColour = palette().color(QPalette::WindowText);
    // Pieces outside the region are skipped, not just clipped: laying out text costs even so.
    const auto touches = [&region](const QRectF& r) { return region.intersects(r.toAlignedRect()); };
    if (!sizeChip_.isEmpty() && touches(sizeChip_)) {
        OverlayPainting::drawImage(
            painter, sizeChip_.topLeft(), sprite(sizeSprite_, sizeChip_.size(), kChipRadius, true, dpr));
        painter.setPen(textColour);
        painter.drawText(sizeChip_, Qt::AlignCenter, sizeText_);
    }

    // Lens: a glass square holding the loupe.
    if (touches(lens_)) {
        OverlayPainting::drawImage(
            painter, lens_.topLeft(), sprite(lensSprite_, lens_.size(), kLensRadius, false, dpr));
        loupe_.paint(painter, lens_.topLeft() + QPointF(OverlayLayout::loupeInset, OverlayLayout::loupeInset));
    }
    if (!touches(infoChip_)) {
        // Must match the `save()` above before returning early.
        painter.restore();
        return;
    }

    OverlayPainting::drawImage(
        painter, infoChip_.topLeft(), sprite(infoSprite_, infoChip_.size(), kChipRadius, true, dpr));
    const double contentLeft = infoChip_.left() + OverlayLayout::chipPadding;
    // The swatch is centred vertically in the chip, just after its left padding.
    const QRectF dot(contentLeft, infoChip_.center().y() - kDotSide / 2, kDotSide, kDotSide);
    ColorDot::paint(painter, dot,
        color_ ? QColor::fromRgbF(float(color_->r), float(color_->g), float(color_->b)) : QColor(), kDotRadius,
        textColour);
    painter.setPen(textColour);
    const QRectF text(dot.right() + OverlayLayout::chipGap, infoChip_.top(),
        infoChip_.right() - OverlayLayout::chipPadding - dot.right() - OverlayLayout::chipGap, infoChip_.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, infoText_);
    painter.restore();
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (ended_)
        return;
    const Point p = toPoint(event->position());
    // Without the left button held, for instance after a release outside the window, a drag
    // degrades to a hover.
    if (state_.isDragging() && (event->buttons() & Qt::LeftButton))
        state_.drag(p);
    else
        state_.hover(p);
    refresh();
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    if (ended_)
        return;
    // A right click cancels in either mode.
    if (event->button() == Qt::RightButton) {
        cancel();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const Point p = toPoint(event->position());
    if (pickOnly_) {
        // The pick happens on the press.
        pick(p);
        return;
    }
    state_.press(p);
    refresh();
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press happened before the overlay opened belongs to someone else.
    if (ended_ || pickOnly_ || event->button() != Qt::LeftButton || !state_.isDragging())
        return;
    // A release that yields no rectangle ends the showing as a cancel.
    const std::optional<Rect> rect = state_.release();
    refresh();
    if (!rect) {
        finish(std::nullopt, std::nullopt);
        return;
    }
    // Converts the selection from points to image pixels within the image's bounds; nothing is
    // returned when no pixels are left.
    const auto cut = PixelGeometry::cutRect(*rect, capture_.scale, capture_.image.width(), capture_.image.height());
    if (!cut) {
        finish(std::nullopt, std::nullopt);
        return;
    }
    const QRect part(cut->x, cut->y, cut->width, cut->height);
    // A shared cut points into the frame's memory, while a copy owns its own pixels.
    QImage image = sharesCut_ ? sharedPart(capture_.image, part) : capture_.image.copy(part);
    if (image.isNull()) {
        finish(std::nullopt, std::nullopt);
        return;
    }
    finish(Capture { std::move(image), capture_.scale, std::nullopt }, rect);
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    if (ended_)
        return;
    // Shift multiplies arrow-key nudges from 1 point to 10.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Space:
        // Only area mode moves the selection while Space is held; in pick-only mode this just
        // keeps moving off.
        state_.setMoving(!pickOnly_);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pickOnly_) {
            pick(state_.mouse());
            return;
        }
        // In area mode, Return falls through to the default handler.
        break;
    case Qt::Key_Left:
        nudge(NudgeKey::left, step);
        return;
    case Qt::Key_Right:
        nudge(NudgeKey::right, step);
        return;
    case Qt::Key_Up:
        nudge(NudgeKey::up, step);
        return;
    case Qt::Key_Down:
        nudge(NudgeKey::down, step);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void SelectionView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        // Auto-repeated releases are ignored, so holding Space keeps moving on.
        state_.setMoving(false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SelectionView::nudge(NudgeKey key, double step)
{
    const Point p = state_.nudge(key, step);
    refresh();
    // The real pointer follows, so the next move continues from here.
    if (isVisible())
        QCursor::setPos(mapToGlobal(QPointF(p.x, p.y)).toPoint());
}

void SelectionView::pick(Point at)
{
    const PixelPoint pixel = PixelGeometry::pixelAt(at, capture_.scale);
    if (ended_)
        return;
    // `ended_` is set before the callback runs, so a cancel triggered from inside the callback
    // does nothing.
    ended_ = true;
    if (onPick)
        onPick(pixelColor(pixel.x, pixel.y));
}

void SelectionView::finish(std::optional<Capture> cut, std::optional<Rect> rect)
{
    if (ended_)
        return;
    // Same guard as `pick`: one showing reports exactly once, whether it ends by cancel, release
    // or pick.
    ended_ = true;
    if (onFinish)
        onFinish(std::move(cut), rect);
}

} // namespace zorv
