#include "ZorvApp/base/ImageFile.h"

#include "ZorvApp/base/RegularFile.h"
#include "core/annotation/CanvasLimits.h"
#include "platform/engines/HeifDecoder.h"
#include "platform/image/SvgDocument.h"
#include "platform/image/SvgHelper.h"

#include <QBuffer>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>

namespace zorv::ImageFile {
namespace {

// The bytes handed to Qt's reader, a chunk at a time: reading reports its progress and stops
// once cancelled.
class WatchedBuffer : public QIODevice {
public:
    WatchedBuffer(const QByteArray& bytes, const Options& options)
        : bytes_(bytes)
        , options_(options)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    bool cancelled() const { return options_.cancel && options_.cancel->load(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (cancelled())
            return -1;
        const qint64 at = pos();
        const qint64 n = std::clamp<qint64>(bytes_.size() - at, 0, maxSize);
        std::copy_n(bytes_.constData() + at, n, data);
        if (options_.progress && bytes_.size() > 0)
            options_.progress(static_cast<double>(at + n) / static_cast<double>(bytes_.size()));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    const Options& options_;
};

// Formats whose compression can't make more than this many pixels of one byte: a file far
// shorter than the pixels it declares is cut off, and Qt would still fill every missing pixel.
// (Deflate expands at most 1032 times, one byte holds 8 pixels of a 1-bit PNG.)
constexpr qint64 kMaxPixelsPerByte = 1032 * 8;

bool boundedDensity(const QByteArray& format)
{
    return format == "png" || format == "gif" || format == "jpeg" || format == "jpg";
}

qint64 decodedBytes(QSize size, QImage::Format format)
{
    const int bits
        = format == QImage::Format_Invalid ? 32 : std::max<int>(QImage::toPixelFormat(format).bitsPerPixel(), 8);
    // Rows are padded to 32 bits; a transformed copy is made of oriented images, counted by the caller.
    const qint64 row = (static_cast<qint64>(size.width()) * bits + 31) / 32 * 4;
    return row * size.height();
}

Expected<QImage, Error> decodeWithQt(const QByteArray& bytes, const QByteArray& format, const Options& options)
{
    WatchedBuffer device(bytes, options);
    if (!device.open(QIODevice::ReadOnly))
        return Unexpected(Error::unreadable);
    QImageReader reader(&device, format);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Too large is told from the header alone, even of a file cut off right after it.
    if (size.isValid() && !CanvasLimits::allows(size.width(), size.height()))
        return Unexpected(Error::tooLarge);
    if (!reader.canRead() || !size.isValid())
        return Unexpected(Error::unreadable);
    const QImage::Format pixelFormat = reader.imageFormat();
    qint64 needed = decodedBytes(size, pixelFormat);
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        needed *= 2;
    if (needed > options.budgetBytes)
        return Unexpected(Error::tooLarge);
    const QByteArray kind = reader.format();
    if (boundedDensity(kind) && static_cast<qint64>(size.width()) * size.height() > bytes.size() * kMaxPixelsPerByte)
        return Unexpected(Error::unreadable);
    if (options.reserve && !options.reserve(needed))
        return Unexpected(Error::cancelled);
    // Qt checks its own allocation limit only when it makes the image itself: made here, within
    // the limits above, an image of the size and format the reader asks for is used as it is.
    QImage image;
    if (pixelFormat != QImage::Format_Invalid) {
        image = QImage(size, pixelFormat);
        if (image.isNull())
            return Unexpected(Error::tooLarge);
    }
    const bool read = reader.read(&image);
    if (device.cancelled())
        return Unexpected(Error::cancelled);
    if (!read || image.isNull() || !CanvasLimits::allows(image.width(), image.height()))
        return Unexpected(Error::unreadable);
    return image;
}

// Drawn by our helper process rather than by Qt's reader: it can be stopped and limited, and a
// drawing that takes too long costs the helper, never this process.
Expected<QImage, Error> drawSvg(const QByteArray& text, const Options& options)
{
    if (options.progress)
        options.progress(0.5);
    SvgHelper::Request request;
    request.budgetBytes = options.budgetBytes;
    request.cancel = options.cancel;
    request.reserve = options.reserve;
    auto image = SvgHelper::draw(text, request);
    if (!image) {
        switch (image.error()) {
        case SvgHelper::Error::tooLarge:
            return Unexpected(Error::tooLarge);
        case SvgHelper::Error::tooSlow:
            return Unexpected(Error::tooSlow);
        case SvgHelper::Error::cancelled:
            return Unexpected(Error::cancelled);
        case SvgHelper::Error::unreadable:
        case SvgHelper::Error::unavailable:
            break;
        }
        return Unexpected(Error::unreadable);
    }
    if (options.progress)
        options.progress(1.0);
    return std::move(image).value();
}

} // namespace

qint64 defaultBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const qint64 half = pages > 0 && pageSize > 0 ? static_cast<qint64>(pages) * pageSize / 2 : 0;
    const qint64 largest = static_cast<qint64>(CanvasLimits::maxPixels) * 4;
    return std::clamp(half, largest, 2 * largest);
}

Expected<QImage, Error> decode(const QByteArray& bytes, const Options& options)
{
    if (options.cancel && options.cancel->load())
        return Unexpected(Error::cancelled);
    // SVG only through the document checks: nothing it refers to outside itself is ever opened.
    if (SvgDocument::looksLikeSvg(bytes)) {
        const auto text = SvgDocument::prepare(bytes);
        if (!text) {
            switch (text.error()) {
            case SvgDocument::Error::external:
                return Unexpected(Error::external);
            case SvgDocument::Error::tooLarge:
                return Unexpected(Error::tooLarge);
            case SvgDocument::Error::notSvg:
                break;
            }
            return Unexpected(Error::unreadable);
        }
        return drawSvg(*text, options);
    }
    auto image = decodeWithQt(bytes, QByteArray(), options);
    if (image || image.error() != Error::unreadable)
        return image;
    // Qt has no HEIC reader here; libheif reads what Qt can't.
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return Unexpected(Error::unreadable);
    const auto heifSize = HeifDecoder::size(buffer);
    if (!heifSize && heifSize.error() == HeifDecoder::Error::noEngine)
        return Unexpected(Error::noEngine);
    if (!heifSize)
        return image;
    if (!CanvasLimits::allows(heifSize->width(), heifSize->height())
        || decodedBytes(*heifSize, QImage::Format_ARGB32) > options.budgetBytes)
        return Unexpected(Error::tooLarge);
    if (options.reserve && !options.reserve(decodedBytes(*heifSize, QImage::Format_ARGB32)))
        return Unexpected(Error::cancelled);
    buffer.seek(0);
    auto heif = HeifDecoder::decode(
        buffer, { static_cast<int>(CanvasLimits::maxSide), static_cast<long long>(CanvasLimits::maxPixels) });
    if (!heif) {
        switch (heif.error()) {
        case HeifDecoder::Error::tooLarge:
            return Unexpected(Error::tooLarge);
        case HeifDecoder::Error::noEngine:
            return Unexpected(Error::noEngine);
        case HeifDecoder::Error::unreadable:
            break;
        }
        return Unexpected(Error::unreadable);
    }
    return std::move(heif).value();
}

Expected<QImage, Error> read(const QString& path, const Options& options)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxBytes);
    if (!bytes)
        return Unexpected(Error::unreadable);
    return decode(*bytes, options);
}

std::optional<QSize> size(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize found = reader.size();
    if (!reader.canRead() || !found.isValid())
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        found.transpose();
    return found;
}

QString message(Error error, const QString& fileName)
{
    switch (error) {
    case Error::tooLarge:
        return QStringLiteral("Couldn't open %1: it is too large").arg(fileName);
    case Error::external:
        return QStringLiteral("Couldn't open %1: it refers to other files").arg(fileName);
    case Error::tooSlow:
        return QStringLiteral("Couldn't open %1: it takes too long to draw").arg(fileName);
    case Error::noEngine:
        return QStringLiteral("Couldn't open %1: the HEIC module is missing or broken").arg(fileName);
    case Error::cancelled:
    case Error::unreadable:
        break;
    }
    return QStringLiteral("Couldn't open ") + fileName;
}

} // namespace zorv::ImageFile
