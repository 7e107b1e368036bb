#pragma once

#include <QByteArray>
#include <QMimeData>

namespace zorv {

// A captured image on the clipboard: the PNG as it is, and TIFF made from it only when another
// program asks for TIFF (made once, then kept). Owned by the clipboard once handed to it.
class ClipboardImageData final : public QMimeData {
public:
    static constexpr const char* pngType = "image/png";
    static constexpr const char* tiffType = "image/tiff";

    explicit ClipboardImageData(QByteArray png);

    const QByteArray& png() const { return png_; }
    // Whether the TIFF form has been made (for tests: it is made on request only).
    bool tiffMade() const { return tiffMade_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray png_;
    mutable QByteArray tiff_;
    mutable bool tiffMade_ = false;
    bool offersTiff_ = false;
};

} // namespace zorv
