/*
 * Qt widget that shows a capture with its annotations and maps between view and image coordinates
 * through a viewport that adds a gutter around the effective canvas. The scale factor comes from
 * the widget width alone. paintEvent draws the checker pattern, the image (faint outside the
 * canvas), the marks, then view-space overlays for typing, selection, marquee, region drafts, crop
 * and measuring. When zoomed out it draws from a reduced copy of the image. That copy is made
 * after a timer settles, on the GUI thread for small images and otherwise on a background queue,
 * whose results a generation counter discards once stale. Edits go through document_, and
 * changed() then notifies every registered listener.
 */
#include "ZorvApp/editor/CanvasView.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/editor/CanvasFill.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/kit/CheckerPattern.h"
#include "core/annotation/CanvasLimits.h"
#include "platform/image/PngEncoder.h"
#include "platform/recording/SerialQueue.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zorv {

namespace {

// Palette highlight colour, shared by the selection outline, the marquee and the region fill.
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
    // The check is written as !(scale > 0) so that NaN is caught too; many conversions divide by
    // the scale.
    if (!(base_.scale > 0) || !std::isfinite(base_.scale))
        base_.scale = 1;
    setFocusPolicy(Qt::StrongFocus);
    // Single-shot, so each restart from pictureAt pushes the deadline back and rescaleBase runs
    // once, after the zoom stops changing.
    rescale_.setSingleShot(true);
    rescale_.setInterval(kRescaleDelayMs);
    connect(&rescale_, &QTimer::timeout, this, &CanvasView::rescaleBase);
    // paintEvent fills its area with the checker pattern first, so Qt need not clear the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive without a button held, which hover colour and measuring need.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

CanvasView::~CanvasView()
{
    // A reduction under way stops at its next band; the join waits no longer than that.
    ++*rescaleGeneration_;
    rescaler_.reset();
}

EditorState CanvasView::state() const
{
    return { document_->items(), document_->canvasRect(), background_, presentation_ };
}

void CanvasView::setBackground(CanvasBackground background)
{
    background_ = background;
    update();
}

// An equal presentation changes nothing and fires no callbacks.
void CanvasView::setPresentation(const std::optional<Presentation>& presentation)
{
    if (presentation == presentation_)
        return;
    presentation_ = presentation;
    changed();
    update();
}

// Any tool but select clears the selection. Entering crop begins cropping; leaving it ends
// cropping only while a crop rectangle exists.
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

// Setting the same set again fires no options callback and no repaint.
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

// Each callback is optional; all four run in this fixed order after any document change.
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
    // The mark still being typed is passed as a one-element span, so the canvas grows around it
    // before it is committed to the document.
    const std::optional<Annotation> typed = typedMarkToKeep();
    return document_->effectiveCanvas(base_.image.width(), base_.image.height(), pointsToPixels(kGrowthMarginPoints),
        typed ? std::span<const Annotation>(&*typed, 1) : std::span<const Annotation>());
}

Rect CanvasView::viewport() const
{
    // For example, a canvas of 0,0,800×600 with a 20-pixel gutter gives a viewport of
    // -20,-20,840×640.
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
    // View pixels per image pixel, from width alone: an 840-pixel viewport in a 420-pixel-wide
    // widget gives 0.5. A span of 1 or less is treated as 1.
    const double span = viewport().width;
    return width() / (span <= 1 ? 1 : span);
}

Point CanvasView::imagePoint(QPointF view) const
{
    const Rect v = viewport();
    const double k = factor();
    // Inverse of viewPoint: with viewport x -20 and factor 0.5, view x 10 maps to image x 0.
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
    // Screen points per view pixel: at scale 2 and factor 0.5, one image pixel is one point, so
    // 100%.
    return static_cast<int>(std::lround(base_.scale * factor() * 100));
}

double CanvasView::tolerance() const
{
    // A fixed distance on screen expressed in image pixels, so it shrinks as the view zooms in.
    return kTolerancePoints / factor();
}

// --- output ---------------------------------------------------------------------------------

std::optional<Capture> CanvasView::cleanCapture()
{
    // Flattens the presentation document, whose canvas leaves out any mark still being typed.
    // Returns nullopt when flattening fails.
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
    // With a presentation, a failure to present falls back to the clean capture; only a failed
    // flatten gives nullopt.
    if (presentation_) {
        std::optional<Capture> clean = cleanCapture();
        if (!clean)
            return std::nullopt;
        if (std::optional<Capture> presented = applyPresentation(present_, *clean, *presentation_))
            return presented;
        return clean;
    }
    // The typed mark widens the canvas through effectiveCanvas but is not among the flattened
    // items.
    std::optional<QImage> image = renderer_.flatten(
        base_.image, document_->items(), effectiveCanvas(), CanvasFill::color(background_, autoBackground_));
    if (!image)
        return std::nullopt;
    return Capture { std::move(*image), base_.scale, std::nullopt };
}

// --- drawing --------------------------------------------------------------------------------

std::vector<Annotation> CanvasView::displayedMarks() const
{
    // Layers are applied in order: a new draft is appended, a moved draft replaces its original by
    // id, a group move swaps in translated copies of the originals, and the mark being typed goes
    // last so it draws on top.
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
    // Scaling and then translating maps an image point p to (p - v) * k, the same mapping as
    // viewPoint.
    painter.scale(k, k);
    painter.translate(-v.x, -v.y);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QImage& picture = pictureAt(k * devicePixelRatioF());
    const std::optional<RGBA> fill = CanvasFill::color(background_, autoBackground_);
    // Parts of the image outside a cropped canvas show faintly. An opaque fill covers the
    // canvas anyway, so the faint copy is only drawn where it shows.
    const bool imageInsideCanvas
        = canvas.x <= 0 && canvas.y <= 0 && canvas.maxX() >= imageRect.width() && canvas.maxY() >= imageRect.height();
    // The faint pass is skipped only when an opaque fill exists and the canvas covers the whole
    // image. With a fill, it is clipped to the image minus the canvas, so it shows only where the
    // fill does not cover it.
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
    // A width of 1/k keeps the canvas border one view pixel wide at any zoom.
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

// The cached reduction is used only when its size matches exactly; otherwise the full image is
// drawn. For example, a 4000-pixel-wide image at 0.25 device pixels per pixel wants 1000 pixels,
// which starts the timer.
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
    // The size is computed again from the current factor, since the zoom may have changed since
    // pictureAt ran.
    const double k = factor() * devicePixelRatioF();
    const QSize wanted(static_cast<int>(std::lround(base_.image.width() * k)),
        static_cast<int>(std::lround(base_.image.height() * k)));
    if (wanted.width() >= base_.image.width() || wanted.width() < 1 || wanted.height() < 1)
        return;
    // Images up to kInPlaceRescalePixels are reduced smoothly on the spot, with no background
    // work.
    if (static_cast<qint64>(base_.image.width()) * base_.image.height() <= kInPlaceRescalePixels) {
        scaledBase_ = base_.image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        update();
        return;
    }
    // The same size already being reduced is not started again.
    if (rescaling_ == wanted)
        return;
    // A smooth reduction of a very large image takes seconds: the nearest pixels stand in
    // meanwhile, which costs only the pixels kept.
    scaledBase_ = base_.image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
    rescaling_ = wanted;
    // Bumping the generation makes any earlier job's stopped() return true at its next band, and
    // makes its result be dropped in rescaled.
    const std::uint64_t generation = ++*rescaleGeneration_;
    if (!rescaler_)
        rescaler_ = std::make_unique<SerialQueue>("zorv-rescale");
    // The image travels by value (Qt shares its data implicitly) and latest shares the counter, so
    // the job can check for staleness on its own. The result goes back through rescaleContext_ as
    // a queued call, so rescaled runs on the GUI thread.
    rescaler_->post([image = base_.image, wanted, generation, latest = rescaleGeneration_, reduce = reduceImage,
                        context = &rescaleContext_, this] {
        const std::function<bool()> stopped = [&] { return latest->load() != generation; };
        std::optional<QImage> reduced;
        if (!stopped() && reduce)
            reduced = reduce(image, wanted, stopped);
        // The context goes only after this thread is joined, so it is alive here.
        QMetaObject::invokeMethod(
            context,
            [this, generation, reduced = std::move(reduced)]() mutable { rescaled(generation, std::move(reduced)); },
            Qt::QueuedConnection);
    });
}

void CanvasView::rescaled(std::uint64_t generation, std::optional<QImage> reduced)
{
    // Results from superseded jobs are dropped; clearing rescaling_ afterwards lets the same size
    // be requested again.
    if (generation != rescaleGeneration_->load())
        return;
    const QSize wanted = rescaling_;
    rescaling_ = QSize();
    if (!reduced || reduced->size() != wanted)
        return;
    scaledBase_ = std::move(*reduced);
    update();
}

// Averages square blocks of a whole-number size, then smooths the result to the exact size. For
// 10000×6000 to 1000×600 the factor is 10 and the block result is already 1000×600. For 4100×3000
// to 1000×700 the factor is 4, the block result is 1025×750, and that is then scaled. Returns
// nullopt on bad input, a failed allocation or a stop request.
std::optional<QImage> CanvasView::reduceForDrawing(
    const QImage& image, QSize size, const std::function<bool()>& stopped)
{
    if (image.isNull() || size.width() < 1 || size.height() < 1)
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    // The largest whole factor that keeps both sides at least the size wanted.
    const int factor = std::max(1, std::min(width / size.width(), height / size.height()));
    QImage boxed;
    if (factor == 1) {
        boxed = image;
    } else {
        // Rounding up gives partial blocks at the right and bottom edges an output pixel of their
        // own.
        const int boxedWidth = (width + factor - 1) / factor;
        const int boxedHeight = (height + factor - 1) / factor;
        boxed = QImage(boxedWidth, boxedHeight, QImage::Format_ARGB32_Premultiplied);
        if (boxed.isNull())
            return std::nullopt;
        // Premultiplied colours average without darkening transparent edges; RGB32 is opaque.
        const bool direct
            = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
        // Bands of about four million source pixels, each a whole number of blocks high.
        const int bandBlocks = std::max(1, static_cast<int>(4'194'304 / (static_cast<qint64>(width) * factor)));
        const bool opaque = image.format() == QImage::Format_RGB32;
        // Four running sums (alpha, red, green, blue) per output column, reset for each block row.
        std::vector<std::uint64_t> sums(static_cast<std::size_t>(boxedWidth) * 4);
        for (int firstBlock = 0; firstBlock < boxedHeight; firstBlock += bandBlocks) {
            if (stopped && stopped())
                return std::nullopt;
            const int firstRow = firstBlock * factor;
            const int rows = std::min(bandBlocks * factor, height - firstRow);
            // Not Qt's own conversion of the band: it would take the GUI thread pool painting waits for.
            const QImage band = direct
                ? QImage()
                : convertedRows(image, firstRow, rows, QImage::Format_ARGB32_Premultiplied, nullptr);
            if (!direct && band.isNull())
                return std::nullopt;
            // The last block of a band can be shorter than factor when the image height runs out.
            for (int block = 0; block * factor < rows; ++block) {
                std::fill(sums.begin(), sums.end(), 0);
                const int blockRows = std::min(factor, rows - block * factor);
                for (int r = 0; r < blockRows; ++r) {
                    const int y = block * factor + r;
                    const auto* line = reinterpret_cast<const QRgb*>(
                        direct ? image.constScanLine(firstRow + y) : band.constScanLine(y));
                    std::uint64_t* sum = sums.data();
                    // The inner loop advances x, so each pass of this loop consumes up to factor
                    // source columns and fills one group of sums.
                    for (int x = 0; x < width; sum += 4) {
                        std::uint32_t a = 0;
                        std::uint32_t red = 0;
                        std::uint32_t green = 0;
                        std::uint32_t blue = 0;
                        for (const int end = std::min(x + factor, width); x < end; ++x) {
                            const QRgb pixel = line[x];
                            // RGB32's unused high byte is not read; every pixel counts as fully
                            // opaque.
                            a += opaque ? 255U : qAlpha(pixel);
                            red += qRed(pixel);
                            green += qGreen(pixel);
                            blue += qBlue(pixel);
                        }
                        sum[0] += a;
                        sum[1] += red;
                        sum[2] += green;
                        sum[3] += blue;
                    }
                }
                auto* out = reinterpret_cast<QRgb*>(boxed.scanLine(firstBlock + block));
                for (int c = 0; c < boxedWidth; ++c) {
                    // The divisor is the number of pixels actually in the block, which is smaller
                    // at the edges. Adding count / 2 rounds to nearest: three pixels summing to
                    // 500 give (500 + 1) / 3 = 167.
                    const std::uint64_t count
                        = static_cast<std::uint64_t>(blockRows) * std::min(factor, width - c * factor);
                    const std::uint64_t* sum = &sums[static_cast<std::size_t>(c) * 4];
                    const auto mean = [&](int i) { return static_cast<int>((sum[i] + count / 2) / count); };
                    out[c] = qRgba(mean(1), mean(2), mean(3), mean(0));
                }
            }
        }
    }
    // Checked again so a job that became stale during the last band skips the final scaling.
    if (stopped && stopped())
        return std::nullopt;
    QImage reduced = boxed.size() == size ? boxed : boxed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return reduced.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Each selected mark that CanvasLimits::drawable accepts gets a dashed rounded outline 4 px
// outside its bounds. Handles appear only with the select tool, exactly one selected id and a
// drawable mark to put them on.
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

// Skipped when the region is no more than one view pixel across. A white outline under black
// dashes stays visible on any background; the label gives the size in points.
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

// Placed 14 px above the region's top edge; it moves 8 px inside the top edge when it would leave
// the widget.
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
    // The text field is placed in view coordinates, which depend on the width through factor.
    placeTextField();
    if (onMetricsChange)
        onMetricsChange();
}

// --- commands -------------------------------------------------------------------------------

void CanvasView::undo()
{
    // Selected ids may not exist after undo, so the selection is cleared.
    document_->undo();
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::redo()
{
    // Selected ids may not exist after redo, so the selection is cleared.
    document_->redo();
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::deleteSelection()
{
    // With nothing selected, there is no removal and no change notification.
    if (selected_.empty())
        return;
    document_->remove(selected_);
    setSelectedIDs({});
    changed();
    update();
}

void CanvasView::copy()
{
    // Does nothing without a copyImage callback. The copied image is the export, presentation
    // included.
    if (!copyImage)
        return;
    if (std::optional<Capture> capture = exportCapture())
        copyImage(*capture);
}

void CanvasView::selectAll()
{
    // An empty document leaves the tool and the selection untouched.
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
