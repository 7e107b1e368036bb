#pragma once

#include "core/annotation/Annotation.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <QImage>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zorv {

// Draws marks onto any QPainter whose coordinates are canvas space: image pixels, origin at the
// base image's top-left corner, y downwards. Serves the canvas, flattening, Present mode and
// the recording editor. Holds the finished pixelate and blur patches of one base image, so one
// renderer per canvas (or per flatten). Used by one thread at a time.
class AnnotationRenderer {
public:
    // The cache is emptied after a pass that leaves more patches than this.
    static constexpr std::size_t maxCachedPatches = 32;

    // The marks only, not the base image (marks CanvasLimits refuses are left out): redactions first, then the
    // spotlight dimming over the whole `canvas`, then every other mark in list order. `base` is the source of pixelate
    // and blur patches. The painter's state is restored afterwards.
    void drawItems(QPainter& painter, const std::vector<Annotation>& items, const QImage& base, const Rect& canvas);

    // A new premultiplied ARGB image of the canvas rectangle (its size rounded, at least 1 × 1):
    // `background` filled (none leaves it clear), the base image at (0, 0), then the marks.
    // Nothing when the canvas is not finite or larger than a bitmap may be.
    std::optional<QImage> flatten(const QImage& base, const std::vector<Annotation>& items, const Rect& canvas,
        const std::optional<RGBA>& background);

    std::size_t cachedPatches() const { return patches_.size(); }

    // The label colour of digits and notes on a filled shape of this colour.
    static RGBA labelColor(const RGBA& markColor);

private:
    struct Patch {
        QImage image;
        // Where the image goes, in canvas space; drawn clipped to `clip`.
        QRectF target;
        QRectF clip;
        bool smooth = false;
    };

    void draw(QPainter& painter, const Annotation& mark, const QImage& base);
    const Patch* patch(const Annotation& mark, const QImage& base);
    // The base image in 8-bit RGBA, converted once per base image.
    const QImage& rgbaSource(const QImage& base);

    std::unordered_map<std::string, Patch> patches_;
    QImage source_;
    qint64 sourceKey_ = 0;
};

} // namespace zorv
