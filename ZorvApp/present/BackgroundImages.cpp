/*
 * Turns a background into a bitmap of exactly the requested size, premultiplied ARGB32. render
 * resolves the source path through BackgroundStore and builds a cache key from the description,
 * file stamp, size, focus and blur. On a miss it draws an abstract background, a checked SVG, or a
 * raster decoded by decode, then blurs it with repeated box passes. decode reads the size from the
 * header, refuses sources past kMaxSourceSide or kMaxSourcePixels, and decodes at a power-of-two
 * limit. Decoded sources and finished renders sit in two QCaches that share one mutex.
 */
#include "ZorvApp/present/BackgroundImages.h"

#include "ZorvApp/base/OwnFiles.h"
#include "platform/image/SvgDocument.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/image/Redaction.h"
#include "core/json/JsonWriter.h"
#include "platform/engines/HeifDecoder.h"

#include <QCache>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace zorv {

namespace {

// Each source is stored with cost 1, so `sources` keeps at most 12 decoded images. `rendered` is
// budgeted in bytes (width × height × 4) up to 256 MiB. The one mutex guards both caches.
struct Caches {
    std::mutex mutex;
    QCache<QString, QImage> sources { 12 };
    QCache<QString, QImage> rendered { 256 * 1024 * 1024 };
};

Caches& caches()
{
    // A function-local static is built once on first use, and the language makes that construction
    // thread-safe.
    static Caches shared;
    return shared;
}

// Returns a QImage by value, so the caller keeps the picture even if the cache later evicts and
// deletes its entry.
std::optional<QImage> cached(QCache<QString, QImage>& cache, const QString& key)
{
    std::lock_guard guard(caches().mutex);
    if (const QImage* image = cache.object(key))
        return *image;
    return std::nullopt;
}

// The cache owns the new QImage. QCache refuses, and deletes, anything costing more than its
// maximum: a 16384 × 16384 render costs 16384 × 16384 × 4 = 1,073,741,824 > 268,435,456, so it is
// returned but never cached.
void store(QCache<QString, QImage>& cache, const QString& key, const QImage& image, qsizetype cost)
{
    std::lock_guard guard(caches().mutex);
    cache.insert(key, new QImage(image), cost);
}

// Reading a pipe or a device could wait forever; only regular files are opened.
bool isRegularFile(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file's path with its modification time and size: a picture replaced under the same name
// is another picture.
QString fileStamp(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return path;
    return path + QLatin1Char('@') + QString::number(static_cast<qlonglong>(info.st_mtim.tv_sec)) + QLatin1Char('.')
        + QString::number(static_cast<qlonglong>(info.st_mtim.tv_nsec)) + QLatin1Char(':')
        + QString::number(static_cast<qlonglong>(info.st_size));
}

// File names resolve inside the store's images folder through its path(), which keeps only the
// last component. Abstract backgrounds have no path.
std::optional<QString> sourcePath(const BackgroundImage& image)
{
    if (const auto* file = std::get_if<BackgroundImage::File>(&image.value))
        return BackgroundStore::shared().images().path(file->name);
    if (std::holds_alternative<BackgroundImage::Wallpaper>(image.value))
        return BackgroundStore::shared().desktop().wallpaperURL();
    return std::nullopt;
}

// This is the first part of the render key. Anything that is neither a file nor abstract is
// described as the wallpaper.
QString describe(const BackgroundImage& image)
{
    if (const auto* file = std::get_if<BackgroundImage::File>(&image.value))
        return QStringLiteral("file(") + QString::fromStdString(file->name) + QLatin1Char(')');
    if (const auto* abstract = std::get_if<BackgroundImage::Abstract>(&image.value))
        return QStringLiteral("abstract(") + QString::number(abstract->index) + QLatin1Char(')');
    return QStringLiteral("wallpaper");
}

// Cache keys hold every number exactly: two focus points a hair apart are two images.
QString keyNumber(double value)
{
    // Non-finite values go through QString::number, so NaN and infinities still give key text.
    if (!std::isfinite(value))
        return QString::number(value);
    return QString::fromStdString(json::formatNumber(value));
}

// Judged by extension only. SVG content under another name is turned away inside decode.
bool isSVG(const QString& path)
{
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".svgz"), Qt::CaseInsensitive);
}

// The renderer of an SVG background over its checked text: bounded in size, referring to no
// other file. Nothing for anything else.
std::unique_ptr<QSvgRenderer> svgRenderer(const QString& path)
{
    // Any read failure, a failed prepare, an invalid renderer or a non-positive default size all
    // give nullptr, so callers draw only checked, positively sized SVGs.
    const OwnFiles::Document document = OwnFiles::readDocument(path, SvgDocument::kMaxBytes);
    if (!document.ok())
        return nullptr;
    const auto text = SvgDocument::prepare(document.bytes);
    if (!text)
        return nullptr;
    auto svg = std::make_unique<QSvgRenderer>(*text);
    const QSizeF size = svg->defaultSize();
    if (!svg->isValid() || size.width() <= 0 || size.height() <= 0)
        return nullptr;
    return svg;
}

// Qt has no HEIC reader here; libheif reads what Qt can't. Sizes are as displayed.
std::optional<QSize> heifSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto size = HeifDecoder::size(file);
    if (!size)
        return std::nullopt;
    return *size;
}

std::optional<QImage> heifImage(const QString& path, QSize scaledSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // `scaledSize` is an invalid QSize when decode needs no downscale, and the decoder is bounded
    // by the same side and pixel limits as Qt sources.
    auto image = HeifDecoder::decode(
        file, { BackgroundImages::kMaxSourceSide, BackgroundImages::kMaxSourcePixels }, scaledSize);
    if (!image)
        return std::nullopt;
    return std::move(image).value();
}

std::optional<QImage> decode(const QString& path, int longestSide)
{
    if (!isRegularFile(path))
        return std::nullopt;
    QImageReader reader(path);
    // SVG by its content under another name: drawn only through the checks above.
    if (reader.format().startsWith("svg"))
        return std::nullopt;
    QSize stored = reader.size();
    // A size Qt can't read is taken to mean HEIC, which only libheif can size.
    const bool heif = !stored.isValid();
    if (heif)
        stored = heifSize(path).value_or(QSize());
    if (!stored.isValid() || stored.width() <= 0 || stored.height() <= 0)
        return std::nullopt;
    if (stored.width() > BackgroundImages::kMaxSourceSide || stored.height() > BackgroundImages::kMaxSourceSide
        || static_cast<long long>(stored.width()) * stored.height() > BackgroundImages::kMaxSourcePixels)
        return std::nullopt;
    const int longSide = std::max(stored.width(), stored.height());
    const int shortSide = std::min(stored.width(), stored.height());
    // Example: an 8000 × 6000 source for a 1920-long canvas gives a limit of 4096, below 8000, so
    // it is downscaled.
    const int limit = BackgroundImages::decodeLimit(longestSide, longSide, shortSide);
    // The limit is part of the key, so one file decoded at two limits gives two entries.
    const QString key = fileStamp(path) + QLatin1Char('|') + QString::number(limit);
    if (auto hit = cached(caches().sources, key))
        return hit;

    reader.setAutoTransform(true);
    QSize scaled;
    if (limit < longSide) {
        // Continuing the example: factor 4096 / 8000 = 0.512, so the decode size is 4096 × 3072.
        // Each side is rounded, with a minimum of 1.
        const double factor = static_cast<double>(limit) / longSide;
        scaled = QSize(std::max(1, static_cast<int>(std::lround(stored.width() * factor))),
            std::max(1, static_cast<int>(std::lround(stored.height() * factor))));
        reader.setScaledSize(scaled);
    }
    // With no downscale, `scaled` stays invalid and both the HEIC decoder and the Qt reader decode
    // at full size.
    QImage image = heif ? heifImage(path, scaled).value_or(QImage()) : reader.read();
    if (image.isNull())
        return std::nullopt;
    // Blur and the cache both work on this one format.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    store(caches().sources, key, image, 1);
    return image;
}

// One box pass along rows (or columns) of premultiplied 32-bit pixels, edges extended.
void boxPass(const std::uint32_t* source, std::uint32_t* target, int length, int lines, std::ptrdiff_t step,
    std::ptrdiff_t lineStep, int radius)
{
    // Keeps a running sum per channel over the 2r+1 window and slides it by adding the entering
    // pixel and subtracting the leaving one. The clamp in `at` repeats edge pixels. Unsigned
    // wraparound during add-then-subtract still leaves the true sum, which is at most 255 ×
    // window. Example: r = 2, channel values 10, 20, 30, 40, 50 give (150 + 2) / 5 = 30. `step`
    // walks within a line and `lineStep` between lines, so rows use (1, stride) and columns use
    // (stride, 1).
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const std::uint32_t* in = source + line * lineStep;
        std::uint32_t* out = target + line * lineStep;
        const auto at = [&](int i) { return in[std::clamp(i, 0, length - 1) * step]; };
        std::uint32_t sum[4] = { 0, 0, 0, 0 };
        for (int i = -radius; i <= radius; ++i) {
            const std::uint32_t p = at(i);
            for (int c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xFF;
        }
        for (int i = 0; i < length; ++i) {
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= ((sum[c] + window / 2) / window) << (8 * c);
            out[i * step] = pixel;
            const std::uint32_t added = at(i + radius + 1);
            const std::uint32_t removed = at(i - radius);
            for (int c = 0; c < 4; ++c)
                sum[c] += ((added >> (8 * c)) & 0xFF) - ((removed >> (8 * c)) & 0xFF);
        }
    }
}

} // namespace

// Scaling the long side to `needed` makes the short side at least `longestSide`, whatever the
// crop. Rounding up to a power of two keeps the number of distinct cached decodes small. Example:
// a 1000 × 800 source for 1920 needs min(2400, 1000) = 1000, rounded to 1024, then capped at 1000.
// Non-positive sides return the long side, at least 1.
int BackgroundImages::decodeLimit(int longestSide, int sourceLong, int sourceShort)
{
    if (sourceLong <= 0 || sourceShort <= 0)
        return std::max(sourceLong, 1);
    const double needed = std::min(
        std::ceil(static_cast<double>(longestSide) * sourceLong / sourceShort), static_cast<double>(sourceLong));
    const double power = std::exp2(std::ceil(std::log2(std::max(needed, 1.0))));
    return static_cast<int>(std::min(power, static_cast<double>(sourceLong)));
}

void BackgroundImages::drawAbstract(const AbstractBackground& background, const QRectF& rect, QPainter& painter)
{
    const auto color = [](RGBA c, double alpha) {
        c.a = alpha;
        return toQColor(c);
    };
    // The base alpha is clamped to 0–1. Each blob's alpha is fixed by the gradient stops instead.
    painter.fillRect(rect, color(background.base, std::clamp(background.base.a, 0.0, 1.0)));
    const double longest = std::max(rect.width(), rect.height());
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const auto& blob : background.blobs) {
        // Blob centers are fractions of the rect's width and height, and radii are fractions of
        // its longest side.
        const QPointF center(rect.left() + blob.center.x * rect.width(), rect.top() + blob.center.y * rect.height());
        const double radius = longest * blob.radius;
        // A blob with no positive radius draws nothing.
        if (radius <= 0)
            continue;
        QRadialGradient gradient(center, radius);
        gradient.setColorAt(0, color(blob.color, 0.9));
        gradient.setColorAt(0.5, color(blob.color, 0.45));
        gradient.setColorAt(1, color(blob.color, 0));
        gradient.setSpread(QGradient::PadSpread);
        painter.setBrush(gradient);
        painter.drawEllipse(center, radius, radius); // nothing beyond the end circle
    }
    painter.restore();
}

// Radii of 0.5 or less change nothing and return early. The image is converted in place if needed.
void BackgroundImages::blur(QImage& image, double radius)
{
    if (radius <= 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    // bytesPerLine / 4 is the row pitch in pixels. Scratch spans whole padded rows so the column
    // pass can use the same pitch.
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(stride) * height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    // Each pass goes horizontal into scratch, then vertical back into `pixels`, so the image holds
    // the result after every box. A box of width 1 or less is skipped.
    for (const int box : Redaction::boxesForGaussian(radius).widths) {
        const int boxRadius = (box - 1) / 2;
        if (boxRadius <= 0)
            continue;
        boxPass(pixels, scratch.data(), width, height, 1, stride, boxRadius);
        boxPass(scratch.data(), pixels, height, width, stride, 1, boxRadius);
    }
}

std::optional<QImage> BackgroundImages::render(
    const BackgroundImage& image, int width, int height, const BackgroundImageOptions& options)
{
    // Sides past 16384 are refused before any allocation.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return std::nullopt;
    std::optional<QString> path;
    const auto* abstract = std::get_if<BackgroundImage::Abstract>(&image.value);
    if (!abstract) {
        path = sourcePath(image);
        if (!path)
            return std::nullopt;
    }
    const QString key = describe(image) + QLatin1Char('|') + (path ? fileStamp(*path) : QString()) + QLatin1Char('|')
        + QString::number(width) + QLatin1Char('x') + QString::number(height) + QLatin1Char('|')
        + keyNumber(options.focus.x) + QLatin1Char(',') + keyNumber(options.focus.y) + QLatin1Char('|')
        + keyNumber(options.blur);
    if (auto hit = cached(caches().rendered, key))
        return hit;

    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    const Rect target { 0, 0, static_cast<double>(width), static_cast<double>(height) };
    // decode gets the canvas's longest side, so the source's short side covers either orientation
    // of the crop.
    const int longest = std::max(width, height);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (abstract) {
            drawAbstract(AbstractBackground::at(abstract->index), QRectF(0, 0, width, height), painter);
        } else if (isSVG(*path)) {
            const auto svg = svgRenderer(*path);
            // Returning here ends the painter's scope first, before the canvas is dropped.
            if (!svg)
                return std::nullopt;
            const QSizeF size = svg->defaultSize();
            const Rect cover = options.coverRect(size.width(), size.height(), target);
            svg->render(&painter, QRectF(cover.x, cover.y, cover.width, cover.height));
        } else {
            const auto source = decode(*path, longest);
            if (!source)
                return std::nullopt;
            const Rect cover = options.coverRect(source->width(), source->height(), target);
            painter.drawImage(QRectF(cover.x, cover.y, cover.width, cover.height), *source);
        }
    }
    if (options.blur > 0) {
        // `blur` is capped at 1, so the radius is at most 4% of the longest side. Example: blur
        // 0.5 on 1920 gives 1920 × 0.5 × 0.04 = 38.4.
        const double radius = longest * std::min(options.blur, 1.0) * 0.04;
        if (radius > 0.5)
            blur(canvas, radius);
    }
    // The cost is the canvas's byte size, counted against the 256 MiB budget.
    store(caches().rendered, key, canvas, static_cast<qsizetype>(width) * height * 4);
    return canvas;
}

std::optional<QSize> BackgroundImages::pixelSize(const BackgroundImage& image)
{
    if (std::holds_alternative<BackgroundImage::Abstract>(image.value))
        return std::nullopt;
    const auto path = sourcePath(image);
    if (!path || !isRegularFile(*path))
        return std::nullopt;
    if (isSVG(*path)) {
        const auto svg = svgRenderer(*path);
        if (!svg)
            return std::nullopt;
        return svg->defaultSize();
    }
    QImageReader reader(*path);
    const QSize stored = reader.size();
    // A size Qt can't read falls back to libheif, whose sizes are already as displayed.
    if (!stored.isValid())
        return heifSize(*path);
    if (stored.width() <= 0 || stored.height() <= 0)
        return std::nullopt;
    // Orientations that turn the picture by a quarter turn swap its sides.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return stored.transposed();
    return stored;
}

std::optional<QString> BackgroundImages::sourceStamp(const BackgroundImage& image)
{
    // An empty string, not nothing: abstract backgrounds have no file but still have a fixed
    // version.
    if (std::holds_alternative<BackgroundImage::Abstract>(image.value))
        return QString();
    const auto path = sourcePath(image);
    if (!path)
        return std::nullopt;
    return fileStamp(*path);
}

void BackgroundImages::clearCaches()
{
    // Both caches are cleared under the same lock that guards every lookup and insert.
    std::lock_guard guard(caches().mutex);
    caches().sources.clear();
    caches().rendered.clear();
}

} // namespace zorv
