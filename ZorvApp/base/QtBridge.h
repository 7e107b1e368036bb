#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"
#include "core/image/RgbaImage.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <filesystem>
#include <functional>
#include <string_view>

namespace zorv {

// The one crossing between the core's plain values and Qt's. Thread-safe.

inline QPointF toQt(Point p)
{
    return { p.x, p.y };
}
inline QRectF toQt(const Rect& r)
{
    return { r.x, r.y, r.width, r.height };
}
// UTF-8 text of the core as a QString.
inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A file name as the system spells it (Qt's file-name encoding).
std::filesystem::path nativePath(const QString& path);

// Whether the caller runs on the application's main thread (false before there is one).
bool isMainThread();

// Straight RGBA doubles, each clamped to 0 … 1.
QColor toQColor(const RGBA& color);
RGBA toRgba(const QColor& color);

// The pixels as a QImage without copying them; the image owns the buffer from then on.
// `opaque` marks the alpha bytes as meaningless (captured screens), else straight alpha.
// `released`, when given, gets the pixels back once the last copy of the image goes, on
// whichever thread that happens.
QImage wrapImage(RgbaImage pixels, bool opaque, std::function<void(RgbaImage)> released = {});

// The part of the image inside `rect` (cut to it) over the image's own memory, without a copy:
// the part keeps all of the image's memory until its last copy goes. For a part read once and
// let go, since one kept would hold the whole image. Images of under a byte a pixel are copied.
QImage sharedPart(const QImage& image, const QRect& rect);

// The image with 8-bit RGBA (or RGBX) rows: itself when it already is, else a converted copy.
QImage asRgba8(const QImage& image);

// A copy of the image's pixels as straight-alpha RGBA; empty for a null image. Written over
// `reuse`'s memory when given, which spares a screen-sized copy the page faults of fresh memory.
RgbaImage toRgbaImage(const QImage& image, RgbaImage reuse = {});

} // namespace zorv
