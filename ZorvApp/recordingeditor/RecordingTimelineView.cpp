/*
 * A timeline widget for a recording: a ruler of time ticks with elapsed-time labels, a strip of
 * thumbnails with the trimmed-off ends shaded and a yellow trim frame with two handles, a track of
 * zoom segments, and a playhead over all of them. Geometry comes from a fresh TimelineLayout built
 * from the width and duration on every use. A left press is classified by TimelineLayout::press
 * into scrubbing, dragging a trim handle, or the zoom track, and the gesture lives in drag_ until
 * the button is released. Gestures edit the view's own trim times and zoom list first and then
 * report through onTrimChange, onZoomsChange, onSelectZoom and onSeek, while the owner's setters
 * only store and repaint. pointer_ follows the mouse so updateCursor can show a resize cursor
 * whenever the state under it changes.
 */
#include "ZorvApp/recordingeditor/RecordingTimelineView.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/kit/KitText.h"
#include "ZorvApp/kit/Symbols.h"
#include "core/recording/RecordingMath.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Drawing sizes in points; the rows themselves are the layout's.
constexpr int kPreferredWidth = 600;
constexpr double kCornerRadius = 6; // strip, track and zooms
constexpr double kTickLength = 4;
constexpr double kLabelGap = 3; // between a tick and its label
constexpr double kLabelTop = 7;
constexpr double kLabelHeight = 13;
constexpr double kFrameLine = 2; // the trim frame's and the selected zoom's ring
constexpr double kHandleRadius = 4;
constexpr QSizeF kGripSize { 2, 14 };
constexpr double kZoomLabelPadding = 12;
constexpr double kPlayheadWidth = 1.5;
constexpr double kPlayheadTop = 10;
constexpr double kPlayheadTipTop = 6;
constexpr double kPlayheadTipHalfWidth = 5;
constexpr double kPlayheadTipBottom = 13;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// save and restore keep the pen and empty brush set here from leaking into later drawing.
void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width)
{
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

// Qt asks this factory about objects; only this view gets an interface, presented as a grouping,
// and nullptr leaves every other object to other factories.
QAccessibleInterface* timelineAccessible(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<RecordingTimelineView*>(object))
        return new QAccessibleWidget(view, QAccessible::Grouping);
    return nullptr;
}

} // namespace

RecordingTimelineView::RecordingTimelineView(QWidget* parent)
    : QWidget(parent)
{
    // A function-local static runs its initializer once per process, so the factory is installed
    // once however many views are built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(timelineAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setAccessibleName(QStringLiteral("Timeline"));
    setFixedHeight(static_cast<int>(TimelineLayout::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicks give it the keyboard so Delete reaches the selected zoom; the owner also focuses it.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves without a button held, keeping pointer_ current for the resize
    // cursor.
    setMouseTracking(true);
}

// Built anew on each call, so geometry follows resizes and duration changes without anything
// cached.
TimelineLayout RecordingTimelineView::layout() const
{
    return { static_cast<double>(width()), duration_ };
}

QSize RecordingTimelineView::sizeHint() const
{
    return { kPreferredWidth, static_cast<int>(TimelineLayout::kHeight) };
}

void RecordingTimelineView::setDuration(double duration)
{
    duration_ = duration;
    update();
}

void RecordingTimelineView::setCurrentTime(double time)
{
    // An unchanged time repaints nothing.
    if (time == currentTime_)
        return;
    currentTime_ = time;
    update();
}

void RecordingTimelineView::setTrimStart(double time)
{
    trimStart_ = time;
    update();
    // The frame's edges move, so the cursor under a still pointer may have to change.
    updateCursor();
}

void RecordingTimelineView::setTrimEnd(double time)
{
    trimEnd_ = time;
    update();
    updateCursor();
}

void RecordingTimelineView::setZooms(std::vector<ZoomSegment> zooms)
{
    zooms_ = std::move(zooms);
    update();
    updateCursor();
}

void RecordingTimelineView::setSelectedZoomID(std::optional<Uuid> id)
{
    selectedZoomID_ = id;
    update();
}

void RecordingTimelineView::setThumbnails(std::vector<QImage> thumbnails)
{
    thumbnails_ = std::move(thumbnails);
    update();
}

// MARK: drawing

void RecordingTimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Each step paints over the earlier ones, so the playhead ends up above the zoom segments and
    // the strip.
    const TimelineLayout geometry = layout();
    drawRuler(painter, geometry);
    drawStrip(painter, geometry);
    drawZooms(painter, geometry);
    drawPlayhead(painter, geometry);
}

void RecordingTimelineView::drawRuler(QPainter& painter, const TimelineLayout& layout) const
{
    const QColor tertiary = withAlpha(palette().color(QPalette::WindowText), KitText::kTertiaryAlpha);
    const QFont font = KitText::monospacedDigitFont(10);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(tertiary);
    for (double t : layout.tickTimes()) {
        // Snapped the same way as the playhead, so a tick and the playhead at the same time line
        // up.
        const double x = std::round(layout.x(t)) + 0.5;
        const Rect ruler = layout.ruler();
        painter.fillRect(QRectF(x, ruler.maxY() - kTickLength, 1, kTickLength), tertiary);
        const QString label = QString::fromStdString(RecordingMath::elapsed(t));
        const double labelWidth = metrics.horizontalAdvance(label);
        // The label at the recording's end would run out of the view; it goes left of its tick.
        const double left = x + kLabelGap + labelWidth <= width() ? x + kLabelGap : x - kLabelGap - labelWidth;
        painter.drawText(QRectF(left, kLabelTop, labelWidth + 1, kLabelHeight), Qt::AlignLeft | Qt::AlignTop, label);
    }
}

void RecordingTimelineView::drawStrip(QPainter& painter, const TimelineLayout& layout) const
{
    const QRectF strip = toQt(layout.strip());
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(strip, kCornerRadius, kCornerRadius);
    // The rounded clip gives the thumbnails and the shading the strip's rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(strip, withAlpha(palette().color(QPalette::WindowText), 0.1));
    if (!thumbnails_.empty()) {
        const QImage& first = thumbnails_.front();
        // Tiles keep the first thumbnail's aspect ratio at the strip's height: a 160×90 thumbnail
        // on a 40-point strip gives 40 × 160 / 90 ≈ 71.1 points; max keeps a zero-height image
        // from dividing by zero.
        const double tileWidth = strip.height() * first.width() / std::max(first.height(), 1);
        for (const TimelineLayout::Tile& tile : layout.thumbnailTiles(thumbnails_.size(), tileWidth)) {
            const QImage& image = thumbnails_[tile.index];
            // A null thumbnail leaves the strip's plain fill showing in its tile.
            if (!image.isNull())
                painter.drawImage(QRectF(tile.x, strip.y(), std::max(tileWidth, 1.0), strip.height()), image);
        }
    }
    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.55F);
    // Clamping keeps trim times beyond the strip from giving the shaded rectangles negative
    // widths.
    const double keptLeft = std::clamp(layout.x(trimStart_), strip.left(), strip.right());
    const double keptRight = std::clamp(layout.x(trimEnd_), strip.left(), strip.right());
    painter.fillRect(QRectF(strip.left(), strip.y(), keptLeft - strip.left(), strip.height()), shade);
    painter.fillRect(QRectF(keptRight, strip.y(), strip.right() - keptRight, strip.height()), shade);
    painter.restore();

    // Drawn after restore, so the frame and its handles aren't clipped to the strip.
    const Rect frame = layout.trimFrame(trimStart_, trimEnd_);
    const double half = kFrameLine / 2;
    // Inset by half the line so the whole stroke stays inside the frame, with the radius shrunk by
    // the same amount to stay concentric.
    strokeRounded(painter, toQt(frame).adjusted(half, half, -half, -half), kCornerRadius - half, Symbols::systemYellow,
        kFrameLine);
    for (const Rect& handle : { TimelineLayout::startHandle(frame), TimelineLayout::endHandle(frame) }) {
        const QRectF area = toQt(handle);
        fillRounded(painter, area, kHandleRadius, Symbols::systemYellow);
        QRectF grip(QPointF(), kGripSize);
        grip.moveCenter(area.center());
        fillRounded(painter, grip, kGripSize.width() / 2, QColor::fromRgbF(0, 0, 0, 0.5F));
    }
}

void RecordingTimelineView::drawZooms(QPainter& painter, const TimelineLayout& layout) const
{
    const QColor text = palette().color(QPalette::WindowText);
    const QRectF track = toQt(layout.zoomTrack());
    fillRounded(painter, track, kCornerRadius, withAlpha(text, 0.07));
    // With no zooms the track shows a hint instead and nothing else is drawn on it.
    if (zooms_.empty()) {
        painter.setFont(KitText::font(11));
        painter.setPen(withAlpha(text, KitText::kTertiaryAlpha));
        painter.drawText(track, Qt::AlignCenter, QStringLiteral("Click to add a zoom"));
        return;
    }
    const QFont labelFont = KitText::font(11, QFont::Medium);
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    for (const ZoomSegment& zoom : zooms_) {
        const bool selected = selectedZoomID_ == zoom.id;
        const QRectF frame = toQt(layout.zoomFrame(zoom));
        fillRounded(painter, frame, kCornerRadius, withAlpha(Symbols::systemIndigo, selected ? 0.9 : 0.6));
        const double half = kFrameLine / 2;
        if (selected)
            strokeRounded(painter, frame.adjusted(half, half, -half, -half), kCornerRadius - half,
                QColor::fromRgbF(1, 1, 1, 0.9F), kFrameLine);
        // For scale 2 the label reads "2.0×" (U+00D7 is the multiplication sign).
        const QString label = QString::asprintf("%.1f", zoom.scale) + QChar(0x00D7);
        // Narrow segments get no label rather than clipped text.
        if (frame.width() > metrics.horizontalAdvance(label) + kZoomLabelPadding) {
            painter.setPen(Qt::white);
            painter.drawText(frame, Qt::AlignCenter, label);
        }
    }
}

void RecordingTimelineView::drawPlayhead(QPainter& painter, const TimelineLayout& layout) const
{
    const QColor color = palette().color(QPalette::WindowText);
    // The line runs from kPlayheadTop to the bottom of the zoom track; the triangle spans
    // kPlayheadTipTop to kPlayheadTipBottom above it.
    const double x = std::round(layout.x(currentTime_)) + 0.5;
    const double bottom = layout.zoomTrack().maxY();
    painter.fillRect(QRectF(x - kPlayheadWidth / 2, kPlayheadTop, kPlayheadWidth, bottom - kPlayheadTop), color);
    QPainterPath triangle;
    triangle.moveTo(x - kPlayheadTipHalfWidth, kPlayheadTipTop);
    triangle.lineTo(x + kPlayheadTipHalfWidth, kPlayheadTipTop);
    triangle.lineTo(x, kPlayheadTipBottom);
    triangle.closeSubpath();
    painter.fillPath(triangle, color);
}

// MARK: gestures

void RecordingTimelineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taking focus lets Delete and Backspace reach keyPressEvent for the selected zoom.
    setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    pointer_ = p;
    const TimelineLayout geometry = layout();
    switch (geometry.press({ p.x(), p.y() }, trimStart_, trimEnd_)) {
    case TimelineLayout::Press::zoomTrack:
        beginZoomDrag(p);
        break;
    case TimelineLayout::Press::trimStart:
        drag_ = Drag { Drag::Kind::trimStart };
        break;
    case TimelineLayout::Press::trimEnd:
        drag_ = Drag { Drag::Kind::trimEnd };
        break;
    // Scrubbing seeks on the press itself, not only once the mouse moves.
    case TimelineLayout::Press::scrub:
        drag_ = Drag { Drag::Kind::scrub };
        seek(geometry.time(p.x()));
        break;
    }
}

// drag_ is cleared first so a click that neither hits a zoom nor finds room for a new one leaves
// no gesture running.
void RecordingTimelineView::beginZoomDrag(QPointF p)
{
    drag_.reset();
    const TimelineLayout geometry = layout();
    const double t = geometry.time(p.x());
    if (const auto hit = geometry.hitZoom(zooms_, p.x())) {
        // A copy, so the id read after select stays valid if the selection callback sets the list
        // anew.
        const ZoomSegment zoom = zooms_[hit->index];
        select(zoom);
        // The grab offset keeps the pointer at the same distance from the zoom's start while it is
        // moved.
        drag_ = Drag { Drag::Kind::zoom, hit->part, zoom.id, t - zoom.start };
        return;
    }
    // When newZoomSpan gives nothing, the click adds no zoom and starts no drag.
    const auto span = TimelineEditing::newZoomSpan(zooms_, t, geometry.duration());
    if (!span)
        return;
    const ZoomSegment added { Uuid::generate(), span->start, span->end, newZoomScale_, std::nullopt, std::nullopt };
    TimelineEditing::insertZoom(zooms_, added);
    update();
    updateCursor();
    // The new list is reported before the selection, so the owner already holds the zoom it is
    // told is selected.
    reportZooms();
    select(added);
    // Dragging on from the click stretches the new zoom.
    drag_ = Drag { Drag::Kind::zoom, TimelineEditing::ZoomPart::end, added.id, 0 };
}

void RecordingTimelineView::mouseMoveEvent(QMouseEvent* event)
{
    pointer_ = event->position();
    // Without a gesture, or once the left button is no longer held, a move only updates the
    // cursor.
    if (!drag_ || !(event->buttons() & Qt::LeftButton)) {
        updateCursor();
        return;
    }
    const TimelineLayout geometry = layout();
    const double t = geometry.time(event->position().x());
    switch (drag_->kind) {
    case Drag::Kind::scrub:
        seek(t);
        break;
    case Drag::Kind::trimStart:
    case Drag::Kind::trimEnd: {
        const bool start = drag_->kind == Drag::Kind::trimStart;
        if (start)
            trimStart_ = TimelineEditing::draggedTrimStart(t, trimEnd_);
        else
            trimEnd_ = TimelineEditing::draggedTrimEnd(t, trimStart_, geometry.duration());
        // Read after the editing rule has limited the new time, so the seek goes to the stored
        // edge rather than the raw pointer time.
        const double handle = start ? trimStart_ : trimEnd_;
        update();
        updateCursor();
        if (onTrimChange)
            onTrimChange(trimStart_, trimEnd_);
        // Seeking to the dragged edge makes the owner show the frame at the new trim point.
        seek(handle);
        break;
    }
    case Drag::Kind::zoom:
        updateZoom(*drag_, t);
        break;
    }
}

// Finds the zoom by id on every move rather than keeping an index, since the list may have been
// set anew mid-gesture.
void RecordingTimelineView::updateZoom(const Drag& drag, double t)
{
    const auto it
        = std::find_if(zooms_.begin(), zooms_.end(), [&](const ZoomSegment& zoom) { return zoom.id == drag.zoom; });
    // The owner may have removed the zoom since the gesture began.
    if (it == zooms_.end())
        return;
    const auto index = static_cast<std::size_t>(it - zooms_.begin());
    TimelineEditing::dragZoom(zooms_, index, drag.part, t, drag.grabOffset, layout().duration());
    // Copied before the callbacks, which may replace zooms_.
    const ZoomSegment changed = zooms_[index];
    update();
    updateCursor();
    reportZooms();
    // Each move reports the moved zoom as the selection again, carrying its new start and end.
    if (onSelectZoom)
        onSelectZoom(changed);
}

void RecordingTimelineView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the left button ends any gesture, whatever its kind; other buttons go to the base
    // class.
    if (event->button() == Qt::LeftButton)
        drag_.reset();
    else
        QWidget::mouseReleaseEvent(event);
}

void RecordingTimelineView::leaveEvent(QEvent* event)
{
    // Forgetting the pointer keeps updateCursor from setting a resize cursor until the mouse comes
    // back.
    pointer_.reset();
    unsetCursor();
    QWidget::leaveEvent(event);
}

void RecordingTimelineView::keyPressEvent(QKeyEvent* event)
{
    const bool deleteKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // Without a selected zoom, or for other keys, the event goes to the base class so parents can
    // handle it.
    if (!deleteKey || !selectedZoomID_) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Uuid id = *selectedZoomID_;
    // Erasing by id does nothing if the owner has already removed the zoom.
    std::erase_if(zooms_, [&](const ZoomSegment& zoom) { return zoom.id == id; });
    update();
    updateCursor();
    reportZooms();
    // Deselection is reported after the shortened list.
    select(std::nullopt);
}

void RecordingTimelineView::select(const std::optional<ZoomSegment>& zoom)
{
    selectedZoomID_ = zoom ? std::optional<Uuid>(zoom->id) : std::nullopt;
    update();
    if (onSelectZoom)
        onSelectZoom(zoom);
}

void RecordingTimelineView::reportZooms()
{
    // A copy, so the owner may set the list back from inside the callback.
    const std::vector<ZoomSegment> zooms = zooms_;
    if (onZoomsChange)
        onZoomsChange(zooms);
}

// Only forwards the time; currentTime_ and the playhead change when the owner calls
// setCurrentTime.
void RecordingTimelineView::seek(double t)
{
    if (onSeek)
        onSeek(t);
}

// Shows the horizontal resize cursor while the known pointer is over an edge of the trim frame or
// of a zoom, as isOverEdge decides, and the default cursor otherwise.
void RecordingTimelineView::updateCursor()
{
    if (pointer_ && layout().isOverEdge({ pointer_->x(), pointer_->y() }, trimStart_, trimEnd_, zooms_))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

} // namespace zorv
