/*
 * Converts between the core's plain values and Qt's: file paths, colours clamped to 0 … 1, and
 * images. Raw RGBA buffers are handed to QImage without copying, and QImage's cleanup callback
 * returns the buffer or frees the held memory. QImage pixels are copied row by row into RgbaImage.
 */
#include "ZorvApp/base/QtBridge.h"

#include "platform/image/PngEncoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <memory>

namespace zorv {

namespace {

// Maps any double into 0 … 1 for Qt's float channels: 1.5 becomes 1, -0.2 becomes 0.
float unit(double value)
{
    // NaN fails both comparisons and ends at 0.
    return static_cast<float>(value > 0 ? std::min(value, 1.0) : 0.0);
}

} // namespace

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without a QCoreApplication there is no main thread to compare against, so the answer is
    // false.
    return app && QThread::currentThread() == app->thread();
}

QColor toQColor(const RGBA& color)
{
    return QColor::fromRgbF(unit(color.r), unit(color.g), unit(color.b), unit(color.a));
}

RGBA toRgba(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return { rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF() };
}

QImage wrapImage(RgbaImage pixels, bool opaque, std::function<void(RgbaImage)> released)
{
    // Refuses a buffer shorter than height rows of rowBytes, since QImage would read past its end.
    if (pixels.isEmpty() || pixels.pixels.size() < pixels.rowBytes() * static_cast<std::size_t>(pixels.height))
        return {};
    struct Owner {
        RgbaImage pixels;
        std::function<void(RgbaImage)> released;
    };
    // Heap holder for the pixels and the callback; QImage's cleanup function receives it as its
    // argument and deletes it.
    auto owner = std::make_unique<Owner>(Owner { std::move(pixels), std::move(released) });
    const RgbaImage& image = owner->pixels;
    QImage wrapped(
        image.pixels.data(), image.width, image.height, static_cast<qsizetype>(image.rowBytes()),
        opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888,
        [](void* info) {
            std::unique_ptr<Owner> owner(static_cast<Owner*>(info));
            if (owner->released)
                owner->released(std::move(owner->pixels));
        },
        owner.get());
    // Ownership passes to the QImage only once it is built; the cleanup runs when the last copy of
    // the image goes, then hands the pixels to `released`, if one was given.
    owner.release();
    return wrapped;
}

QImage asRgba8(const QImage& image)
{
    // Already 8-bit RGBA or RGBX: returned as is, sharing the data without conversion.
    if (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
}

QImage sharedPart(const QImage& image, const QRect& rect)
{
    const QRect part = rect.intersected(image.rect());
    if (part.isEmpty())
        return {};
    // Below 8 bits a pixel, a column does not start on a byte boundary, so the part must be
    // copied.
    if (image.depth() < 8)
        return image.copy(part);
    // A heap copy of the QImage shares its data and keeps it alive; the cleanup callback deletes
    // it when the last copy of the part goes.
    auto* whole = new QImage(image);
    // Address of the part's first pixel: y rows of bytesPerLine, plus x pixels of depth/8 bytes.
    // For part (10, 5) in a 32-bit image with 4000-byte rows, that is 5·4000 + 10·4 = 20040.
    const uchar* first = whole->constBits() + static_cast<qsizetype>(part.y()) * whole->bytesPerLine()
        + static_cast<qsizetype>(part.x()) * (whole->depth() / 8);
    // The whole image's bytesPerLine is kept as the stride, so each row of the part steps over a
    // full source row.
    return QImage(
        first, part.width(), part.height(), whole->bytesPerLine(), whole->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, whole);
}

RgbaImage toRgbaImage(const QImage& image, RgbaImage reuse)
{
    if (image.isNull())
        return {};
    // Not Qt's own conversion: on a large image it takes the GUI thread pool painting waits for.
    // Opaque images come as RGBX, whose fourth byte is the same 255.
    const QImage rgba = straightRgba(image);
    if (rgba.isNull())
        return {};
    // Every byte is written below.
    RgbaImage out = RgbaImage::reusing(std::move(reuse), rgba.width(), rgba.height());
    // Copied row by row because QImage rows may be padded beyond rowBytes, while RgbaImage rows
    // are addressed by its own rowBytes.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(rgba.constScanLine(y), out.rowBytes(), out.row(y));
    return out;
}

} // namespace zorv
