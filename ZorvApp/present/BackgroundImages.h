#pragma once

#include "core/background/AbstractBackground.h"
#include "core/background/BackgroundImage.h"
#include "core/background/BackgroundImageOptions.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace zorv {

// Turns a background image (a stored file, an abstract background, the desktop picture) into a
// bitmap of an exact size: decoded only as large as needed, scaled to cover the target with the
// crop placed by the focus point, blurred when asked, and cached. Thread-safe.
struct BackgroundImages {
    // Exactly width × height pixels (premultiplied ARGB32), or nothing for a size that isn't
    // positive, a source that can't be found or read, or a failed drawing.
    static std::optional<QImage> render(
        const BackgroundImage& image, int width, int height, const BackgroundImageOptions& options);
    // The source's size in pixels as displayed (quarter-turn orientations swapped); nothing for
    // abstract backgrounds and unreadable sources; an SVG's own size.
    static std::optional<QSize> pixelSize(const BackgroundImage& image);

    // Which version of the source a picture shows: its file's path, modification time and size
    // (empty for abstract backgrounds); nothing when the source has no file now.
    static std::optional<QString> sourceStamp(const BackgroundImage& image);

    // The longest side a source of `sourceLong` × `sourceShort` pixels is decoded at so that its
    // shorter side still covers `longestSide`: a power of two, never beyond the source.
    static int decodeLimit(int longestSide, int sourceLong, int sourceShort);
    // Sources larger than this are not decoded at all.
    static constexpr long long kMaxSourcePixels = 100'000'000;
    static constexpr int kMaxSourceSide = 32768;

    static void drawAbstract(const AbstractBackground& background, const QRectF& rect, QPainter& painter);
    // Separable Gaussian (three box passes) with the edges extended, in place.
    static void blur(QImage& image, double radius);
    // Forgets every cached image (tests).
    static void clearCaches();
};

} // namespace zorv
