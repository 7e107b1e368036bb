#include "ZorvApp/base/ImageFile.h"

#include "ZorvApp/base/RegularFile.h"
#include "core/annotation/CanvasLimits.h"
#include "platform/image/HeifDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace zorv::ImageFile {

Expected<QImage, Error> decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return Unexpected(Error::unreadable);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (reader.canRead() && size.isValid()) {
        if (!CanvasLimits::allows(size.width(), size.height()))
            return Unexpected(Error::tooLarge);
        // Qt's own allocation cap would refuse the largest captures we allow.
        reader.setAllocationLimit(0);
        QImage image = reader.read();
        if (image.isNull() || !CanvasLimits::allows(image.width(), image.height()))
            return Unexpected(Error::unreadable);
        return image;
    }
    // Qt has no HEIC reader here; libheif reads what Qt can't.
    buffer.seek(0);
    auto heif = HeifDecoder::decode(
        buffer, { static_cast<int>(CanvasLimits::maxSide), static_cast<long long>(CanvasLimits::maxPixels) });
    if (!heif)
        return Unexpected(heif.error() == HeifDecoder::Error::tooLarge ? Error::tooLarge : Error::unreadable);
    return std::move(heif).value();
}

Expected<QImage, Error> read(const QString& path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxBytes);
    if (!bytes)
        return Unexpected(Error::unreadable);
    return decode(*bytes);
}

} // namespace zorv::ImageFile
