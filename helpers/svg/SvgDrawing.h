#pragma once

#include <QSize>

class QSvgRenderer;

namespace zorv {

// What drawing an SVG will cost, told before a pixel is drawn. QSvgRenderer can't be stopped
// once it draws, and a document of a few elements can keep it busy for minutes (one path of a
// million strokes across a large canvas), so a drawing is refused beyond a bound rather than
// started. Thread-safe for distinct renderers.
namespace SvgDrawing {

// The work of drawing `svg` onto a canvas of `size`, in pixels touched: the rasterizer's cost
// grows with the length of every edge it walks and the area it fills, not with the file's size.
// Walks the document once without drawing.
double cost(QSvgRenderer& svg, QSize size);

// A few seconds of drawing at most on a busy machine: a canvas of the largest size filled some
// thirty times over, or a few thousand strokes across it; icons and illustrations cost a
// thousandth of it.
constexpr double kMaxCost = 1e10;

} // namespace SvgDrawing
} // namespace zorv
