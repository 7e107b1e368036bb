#include "helpers/svg/SvgDrawing.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace zorv::SvgDrawing {
namespace {

// Weights measured against QPainter's raster engine, in filled pixels. A pixel of an edge costs
// the rasterizer far more than a filled one (cells made, sorted and swept per row), each element
// costs the stroker and the outline's set-up whatever its length, and a shape's edges cost more
// the more of them there are across its rows: once its cells overflow the rasterizer's pool it
// walks them again for every band. With these, what draws in a second here is priced at 1 to 3
// seconds' worth, never less.
constexpr double kEdgeWeight = 150;
constexpr double kElementWeight = 256;
constexpr double kCrowding = 224'000;

// Adds up what each drawing call would cost instead of drawing it. Every feature is claimed,
// so QPainter hands over each shape as it is, with the transform in the state.
class CostEngine final : public QPaintEngine {
public:
    explicit CostEngine(QSize size)
        : QPaintEngine(AllFeatures)
        , canvas_(QPointF(0, 0), QSizeF(size))
    {
    }

    double total() const { return total_; }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            transform_ = state.transform();
        if (dirty & DirtyPen)
            pen_ = state.pen();
        if (dirty & DirtyBrush)
            brush_ = state.brush();
    }

    void drawPath(const QPainterPath& path) override
    {
        std::vector<QPointF> points;
        points.reserve(static_cast<size_t>(path.elementCount()));
        double length = 0;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            if (element.isMoveTo()) {
                length += walked(points, true);
                points.clear();
            }
            points.push_back(transform_.map(QPointF(element.x, element.y)));
        }
        length += walked(points, true);
        // A curve lies within its control points: their polygon is never shorter than the curve.
        addShape(length, path.elementCount(), transform_.mapRect(path.controlPointRect()), true);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        std::vector<QPointF> mapped(static_cast<size_t>(std::max(count, 0)));
        std::transform(points, points + mapped.size(), mapped.begin(), [this](QPointF p) { return transform_.map(p); });
        const bool filled = mode != PolylineMode;
        const double length = walked(mapped, filled);
        addShape(length, count, QPolygonF(QList<QPointF>(mapped.begin(), mapped.end())).boundingRect(), filled);
    }

    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { addArea(target); }
    void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        addArea(target);
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap&, const QPointF&) override { addArea(target); }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const double height = item.ascent() + item.descent();
        addArea(QRectF(at.x(), at.y() - item.ascent(), item.width(), height));
        total_ += kElementWeight * static_cast<double>(item.text().size());
    }

private:
    // The length of the polyline through `points` (closed for a fill, which the rasterizer
    // closes) that lies in the canvas's rows: rows outside are skipped by the rasterizer, but a
    // row crossed anywhere is walked whole.
    double walked(const std::vector<QPointF>& points, bool closed) const
    {
        double length = 0;
        for (size_t i = 1; i < points.size(); ++i)
            length += inRows(points[i - 1], points[i]);
        if (closed && points.size() > 2)
            length += inRows(points.back(), points.front());
        return length;
    }

    double inRows(QPointF from, QPointF to) const
    {
        const double margin = strokeWidth();
        const double top = canvas_.top() - margin;
        const double bottom = canvas_.bottom() + margin;
        const double dy = to.y() - from.y();
        double start = 0;
        double stop = 1;
        if (dy == 0) {
            if (from.y() < top || from.y() > bottom)
                return 0;
        } else {
            const double a = (top - from.y()) / dy;
            const double b = (bottom - from.y()) / dy;
            start = std::max(start, std::min(a, b));
            stop = std::min(stop, std::max(a, b));
            if (start >= stop)
                return 0;
        }
        const double length = std::hypot(to.x() - from.x(), dy) * (stop - start);
        // Coordinates far beyond any canvas (or not numbers) are charged as the worst case.
        return std::isfinite(length) ? length : kMaxCost;
    }

    double strokeWidth() const
    {
        if (pen_.style() == Qt::NoPen)
            return 0;
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        const double width = pen_.isCosmetic() ? pen_.widthF() : pen_.widthF() * scale;
        return std::isfinite(width) ? std::max(width, 1.0) : kMaxCost;
    }

    void addShape(double length, int elements, const QRectF& bounds, bool filled)
    {
        total_ += kElementWeight * elements;
        const QRectF drawn = bounds.intersected(canvas_);
        const double edge = kEdgeWeight * (1 + std::sqrt(static_cast<double>(elements)) * drawn.height() / kCrowding);
        const double width = strokeWidth();
        // A stroke is filled as its outline: two edges along the path, its width across.
        if (width > 0)
            total_ += length * (2 * edge + width);
        if (filled && brush_.style() != Qt::NoBrush) {
            total_ += length * edge;
            addDeviceArea(bounds);
        }
    }

    void addArea(const QRectF& target) { addDeviceArea(transform_.mapRect(target)); }

    void addDeviceArea(const QRectF& bounds)
    {
        const QRectF drawn = bounds.adjusted(-1, -1, 1, 1).intersected(canvas_);
        total_ += drawn.width() * drawn.height();
    }

    QRectF canvas_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    double total_ = 0;
};

class CostDevice final : public QPaintDevice {
public:
    explicit CostDevice(QSize size)
        : size_(size)
        , engine_(size)
    {
    }
    double total() const { return engine_.total(); }
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmWidthMM:
            return size_.width();
        case PdmHeight:
        case PdmHeightMM:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // As a QImage, which the drawing goes to.
            return QImage(1, 1, QImage::Format_ARGB32).logicalDpiX();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    mutable CostEngine engine_;
};

} // namespace

double cost(QSvgRenderer& svg, QSize size)
{
    CostDevice device(size);
    {
        QPainter painter(&device);
        svg.render(&painter);
    }
    return device.total();
}

} // namespace zorv::SvgDrawing
