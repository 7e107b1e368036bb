/*
 * Checks makeRedactionPatch and RedactionJob against the plain Redaction filters. A patch built in
 * bands of rows must match, byte for byte, blurRegion or pixelate run once over the whole region
 * of a copy converted to RGBA, for each tested format and scale. RedactionJob::of turns a mark, an
 * image size and an optional view scale into a region, strength and factor; the factor and the
 * cache key both depend on that scale. A stop callback lets a build be abandoned part way, giving
 * no patch.
 */
#include "ZorvApp/editor/RedactionPatch.h"

#include "RenderProbes.h"
#include "core/image/Redaction.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Seeded noise with some transparency, so converting formats and weighting by alpha both matter.
QImage noiseImage(int width, int height, QImage::Format format)
{
    // Bytes are filled in RGBA order; only the final conversion gives the requested format, so
    // premultiplied images lose precision where alpha is low.
    QImage image(width, height, QImage::Format_RGBA8888);
    std::uint32_t seed = 11;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = image.scanLine(y);
        for (int x = 0; x < width * 4; ++x) {
            // Each byte is the top 8 bits of the next state of a fixed-seed linear congruential
            // generator, so every run draws the same picture.
            seed = seed * 1664525u + 1013904223u;
            line[x] = static_cast<std::uint8_t>(seed >> 24);
            // Alpha stays random only where pixel x plus y is a multiple of 3, one pixel in three;
            // the rest are opaque.
            if (x % 4 == 3 && (x / 4 + y) % 3)
                line[x] = 255;
        }
    }
    return image.convertToFormat(format);
}

RgbaImage asRgba(const QImage& image)
{
    // The reference is taken after the same conversion to RGBA, so any premultiplication loss is
    // shared and exact comparison stays possible.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage out = RgbaImage::blank(rgba.width(), rgba.height());
    // Rows are copied one at a time because the QImage stride and the RgbaImage row size need not
    // match; only rowBytes is taken from each.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(out.row(y), rgba.constScanLine(y), out.rowBytes());
    return out;
}

bool samePixels(const QImage& image, const RgbaImage& expected)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // A size mismatch fails before any row is read; after that every byte must match, with no
    // tolerance.
    if (rgba.width() != expected.width || rgba.height() != expected.height)
        return false;
    for (int y = 0; y < rgba.height(); ++y)
        if (std::memcmp(rgba.constScanLine(y), expected.row(y), expected.rowBytes()) != 0)
            return false;
    return true;
}

// A patch read in bands of converted rows is the plain filter over the whole converted region, at
// full resolution and at the reduced scales a canvas shows.
TEST(RedactionPatch, BandsGiveThePlainFilterInEveryFormatAndScale)
{
    struct Row {
        const char* name;
        QImage::Format format;
        AnnotationKind kind;
        // 0 takes the full blur budget, while a positive value is the zoom the patch is shown at
        // and shrinks the budget.
        double scale;
    };
    const Row rows[] = {
        { "blur_premultiplied_full", QImage::Format_ARGB32_Premultiplied, AnnotationKind::blur, 0 },
        { "blur_premultiplied_shown_small", QImage::Format_ARGB32_Premultiplied, AnnotationKind::blur, 0.07 },
        { "blur_rgb32_shown_at_a_third", QImage::Format_RGB32, AnnotationKind::blur, 0.33 },
        { "blur_rgba_read_in_place", QImage::Format_RGBA8888, AnnotationKind::blur, 0.1 },
        { "blur_rgba_zoomed_in", QImage::Format_RGBA8888, AnnotationKind::blur, 3 },
        { "pixelate_premultiplied", QImage::Format_ARGB32_Premultiplied, AnnotationKind::pixelate, 0.1 },
        { "pixelate_rgba", QImage::Format_RGBA8888, AnnotationKind::pixelate, 0 },
    };
    // Tall enough for several bands of rows, and a region off the image's corner.
    const QImage::Format formats[]
        = { QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_RGBA8888 };
    for (QImage::Format format : formats) {
        const QImage image = noiseImage(1500, 3100, format);
        const RgbaImage rgba = asRgba(image);
        for (const Row& row : rows) {
            // Each 1500 × 3100 noise image is built once per format and shared by that format's
            // rows.
            if (row.format != format)
                continue;
            SCOPED_TRACE(row.name);
            const Annotation mark = test::mark(row.kind, { 13.4, 7.6 }, { 1490.2, 3099 });
            const std::optional<RedactionJob> job = RedactionJob::of(mark, image.size(), row.scale);
            ASSERT_TRUE(job);
            // The mark from (13.4, 7.6) to (1490.2, 3099) rounds outwards, to 13 and 7 and to 1491
            // and 3099, giving 1478 × 3092.
            EXPECT_EQ(job->region, QRect(13, 7, 1478, 3092));
            const std::optional<RedactionPatch> patch = makeRedactionPatch(image, *job);
            ASSERT_TRUE(patch);
            // Points at pixel (13, 7) of the converted copy, so the plain filters read the same
            // region using that copy's row stride.
            const std::uint8_t* corner = rgba.row(7) + 13 * 4;
            if (row.kind == AnnotationKind::blur) {
                // The budget is pixels() times the square of the view scale, capped at
                // maxBlurPixels; at 0.33 that is pixels() × 0.1089.
                const double maxPixels = row.scale > 0
                    ? std::min(Redaction::maxBlurPixels, job->pixels() * row.scale * row.scale)
                    : Redaction::maxBlurPixels;
                const Redaction::Blurred plain
                    = Redaction::blurRegion(corner, rgba.rowBytes(), 1478, 3092, job->strength, maxPixels);
                EXPECT_EQ(plain.factor, job->factor);
                EXPECT_TRUE(samePixels(patch->image, plain.pixels));
                // Only blurs have their target checked against the region; for pixelate only the
                // pixels and the clip are compared.
                EXPECT_EQ(patch->target, QRectF(13, 7, 1478, 3092));
            } else {
                const Redaction::Blocks plain = Redaction::pixelate(corner, rgba.rowBytes(), 1478, 3092, job->strength);
                EXPECT_TRUE(samePixels(patch->image, plain.pixels));
            }
            EXPECT_EQ(patch->clip, QRectF(13, 7, 1478, 3092));
        }
    }
}

TEST(RedactionPatch, ShownSmallerTheBlurIsCoarserAndKeyedApart)
{
    const Annotation mark = test::mark(AnnotationKind::blur, { 0, 0 }, { 16384, 16384 });
    const QSize size(16384, 16384);
    // Without a scale the job uses the full budget.
    const RedactionJob full = *RedactionJob::of(mark, size);
    const RedactionJob shown = *RedactionJob::of(mark, size, 0.1);
    // Exported, the budget of the whole-picture blur holds; shown at a tenth, one result pixel
    // per screen pixel is enough.
    EXPECT_EQ(full.factor, Redaction::blurFactor(16384, 16384, 60, Redaction::maxBlurPixels));
    EXPECT_NEAR(shown.factor, 10, 1);
    // Keys differ by scale and by the argument to key, yet equal inputs give equal keys; the same
    // mark object is reused, so its generated Uuid is the same in both jobs.
    EXPECT_NE(full.key(1), shown.key(1));
    EXPECT_NE(shown.key(1), shown.key(2));
    EXPECT_EQ(shown.key(1), RedactionJob::of(mark, size, 0.1)->key(1));
    // Marks beside the image, and other kinds, have none.
    EXPECT_FALSE(RedactionJob::of(test::mark(AnnotationKind::blur, { -50, 0 }, { -1, 40 }), size));
    EXPECT_FALSE(RedactionJob::of(test::mark(AnnotationKind::rectangle, { 0, 0 }, { 40, 40 }), size));
}

TEST(RedactionPatch, AStopBetweenBandsGivesNothing)
{
    const QImage image = noiseImage(1200, 4000, QImage::Format_ARGB32_Premultiplied);
    const RedactionJob job
        = *RedactionJob::of(test::mark(AnnotationKind::blur, { 0, 0 }, { 1200, 4000 }), image.size(), 0.5);
    int checks = 0;
    // The callback returns false on its first call and true on its second; the build then stops
    // and makes no further call, so the count is exactly 2.
    EXPECT_FALSE(makeRedactionPatch(image, job, [&checks] { return ++checks > 1; }));
    EXPECT_EQ(checks, 2);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
