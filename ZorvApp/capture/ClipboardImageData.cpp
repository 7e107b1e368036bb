/*
 * Serves the PNG bytes as given and, when Qt has a TIFF writer, also TIFF, made on first request
 * by decoding the PNG and encoding it again.
 */
#include "ZorvApp/capture/ClipboardImageData.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace zorv {

ClipboardImageData::ClipboardImageData(QByteArray png)
    : png_(std::move(png))
    , offersTiff_(QImageWriter::supportedImageFormats().contains("tiff"))
{
}

QStringList ClipboardImageData::formats() const
{
    QStringList types { QString::fromLatin1(pngType) };
    if (offersTiff_)
        types.append(QString::fromLatin1(tiffType));
    return types;
}

bool ClipboardImageData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant ClipboardImageData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == QLatin1String(pngType))
        return png_;
    if (mimeType == QLatin1String(tiffType) && offersTiff_) {
        if (!tiffMade_) {
            // Set before the attempt, so a failed conversion is not tried again and later requests
            // get an empty variant.
            tiffMade_ = true;
            QImage image;
            if (image.loadFromData(png_, "PNG")) {
                QBuffer buffer(&tiff_);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "tiff");
                if (!writer.write(image))
                    tiff_.clear();
            }
        }
        if (tiff_.isEmpty())
            return {};
        return tiff_;
    }
    // Any other type is left to QMimeData's own storage.
    return QMimeData::retrieveData(mimeType, type);
}

} // namespace zorv
