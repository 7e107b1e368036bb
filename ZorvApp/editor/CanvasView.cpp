#include "ZorvApp/editor/CanvasView.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/editor/CanvasFill.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/kit/CheckerPattern.h"
#include "core/annotation/CanvasLimits.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

QColor accent(const QWidget* view)
{
    return view->palette().color(QPalette::Highlight);
}

} // namespace

CanvasView::CanvasView(const Capture& capture, AnnotationDocument& document, const EditorState& state,
    PresentationRender present, QWidget* parent)
    : QWidget(parent)
    , present_(std::move(present))
    , base_(capture)
    , document_(&document)
    , background_(state.background)
    , autoBackground_(CanvasFill::edgeColor(capture.image))
    , presentation_(state.presentation)
    , color_(EditorSettings::startColor())
    , redactions_([this] { update(); })
{
    if (!(base_.scale > 0) || !std::isfinite(base_.scale))
        base_.scale = 1;
    setFocusPolicy(Qt::StrongFocus);
    rescale_.setSingleShot(true);
    rescale_.setInterval(kRescaleDelayMs);
    connect(&rescale_, &QTimer::timeout, this, &CanvasView::rescaleBase);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

CanvasView::~CanvasView() = default;

EditorState CanvasView::state() const
{
    return { document_->items(), document_->canvasRect(), background_, presentation_ };
}

void CanvasView::setBackground(CanvasBackground background)
{
    background_ = background;
    update();
}

void CanvasView::setPresentation(const std::optional<Presentation>& presentation)
{
    if (presentation == presentation_)
        return;
    presentation_ = presentation;
    changed();
    update();
}

void CanvasView::setTool(Tool tool)
{
    const Tool old = tool_;
    tool_ = tool;
    if (tool != Tool::select)
        setSelectedIDs({});
    if (tool == Tool::crop && old != Tool::crop)
        beginCrop();
    else if (old == Tool::crop && tool != Tool::crop && cropRect_)
        endCrop();
    setCursor(tool == Tool::text ? Qt::IBeamCursor : tool == Tool::select ? Qt::ArrowCursor : Qt::CrossCursor);
    if (onToolChange)
        onToolChange(tool);
    if (onOptionsChange)
        onOptionsChange();
    update();
}

void CanvasView::setSelectedIDs(const std::unordered_set<Uuid>& ids)
{
    if (ids == selected_)
        return;
    selected_ = ids;
    emitOptions();
    update();
}

void CanvasView::emitOptions()
{
    if (onOptionsChange)
        onOptionsChange();
}

void CanvasView::changed()
{
    if (onChange)
        onChange();
    if (onCanvasChange)
        onCanvasChange();
    if (onMetricsChange)
        onMetricsChange();
    if (onOptionsChange)
        onOptionsChange();
}

// --- coordinates ----------------------------------------------------------------------------

Rect CanvasView::effectiveCanvas() const
{
    const std::optional<Annotation> typed = typedMarkToKeep();
    return document_->effectiveCanvas(base_.image.width(), base_.image.height(), pointsToPixels(kGrowthMarginPoints),
        typed ? std::span<const Annotation>(&*typed, 1) : std::span<const Annotation>());
}

Rect CanvasView::viewport() const
{
    const Rect c = effectiveCanvas();
    const double gutter = pointsToPixels(kViewportGutterPoints);
    return { c.x - gutter, c.y - gutter, c.width + 2 * gutter, c.height + 2 * gutter };
}

QSizeF CanvasView::viewportPoints() const
{
    const Rect v = viewport();
    return { v.width / base_.scale, v.height / base_.scale };
}

double CanvasView::factor() const
{
    const double span = viewport().width;
    return width() / (span <= 1 ? 1 : span);
}

Point CanvasView::imagePoint(QPointF view) const
{
    const Rect v = viewport();
    const double k = factor();
    return { v.x + view.x() / k, v.y + view.y() / k };
}

QPointF CanvasView::viewPoint(Point image) const
{
    const Rect v = viewport();
    const double k = factor();
    return { (image.x - v.x) * k, (image.y - v.y) * k };
}

QRectF CanvasView::viewRect(const Rect& image) const
{
    const double k = factor();
    return { viewPoint({ image.x, image.y }), QSizeF(image.width * k, image.height * k) };
}

QString CanvasView::sizeDescription() const
{
    const Rect c = effectiveCanvas();
    return QStringLiteral("%1×%2px").arg(std::lround(c.width)).arg(std::lround(c.height));
}

int CanvasView::zoomPercent() const
{
    return static_cast<int>(std::lround(base_.scale * factor() * 100));
}

double CanvasView::tolerance() const
{
    return kTolerancePoints / factor();
}

// --- output ---------------------------------------------------------------------------------

std::optional<Capture> CanvasView::cleanCapture()
{
    const AnnotationDocument clean = document_->presentationDocument();
    const Rect canvas
        = clean.effectiveCanvas(base_.image.width(), base_.image.height(), pointsToPixels(kGrowthMarginPoints));
    std::optional<QImage> image
        = renderer_.flatten(base_.image, clean.items(), canvas, CanvasFill::color(background_, autoBackground_));
    if (!image)
        return std::nullopt;
    return Capture { std::move(*image), base_.scale, std::nullopt };
}

std::optional<Capture> CanvasView::exportCapture()
{
    if (presentation_) {
        std::optional<Capture> clean = cleanCapture();
        if (!clean)
            return std::nullopt;
        if (std::optional<Capture> presented = applyPresentation(present_, *clean, *presentation_))
            return presented;
        return clean;
    }
    std::optional<QImage> image = renderer_.flatten(
        base_.image, document_->items(), effectiveCanvas(), CanvasFill::color(background_, autoBackground_));
    if (!image)
        return std::nullopt;
    return Capture { std::move(*image), base_.scale, std::nullopt };
}

// --- drawing --------------------------------------------------------------------------------

std::vector<Annotation> CanvasView::displayedMarks() const
{
    std::vector<Annotation> shown = document_->items();
    if (draft_ && !draftIsMove_)
        shown.push_back(*draft_);
    if (draft_ && draftIsMove_)
        for (Annotation& mark : shown)
            if (mark.id == draft_->id)
                mark = *draft_;
    if (groupMove_)
        for (const Annotation& original : groupMove_->originals)
            for (Annotation& mark : shown)
                if (mark.id == original.id) {
                    mark = original;
                    mark.translate(groupMove_->dx, groupMove_->dy);
                }
    if (typed_)
        shown.push_back(*typed_);
    return shown;
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const std::vector<Annotation> shown = displayedMarks();
    CheckerPattern::fill(painter, event->rect(), this);

    const Rect canvas = effectiveCanvas();
    const Rect v = viewport();
    const double k = factor();
    const QRectF imageRect(0, 0, base_.image.width(), base_.image.height());
    painter.save();
    painter.scale(k, k);
    painter.translate(-v.x, -v.y);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage& picture = pictureAt(k * devicePixelRatioF());
    const std::optional<RGBA> fill = CanvasFill::color(background_, autoBackground_);
    // Parts of the image outside a cropped canvas show faintly. An opaque fill covers the
    // canvas anyway, so the faint copy is only drawn where it shows.
    const bool imageInsideCanvas
        = canvas.x <= 0 && canvas.y <= 0 && canvas.maxX() >= imageRect.width() && canvas.maxY() >= imageRect.height();
    if (!(fill && imageInsideCanvas)) {
        painter.save();
        if (fill) {
            QPainterPath outside;
            outside.addRect(imageRect);
            QPainterPath inside;
            inside.addRect(toQt(canvas));
            painter.setClipPath(outside.subtracted(inside));
        }
        painter.setOpacity(0.3);
        painter.drawImage(imageRect, picture);
        painter.restore();
    }
    painter.save();
    painter.setClipRect(toQt(canvas));
    if (fill)
        painter.fillRect(toQt(canvas), toQColor(*fill));
    painter.drawImage(imageRect, picture);
    painter.restore();
    const double shownScale = k * devicePixelRatioF();
    renderer_.drawItems(painter, shown, base_.image, canvas,
        [this, shownScale](const Annotation& mark) { return redactions_.patchFor(mark, base_.image, shownScale); });
    redactions_.endPaint();
    painter.setPen(QPen(palette().color(QPalette::Mid), 1 / k));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(toQt(canvas));
    painter.restore();

    painter.setRenderHint(QPainter::Antialiasing, true);
    drawTyping(painter);
    drawSelection(painter, shown);
    if (marquee_) {
        const Rect r = Rect::spanning(marquee_->start, marquee_->end);
        const QRectF box = viewRect(r);
        QColor fill = accent(this);
        fill.setAlphaF(0.12F);
        painter.fillRect(box, fill);
        painter.setPen(QPen(accent(this), 1));
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (draft_ && !draftIsMove_
        && (draft_->kind == AnnotationKind::pixelate || draft_->kind == AnnotationKind::blur
            || draft_->kind == AnnotationKind::spotlight))
        drawRegionAffordance(
            painter, draft_->bounds(), QString::fromUtf8(ToolInfo::titleForKind(draft_->kind).value_or("")));
    if (cropRect_)
        drawCropOverlay(painter, *cropRect_);
    drawMeasurements(painter);
}

const QImage& CanvasView::pictureAt(double devicePixelsPerPixel)
{
    const QSize wanted(static_cast<int>(std::lround(base_.image.width() * devicePixelsPerPixel)),
        static_cast<int>(std::lround(base_.image.height() * devicePixelsPerPixel)));
    if (!scaledBase_.isNull() && scaledBase_.size() == wanted)
        return scaledBase_;
    // Only a reduction is worth keeping; it is made once the zoom has settled, so a gesture
    // that keeps changing the zoom draws from the full image meanwhile.
    if (wanted.width() < base_.image.width() && wanted.width() > 0 && wanted.height() > 0)
        rescale_.start();
    return base_.image;
}

void CanvasView::rescaleBase()
{
    const double k = factor() * devicePixelRatioF();
    const QSize wanted(static_cast<int>(std::lround(base_.image.width() * k)),
        static_cast<int>(std::lround(base_.image.height() * k)));
    if (wanted.width() >= base_.image.width() || wanted.width() < 1 || wanted.height() < 1)
        return;
    scaledBase_ = base_.image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

void CanvasView::drawSelection(QPainter& painter, const std::vector<Annotation>& shown)
{
    if (selected_.empty())
        return;
    QPen dashed(accent(this), 1.5);
    dashed.setDashPattern({ 5 / 1.5, 3 / 1.5 });
    const Annotation* single = nullptr;
    for (const Annotation& mark : shown) {
        if (!selected_.count(mark.id))
            continue;
        const std::optional<Annotation> drawable = CanvasLimits::drawable(mark);
        if (!drawable)
            continue;
        single = &mark;
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(viewRect(drawable->bounds()).adjusted(-4, -4, 4, 4), 3, 3);
    }
    if (tool_ != Tool::select || selected_.size() != 1 || !single)
        return;
    painter.setPen(QPen(accent(this), 1.5));
    painter.setBrush(Qt::white);
    for (Point handle : single->handles()) {
        const QPointF centre = viewPoint(handle);
        painter.drawRoundedRect(QRectF(centre - QPointF(4.5, 4.5), QSizeF(9, 9)), 2, 2);
    }
}

void CanvasView::drawRegionAffordance(QPainter& painter, const Rect& region, const QString& title)
{
    const QRectF r = viewRect(region);
    if (!(r.width() > 1 && r.height() > 1))
        return;
    QColor fill = accent(this);
    fill.setAlphaF(0.14F);
    painter.fillRect(r, fill);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(r);
    QPen dashes(QColor::fromRgbF(0, 0, 0, 0.65F), 2);
    dashes.setDashPattern({ 3, 2 });
    painter.setPen(dashes);
    painter.drawRect(r);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6F), 1));
    painter.setBrush(Qt::white);
    for (QPointF corner : { r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft() })
        painter.drawRoundedRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)), 2, 2);

    const QString label = QStringLiteral("%1  %2 × %3")
                              .arg(title)
                              .arg(std::lround(region.width / base_.scale))
                              .arg(std::lround(region.height / base_.scale));
    drawLabelAbove(painter, r, label, 6);
}

void CanvasView::drawLabelAbove(QPainter& painter, const QRectF& r, const QString& label, double inset)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    QRectF box(QPointF(r.left(), r.top() - text.height() - 14), QSizeF(text.width() + 2 * inset, text.height() + 6));
    // Inside the top edge when there is no room above.
    if (box.top() < 0)
        box.moveTop(r.top() + 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75F));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.topLeft() + QPointF(inset, 3), text), Qt::AlignLeft | Qt::AlignTop, label);
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTextField();
    if (onMetricsChange)
        onMetricsChange();
}

// --- commands -------------------------------------------------------------------------------

void CanvasView::undo()
{
    document_->undo();
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::redo()
{
    document_->redo();
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::deleteSelection()
{
    if (selected_.empty())
        return;
    document_->remove(selected_);
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::copy()
{
    if (!copyImage)
        return;
    if (std::optional<Capture> capture = exportCapture())
        copyImage(*capture);
}

void CanvasView::selectAll()
{
    if (document_->items().empty())
        return;
    if (tool_ != Tool::select)
        setTool(Tool::select);
    std::unordered_set<Uuid> all;
    for (const Annotation& mark : document_->items())
        all.insert(mark.id);
    setSelectedIDs(all);
}

} // namespace zorv
