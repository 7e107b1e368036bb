/*
 * Turns blur and pixelate marks into patches of pixels drawn over what they hide.
 * `RedactionJob::of` snaps a mark to whole image pixels and picks its strength and blur factor,
 * `key` names the job for a cache, and `makeRedactionPatch` checks the region and builds the
 * patch. Blur reads the region in bands of rows, reduces each band by the factor and blurs the
 * reduced image. Pixelate reads the region once and averages it into blocks.
 */
#include "ZorvApp/editor/RedactionPatch.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/image/Redaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace zorv {

namespace {

// About 16 MiB of RGBA per band of a converted region.
constexpr double kBandPixels = 4'194'304;

// Rows of `region` in 8-bit straight RGBA: straight from `base` when it holds that already, else
// a converted copy of those rows alone.
struct Rows {
    // Owns the converted rows when a copy was needed; `bits` points into it or straight into
    // `base`.
    QImage holder;
    const std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
};

Rows rgbaRows(const QImage& base, const QRect& rows)
{
    Rows out;
    // RGBX rows carry an alpha byte of 255 by definition, so both read as straight RGBA.
    if (base.format() == QImage::Format_RGBA8888 || base.format() == QImage::Format_RGBX8888) {
        out.bits = base.constScanLine(rows.y()) + static_cast<std::size_t>(rows.x()) * 4;
        out.stride = static_cast<std::size_t>(base.bytesPerLine());
        return out;
    }
    out.holder = base.copy(rows).convertToFormat(QImage::Format_RGBA8888);
    // A failed conversion leaves `bits` null, which callers take as failure.
    if (out.holder.isNull())
        return out;
    out.bits = out.holder.constBits();
    out.stride = static_cast<std::size_t>(out.holder.bytesPerLine());
    return out;
}

std::optional<RedactionPatch> blurPatch(
    const QImage& base, const RedactionJob& job, const std::function<bool()>& stopped)
{
    const QRect& region = job.region;
    const int f = std::max(job.factor, 1);
    const int width = region.width();
    const int height = region.height();
    // Bands a whole number of blocks high reduce to whole rows of the result.
    const int bandRows = std::max(f, static_cast<int>(kBandPixels / width) / f * f);
    // Sizes round up: height 10 with factor 4 gives 3 reduced rows.
    RgbaImage reduced = RgbaImage::blank((width + f - 1) / f, (height + f - 1) / f);
    for (int y = 0; y < height; y += bandRows) {
        if (stopped && stopped())
            return std::nullopt;
        // Only the last band can be shorter. Every band starts at a multiple of `bandRows`, so `y
        // / f` is always a whole row.
        const int rows = std::min(bandRows, height - y);
        const Rows band = rgbaRows(base, QRect(region.x(), region.y() + y, width, rows));
        if (!band.bits)
            return std::nullopt;
        const RgbaImage part = Redaction::reduce(band.bits, band.stride, width, rows, f);
        // A width mismatch would make the copy below misplace rows.
        if (part.width != reduced.width)
            return std::nullopt;
        std::memcpy(reduced.row(y / f), part.pixels.data(), part.pixels.size());
    }
    if (stopped && stopped())
        return std::nullopt;
    const QRectF clip(region);
    return RedactionPatch { wrapImage(Redaction::blurReduced(reduced, f, job.strength), false), clip, clip, true };
}

std::optional<RedactionPatch> pixelatePatch(const QImage& base, const RedactionJob& job)
{
    const QRect& region = job.region;
    const Rows rows = rgbaRows(base, region);
    if (!rows.bits)
        return std::nullopt;
    Redaction::Blocks blocks
        = Redaction::pixelate(rows.bits, rows.stride, region.width(), region.height(), job.strength);
    // The blocks start at the block origin and span whole blocks, so they can overhang the region;
    // drawing clipped to the region trims them. Example: 3 by 2 blocks of side 24 cover 72 by 48.
    const QRectF target(region.x() + blocks.originX, region.y() + blocks.originY, blocks.pixels.width * blocks.block,
        blocks.pixels.height * blocks.block);
    return RedactionPatch { wrapImage(std::move(blocks.pixels), false), target, QRectF(region), false };
}

} // namespace

std::optional<RedactionJob> RedactionJob::of(const Annotation& mark, QSize image, double devicePixelsPerPixel)
{
    if (mark.kind != AnnotationKind::blur && mark.kind != AnnotationKind::pixelate)
        return std::nullopt;
    const Rect b = mark.bounds();
    const double left = std::max(b.x, 0.0);
    const double top = std::max(b.y, 0.0);
    const double right = std::min(b.maxX(), static_cast<double>(image.width()));
    const double bottom = std::min(b.maxY(), static_cast<double>(image.height()));
    // The negated comparisons also reject NaN bounds.
    if (!(right > left) || !(bottom > top))
        return std::nullopt;
    // Bounds snap outward to whole pixels: 10.4 to 20.2 gives x 10 and width 11.
    const int x = static_cast<int>(std::floor(left));
    const int y = static_cast<int>(std::floor(top));
    const int width = static_cast<int>(std::ceil(right)) - x;
    const int height = static_cast<int>(std::ceil(bottom)) - y;
    if (width < 1 || height < 1)
        return std::nullopt;

    RedactionJob job;
    job.kind = mark.kind;
    job.region = QRect(x, y, width, height);
    const double shorter = std::min(width, height);
    if (mark.kind == AnnotationKind::pixelate) {
        // The block side is a third of the shorter side, but at least 24: 90 gives 30, and 60
        // gives 24.
        job.strength = std::max(shorter / 3, 24.0);
        return job;
    }
    // Sigma is a fifth of the shorter side, kept between 16 and 60: 100 gives 20, 500 gives 60.
    job.strength = std::min(std::max(shorter / 5, 16.0), 60.0);
    double maxPixels = Redaction::maxBlurPixels;
    // A smaller display scale lowers the pixel budget: 1000 by 1000 shown at 0.25 allows 62,500
    // pixels. Zero, negative or non-finite scales keep the full limit.
    if (devicePixelsPerPixel > 0 && std::isfinite(devicePixelsPerPixel))
        maxPixels = std::min(maxPixels, std::max(1.0, job.pixels() * devicePixelsPerPixel * devicePixelsPerPixel));
    job.factor = Redaction::blurFactor(width, height, job.strength, maxPixels);
    return job;
}

std::string RedactionJob::key(qint64 source) const
{
    char text[160];
    // `%.17g` prints the strength at full double precision, so different strengths give different
    // keys.
    std::snprintf(text, sizeof text, "%lld-%d-%d,%d,%d,%d-%.17g-%d", static_cast<long long>(source),
        static_cast<int>(kind), region.x(), region.y(), region.width(), region.height(), strength, factor);
    return text;
}

std::optional<RedactionPatch> makeRedactionPatch(
    const QImage& base, const RedactionJob& job, const std::function<bool()>& stopped)
{
    // The region must lie wholly inside a non-null image.
    if (base.isNull() || job.region.isEmpty() || !base.rect().contains(job.region))
        return std::nullopt;
    try {
        std::optional<RedactionPatch> made
            = job.kind == AnnotationKind::blur ? blurPatch(base, job, stopped) : pixelatePatch(base, job);
        if (made && made->image.isNull())
            return std::nullopt;
        return made;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace zorv
