#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/base/PngData.h"
#include "core/image/ImageFormat.h"
#include "core/util/Expected.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

namespace zorv {

// The settings that shape what leaves the application, read together at one moment.
struct OutputSettings {
    bool copyToClipboard = true;
    bool autoSave = false;
    bool playSound = true;
    bool showQuickAccess = true;
    bool downscaleTo1x = false;
    bool convertToSRGB = false;
    bool alsoSave1x = false;
    ImageFormat format = ImageFormat::png;
    double quality = 0.9; // 0.1 … 1
    QString folder; // resolved: absolute, "~" expanded
    QString folderText; // as the user set it, for messages
    QString filenameTemplate;

    // From the settings store, now.
    static OutputSettings current();
    // True when the format is PNG without sRGB conversion: the clipboard's PNG is then exactly
    // what a save writes.
    bool savesAsPlainPNG() const { return format == ImageFormat::png && !convertToSRGB; }
};

// What a save did: the full-size file's location, or nothing, and the log lines to write.
struct SaveOutcome {
    std::optional<QString> location;
    QStringList logLines; // without the "Zorvik: " prefix
    // Why nothing was written when the folder isn't to blame (the image couldn't be encoded in
    // the chosen format), as the log gives it; empty otherwise.
    QString reason;
};

// The one place that encodes images for the outside world: PNG (with its resolution), JPEG on
// white, HEIC, the clipboard, and saved files with their "@1x" copies. Encoding functions are
// thread-safe; the clipboard is main thread only. What follows every capture is AfterCapture's.
struct OutputService {
    // PNG of the image recording 72 × scale dots per inch; nothing when it can't be encoded.
    static std::optional<QByteArray> pngData(const QImage& image, double scale);
    // pngData started on a worker thread.
    static PendingPng startPngData(const QImage& image, double scale);

    // The capture at one pixel per point (sides rounded, halves away from zero), with scale 1
    // and the same history id; unchanged when its scale is 1 or less.
    static Capture downscaledToPoints(const Capture& capture);

    // The file bytes of a capture in `format`: downscaled first when `applyDownscale` and the
    // setting ask for it, converted to sRGB when asked, JPEG flattened on white, JPEG and HEIC
    // at the quality setting. Nothing when encoding fails.
    static std::optional<QByteArray> encodedData(const Capture& capture, ImageFormat format, bool applyDownscale);
    static std::optional<QByteArray> encodedData(
        const Capture& capture, ImageFormat format, bool applyDownscale, const OutputSettings& settings);

    // Puts the capture on the clipboard as PNG (TIFF on request), encoding it unless `png` is
    // given; when that fails the clipboard is left as it was.
    static void copyToClipboard(const Capture& capture, std::optional<QByteArray> png);

    // Saves into the screenshots folder under a new name from the template, with the "@1x" copy
    // when asked; returns the full-size file's location, or the outcome's reason (often empty).
    // Writes the log line on failure.
    static Expected<QString, QString> save(const Capture& capture, std::optional<QByteArray> png);
    // The same with settings given and without logging; thread-safe.
    static SaveOutcome saveFile(const Capture& capture, std::optional<QByteArray> png, const OutputSettings& settings);
};

} // namespace zorv
