#pragma once

#include "core/annotation/Annotation.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zorv {

// The pixels drawn in place of what a pixelate or blur mark hides.
struct RedactionPatch {
    QImage image;
    // Where the image goes, in canvas space; drawn clipped to `clip`.
    QRectF target;
    QRectF clip;
    bool smooth = false;
};

// What one patch is made from: the whole pixels of the image a mark covers, how strongly they are
// hidden, and (blur only) how many image pixels make one pixel of the blurred result.
struct RedactionJob {
    AnnotationKind kind = AnnotationKind::blur;
    QRect region;
    // Blur: its sigma; pixelate: the block side, in image pixels.
    double strength = 0;
    int factor = 1;

    // The job of a pixelate or blur mark over an image of this size, shown at this many device
    // pixels per image pixel (0: full resolution, as exported). A smaller scale only ever makes
    // the blur coarser. Nothing for other marks or a mark outside the image.
    static std::optional<RedactionJob> of(const Annotation& mark, QSize image, double devicePixelsPerPixel = 0);
    // Equal for jobs whose patches are equal, over the image with this cache key.
    std::string key(qint64 source) const;
    // The image pixels it reads.
    double pixels() const { return static_cast<double>(region.width()) * region.height(); }
};

// Makes the patch from `base` (any format: the region is read in bands of rows, so a large blur
// never holds a converted copy of the whole image). Returns nothing when `stopped` says so on
// one of its checks between bands, or when memory runs out. Thread-safe for a shared `base`.
std::optional<RedactionPatch> makeRedactionPatch(
    const QImage& base, const RedactionJob& job, const std::function<bool()>& stopped = {});

} // namespace zorv
