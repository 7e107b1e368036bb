/*
 * Turns a capture into bytes and places them: encodes PNG, JPEG or HEIC after optional downscaling
 * and sRGB conversion, puts PNG on the clipboard, and saves files under unique names.
 * OutputSettings::current reads every setting in one pass, and saveFile takes that snapshot as a
 * value, so one save works from one consistent set of settings. A save picks or encodes the bytes,
 * creates the folder, renders the template into a base name, writes without overwriting, then
 * optionally writes a downscaled "@1x" copy. Failures come back as log lines and a reason rather
 * than as exceptions.
 */
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/capture/CaptureSettings.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/PngData.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/ClipboardImageData.h"
#include "ZorvApp/capture/SaveNaming.h"
#include "core/capture/FilenameTemplate.h"
#include "core/image/ImageScaling.h"
#include "platform/engines/HeifEncoder.h"
#include "platform/engines/HeifEngine.h"
#include "platform/image/PngEncoder.h"

#include <QBuffer>
#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace zorv {

namespace {

int dotsPerMetre(double scale)
{
    // 72 dots per inch times the scale, converted to metres: scale 2 gives 144 / 0.0254 ≈ 5669
    // dots per metre.
    return static_cast<int>(std::lround(72 * scale / 0.0254));
}

} // namespace

OutputSettings OutputSettings::current()
{
    // Another program (the preferences of a second copy, a test) may have just changed the file.
    Settings::refresh();
    OutputSettings s;
    s.copyToClipboard = Settings::boolValue(SettingsKey::copyToClipboard);
    s.autoSave = Settings::boolValue(SettingsKey::autoSave);
    s.playSound = Settings::boolValue(SettingsKey::playSound);
    s.showQuickAccess = Settings::boolValue(SettingsKey::showQuickAccess);
    s.downscaleTo1x = Settings::boolValue(SettingsKey::downscaleTo1x);
    s.convertToSRGB = Settings::boolValue(SettingsKey::convertToSRGB);
    s.alsoSave1x = Settings::boolValue(SettingsKey::alsoSave1x);
    // Format text that fromRaw can't map falls back to PNG.
    s.format = fromRaw<ImageFormat>(CaptureSettings::exportFormatRaw()).value_or(ImageFormat::png);
    s.quality = CaptureSettings::exportQuality();
    s.folderText = CaptureSettings::saveFolder();
    s.folder = SaveNaming::resolveFolder(s.folderText, QDir::homePath());
    s.filenameTemplate = CaptureSettings::filenameTemplate();
    return s;
}

std::optional<QByteArray> OutputService::pngData(const QImage& image, double scale)
{
    return PngData::encode(image, scale);
}

PendingPng OutputService::startPngData(const QImage& image, double scale)
{
    return PngData::start(image, scale);
}

Capture OutputService::downscaledToPoints(const Capture& capture)
{
    const std::optional<PixelSize> size = oneXSize({ capture.image.width(), capture.image.height() }, capture.scale);
    // When oneXSize gives no size or the image is null, the capture is returned as it is, scale
    // included.
    if (!size || capture.image.isNull())
        return capture;
    const QImage rgba = asRgba8(capture.image);
    RgbaImage small = downscale(
        rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()), rgba.width(), rgba.height(), *size);
    // A failed downscale also leaves the capture untouched, so callers compare scales to tell
    // whether anything changed.
    if (small.isEmpty())
        return capture;
    // The second argument records whether the 8-bit source was RGBX rather than RGBA.
    QImage image = wrapImage(std::move(small), rgba.format() == QImage::Format_RGBX8888);
    // The source's colour space is carried over so that a later sRGB conversion still sees the
    // right profile.
    image.setColorSpace(capture.image.colorSpace());
    return { image, 1.0, capture.historyID };
}

std::optional<QByteArray> OutputService::encodedData(const Capture& capture, ImageFormat format, bool applyDownscale)
{
    return encodedData(capture, format, applyDownscale, OutputSettings::current());
}

std::optional<QByteArray> OutputService::encodedData(
    const Capture& capture, ImageFormat format, bool applyDownscale, const OutputSettings& settings)
{
    // applyDownscale lets saveFile encode its already downscaled "@1x" copy without downscaling it
    // a second time.
    Capture source = applyDownscale && settings.downscaleTo1x ? downscaledToPoints(capture) : capture;
    QImage image = source.image;
    if (image.isNull())
        return std::nullopt;
    // Pixels without a colour space are taken as sRGB already.
    if (settings.convertToSRGB && image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb) {
        const QImage converted = image.convertedToColorSpace(QColorSpace::SRgb);
        if (!converted.isNull())
            image = converted;
    }

    switch (format) {
    case ImageFormat::png:
        return pngData(image, source.scale);
    case ImageFormat::jpeg: {
        QImage flat(image.size(), QImage::Format_RGB32);
        // JPEG has no alpha: transparent pixels are painted over white, while opaque images are
        // only converted.
        if (image.hasAlphaChannel()) {
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        } else {
            flat = image.convertToFormat(QImage::Format_RGB32);
        }
        flat.setDotsPerMeterX(dotsPerMetre(source.scale));
        flat.setDotsPerMeterY(dotsPerMetre(source.scale));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // A quality of 0.9 becomes 90 on the writer's 0–100 scale.
        writer.setQuality(static_cast<int>(std::lround(std::clamp(settings.quality, 0.1, 1.0) * 100)));
        if (!writer.write(flat) || bytes.isEmpty())
            return std::nullopt;
        return bytes;
    }
    case ImageFormat::heic: {
        const QImage rgba = asRgba8(image);
        std::vector<std::uint8_t> bytes = encodeHeic(rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()),
            rgba.width(), rgba.height(), std::clamp(settings.quality, 0.1, 1.0));
        if (bytes.empty())
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    }
    return std::nullopt;
}

void OutputService::copyToClipboard(const Capture& capture, std::optional<QByteArray> png)
{
    // Without given bytes, the PNG is encoded here, downscaled when the setting asks; that setting
    // is read straight from the store, not from a snapshot.
    if (!png) {
        const Capture source = Settings::boolValue(SettingsKey::downscaleTo1x) ? downscaledToPoints(capture) : capture;
        png = pngData(source.image, source.scale);
        if (!png)
            return;
    }
    // The clipboard owns the data from here; this process keeps serving it while it runs.
    QGuiApplication::clipboard()->setMimeData(new ClipboardImageData(std::move(*png)));
}

Expected<QString, QString> OutputService::save(const Capture& capture, std::optional<QByteArray> png)
{
    SaveOutcome outcome = saveFile(capture, std::move(png), OutputSettings::current());
    for (const QString& line : outcome.logLines)
        logLine(line);
    if (!outcome.location)
        return Unexpected(outcome.reason);
    return *outcome.location;
}

namespace {

// Writes `bytes` under the first free name from `base` and `ext` in `folder`, never over an
// existing file; a name taken between the check and the write moves on to the next one.
AtomicFile::Result createUnique(
    const QDir& folder, const std::string& base, std::string_view ext, const QByteArray& bytes, QString* path)
{
    auto taken
        = [&](const std::string& name) { return QFileInfo::exists(folder.filePath(QString::fromStdString(name))); };
    // Up to 20 tries: each time AtomicFile reports that the name exists, the next free name is
    // chosen and tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::optional<std::string> name = FilenameTemplate::uniqueFilename(base, ext, taken);
        if (!name)
            return { AtomicFile::Status::failed, QStringLiteral("every file name is taken") };
        *path = folder.filePath(QString::fromStdString(*name));
        const AtomicFile::Result result = AtomicFile::create(*path, bytes);
        if (result.status != AtomicFile::Status::exists)
            return result;
    }
    return { AtomicFile::Status::failed, QStringLiteral("every file name is taken") };
}

// Why an image couldn't be encoded in `format`, for the log and the user.
QString encodingFailure(ImageFormat format)
{
    if (format == ImageFormat::heic) {
        // A failing HEIC module is reported with its own error text before the encoder's
        // availability is checked.
        if (const std::optional<EngineError> failure = heifEngineFailure())
            return QStringLiteral("HEIC images can't be written here: the HEIC module is missing or broken (%1)")
                .arg(QString::fromStdString(failure->text()));
        if (!heicEncodingAvailable())
            return QStringLiteral("HEIC images can't be written here: no HEVC encoder is installed");
    }
    const std::string_view ext = fileExtension(format);
    return QStringLiteral("couldn't encode the image as %1")
        .arg(QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())).toUpper());
}

} // namespace

SaveOutcome OutputService::saveFile(
    const Capture& capture, std::optional<QByteArray> png, const OutputSettings& settings)
{
    SaveOutcome outcome;
    std::optional<QByteArray> bytes;
    // The caller's PNG is reused only when the save would write exactly that PNG; otherwise the
    // capture is encoded again with the given settings.
    if (settings.savesAsPlainPNG() && png)
        bytes = std::move(png);
    else
        bytes = encodedData(capture, settings.format, true, settings);
    // Only an encoding failure sets reason; the folder and write failures below leave it empty.
    if (!bytes) {
        outcome.reason = encodingFailure(settings.format);
        outcome.logLines << QStringLiteral("failed to save screenshot: ") + outcome.reason;
        return outcome;
    }

    const QDir folder(settings.folder);
    // Missing folders are created first; a failure here leaves reason empty, and the log line
    // names the folder instead.
    if (!QDir().mkpath(settings.folder) || !folder.exists()) {
        outcome.logLines << QStringLiteral("failed to save screenshot: couldn't create the folder ") + settings.folder;
        return outcome;
    }

    // An empty template falls back to the default template.
    const QString templateText = settings.filenameTemplate.isEmpty()
        ? QString::fromUtf8(
            FilenameTemplate::defaultTemplate.data(), static_cast<qsizetype>(FilenameTemplate::defaultTemplate.size()))
        : settings.filenameTemplate;
    // safeBaseName turns the rendered text into a base name, and createUnique adds the extension
    // and any suffix needed to make the name free.
    const std::string base = SaveNaming::safeBaseName(
        FilenameTemplate::render(templateText.toStdString(), std::chrono::system_clock::now(), std::nullopt));
    const std::string_view ext = fileExtension(settings.format);

    QString path;
    const AtomicFile::Result written = createUnique(folder, base, ext, *bytes, &path);
    if (!written.ok()) {
        outcome.logLines << QStringLiteral("failed to save screenshot: ") + written.error;
        return outcome;
    }
    outcome.location = path;

    // The "@1x" copy is made only for captures above scale 1 whose main file was not already
    // downscaled, since with downscaleTo1x the main file already has that size.
    if (settings.alsoSave1x && capture.scale > 1 && !settings.downscaleTo1x) {
        const Capture small = downscaledToPoints(capture);
        // An unchanged scale means no downscale happened, so no copy is written.
        if (small.scale != capture.scale) {
            if (const std::optional<QByteArray> smallBytes = encodedData(small, settings.format, false, settings)) {
                // The copy is named after the full-size file; a stray file of that name is kept.
                const std::string fullName = QFileInfo(path).completeBaseName().toStdString();
                QString smallPath;
                const AtomicFile::Result copy = createUnique(folder, oneXName(fullName), ext, *smallBytes, &smallPath);
                // A failed copy is logged, but the save still reports the full-size file's
                // location.
                if (!copy.ok())
                    outcome.logLines << QStringLiteral("failed to save the @1x copy of the screenshot: ") + copy.error;
            }
        }
    }
    return outcome;
}

} // namespace zorv
