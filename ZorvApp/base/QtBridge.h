#pragma once

#include "core/geometry/Color.h"
#include "core/image/RgbaImage.h"

#include <QColor>
#include <QImage>

namespace zorv {

// The one crossing between the core's plain values and Qt's. Thread-safe.

// Straight RGBA doubles, each clamped to 0 … 1.
QColor toQColor(const RGBA& color);
RGBA toRgba(const QColor& color);

// The pixels as a QImage without copying them; the image owns the buffer from then on.
// `opaque` marks the alpha bytes as meaningless (captured screens), else straight alpha.
QImage wrapImage(RgbaImage pixels, bool opaque);

// The image with 8-bit RGBA (or RGBX) rows: itself when it already is, else a converted copy.
QImage asRgba8(const QImage& image);

// A copy of the image's pixels as straight-alpha RGBA; empty for a null image.
RgbaImage toRgbaImage(const QImage& image);

} // namespace zorv
