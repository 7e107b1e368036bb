#include "ZorvApp/present/BackgroundImageFiles.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/OwnFiles.h"
#include "core/background/BackgroundImage.h"
#include "core/util/Uuid.h"
#include "platform/engines/HeifDecoder.h"
#include "platform/image/SvgDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSvgRenderer>

namespace zorv {

BackgroundImageFiles::BackgroundImageFiles(QString folder)
    : folder_(std::move(folder))
{
}

Expected<CustomBackground, QString> BackgroundImageFiles::copy(
    const QString& path, const std::optional<QString>& name) const
{
    const QFileInfo source(path);
    const std::string fileName = source.fileName().toStdString();
    const auto refused = [](const std::string& text) { return Unexpected { QString::fromStdString(text) }; };
    const std::string notAnImage = "Couldn't open " + fileName + " as an image. Use PNG, JPEG, HEIC, TIFF or SVG.";
    // Read once, whole: what is checked below is exactly what is stored, even while another
    // program rewrites the file. Only regular files: a pipe or a device could wait forever.
    const OwnFiles::Document document = OwnFiles::readDocument(path, kMaxImportBytes);
    if (document.status == OwnFiles::Document::Status::missing)
        return refused("There's no file at " + path.toStdString());
    if (!document.ok())
        return refused(notAnImage);
    QByteArray bytes = document.bytes;
    const auto tooLarge = [&](QSize size) {
        return refused(fileName + " is too large to use as a background (" + std::to_string(size.width()) + " \u00D7 "
            + std::to_string(size.height()) + " pixels).");
    };

    QString extension = source.suffix().toLower();
    if (extension == QLatin1String("svg") || extension == QLatin1String("svgz") || SvgDocument::looksLikeSvg(bytes)) {
        // Stored as plain, checked SVG text, whatever form it came in.
        const auto text = SvgDocument::prepare(bytes);
        if (!text && text.error() == SvgDocument::Error::tooLarge)
            return refused(fileName + " is too large to use as a background.");
        if (!text && text.error() == SvgDocument::Error::external)
            return refused(fileName + " refers to other files. Use an SVG that holds everything it shows.");
        if (!text)
            return refused(notAnImage);
        const QSvgRenderer svg(*text);
        const QSizeF size = svg.defaultSize();
        if (!svg.isValid() || size.width() <= 0 || size.height() <= 0)
            return refused(notAnImage);
        bytes = *text;
        extension = QStringLiteral("svg");
    } else {
        // Sized from the header first, so that nothing too large is ever decoded.
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        QImageReader reader(&input);
        QSize size = reader.size();
        const bool qtReads = reader.canRead() && size.isValid();
        if (!qtReads) {
            // Qt has no HEIC reader here; libheif reads what Qt can't.
            input.seek(0);
            const auto heif = HeifDecoder::size(input);
            if (!heif && heif.error() == HeifDecoder::Error::noEngine)
                return refused("Couldn't open " + fileName + ": the HEIC module is missing or broken.");
            size = heif ? *heif : QSize();
        }
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
            return refused(notAnImage);
        if (size.width() > kMaxImportSide || size.height() > kMaxImportSide
            || static_cast<long long>(size.width()) * size.height() > kMaxImportPixels)
            return tooLarge(size);
        // A header can be whole while the rest is cut off or damaged: the image must decode.
        if (!ImageFile::decode(bytes))
            return refused(notAnImage);
    }

    const std::string id = Uuid::generate().text();
    if (extension.isEmpty())
        extension = QStringLiteral("png");
    const std::string stored = id + "." + extension.toStdString();
    const auto target = this->path(stored);
    if (!target || !BackgroundImage::isImportedFileName(stored))
        return refused(notAnImage);
    if (!QDir().mkpath(folder_))
        return refused("Couldn't create the folder " + folder_.toStdString() + ".");
    const AtomicFile::Result written = AtomicFile::create(*target, bytes);
    if (!written.ok())
        return refused("Couldn't copy " + fileName + ": "
            + (written.error.isEmpty() ? std::string("the name is taken") : written.error.toStdString()));

    QString shown = name ? name->trimmed() : QString();
    if (shown.isEmpty())
        shown = source.completeBaseName();
    return CustomBackground { id, shown.toStdString(), CustomBackground::Content::image(stored) };
}

void BackgroundImageFiles::remove(const CustomBackground& background) const
{
    const std::string* file = background.content.imageFile();
    // Only a copy this store made: never the library, a set-aside library or anything else.
    if (!file || !BackgroundImage::isImportedFileName(*file))
        return;
    if (const auto stored = path(*file))
        QFile::remove(*stored);
}

std::optional<QString> BackgroundImageFiles::path(const std::string& file) const
{
    const auto slash = file.find_last_of('/');
    const std::string last = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto path = BackgroundImage::pathInFolder(folder_.toStdString(), last);
    if (!path)
        return std::nullopt;
    return QString::fromStdString(*path);
}

} // namespace zorv
