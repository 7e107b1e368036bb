/*
 * Brings pictures into the editor by way of the history. A path ending in the project extension
 * goes to ProjectFiles; any other file is read by the callback handed to FileOpening::start, which
 * either returns nothing, returns a toast closure, or returns a closure that calls the in-memory
 * overload. That overload stores the image with HistoryStore::add, using scaleFor to turn pixels
 * into points, and then opens the editor whether or not an entry was stored.
 */
#include "ZorvApp/history/ImageImport.h"

#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/ProjectFiles.h"
#include "ZorvApp/kit/Toast.h"
#include "core/history/ZorvProject.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zorv {
namespace {

// What the open dialog offers.
const QString kOpenFilter = QStringLiteral("Images and projects (*.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.gif "
                                           "*.bmp *.webp *.svg *.zorv *.ZORV);;All files (*)");

} // namespace

void ImageImport::openFile(const HistoryServices& services)
{
    const auto& choose = services.dialogs.openFile;
    // A missing open-file dialog service is treated like a cancelled dialog: the path is empty and
    // nothing opens.
    const QString path = choose ? choose(nullptr, QStringLiteral("Open"), kOpenFilter) : QString();
    if (!path.isEmpty())
        open(path, services);
}

void ImageImport::open(const QString& path, const HistoryServices& services)
{
    const QFileInfo info(path);
    // The suffix is lowercased before it is compared with the project extension, so the case of
    // the file's suffix does not decide the route.
    if (info.suffix().toLower()
        == QLatin1String(ZorvProject::fileExtension.data(), ZorvProject::fileExtension.size())) {
        ProjectFiles::open(path, services);
        return;
    }
    const QString name = info.fileName();
    // The editor is prepared before the read starts, not after it finishes.
    if (services.prepareEditor)
        services.prepareEditor();
    FileOpening::start(name, [path, name, services](const ImageFile::Options& options) -> FileOpening::Finish {
        auto image = ImageFile::read(path, options);
        if (!image) {
            // A cancelled read returns an empty Finish, so neither a toast nor the editor follows.
            // Any other error returns a closure whose message was built here and is only shown
            // when that closure runs.
            if (image.error() == ImageFile::Error::cancelled)
                return {};
            return [message = ImageFile::message(image.error(), name)] { Toast::show(message, true); };
        }
        // The decoded image moves into the closure. Running the closure stores and opens the
        // image, then reports how many older entries the new one pushed out.
        return [image = std::move(image).value(), services] {
            int pruned = 0;
            open(image, services, &pruned);
            FileOpening::notePruned(pruned);
        };
    });
}

std::optional<std::string> ImageImport::open(const QImage& image, const HistoryServices& services, int* pruned)
{
    // A null image stores no entry and returns nullopt, so the caller gets no id.
    if (image.isNull()) {
        Toast::show(QStringLiteral("Couldn't read that image"), true);
        return std::nullopt;
    }
    Capture capture { image, scaleFor(image), std::nullopt };
    // historyID stays nullopt when the store adds nothing; the editor below still opens.
    capture.historyID = HistoryStore::add(capture, {}, services.recognizeText, pruned);
    // The editor opens even without a stored entry; its edits then go nowhere.
    if (services.openEditor)
        services.openEditor(capture, EditorState {}, false);
    return capture.historyID;
}

double ImageImport::scaleFor(const QImage& image)
{
    // An image that carries no resolution keeps Qt's default one: it counts as 72 dots per inch.
    const int stated = image.dotsPerMeterX();
    // Worked numbers: a 144 dpi file gives 5669 dots per metre, and 5669 × 0.0254 / 72 ≈ 2.0, so
    // the scale is 2. A 96 dpi file gives 1.33, which rounds to 1. A 300 dpi file gives 4, which
    // is outside 1…3 and falls through to the screen. A resolution equal to the default takes the
    // branch that returns 1.
    if (stated > 0 && stated != QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX()) {
        const double ratio = std::round(stated * 0.0254 / 72.0);
        if (ratio >= 1 && ratio <= 3)
            return ratio;
    } else if (stated > 0) {
        return 1;
    }
    // This point is reached for a resolution of zero or less, or for a rounded ratio outside 1…3.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

} // namespace zorv
