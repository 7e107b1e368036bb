/*
 * Moves history entries to and from ".zorv" project files. To save, save encodes the stored
 * project, asks for a path, and writes the bytes through SaveChooser. To open, open reads and
 * decodes the file and its embedded PNG inside the callback handed to FileOpening::start. On
 * success it returns a closure that imports the project into the history and opens the editor with
 * the project's own edits; on failure it returns a closure that shows an error toast.
 * openWithPanel adds a file dialog limited to projects in front of open.
 */
#include "ZorvApp/history/ProjectFiles.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/RegularFile.h"
#include "ZorvApp/base/SaveChooser.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/kit/Toast.h"
#include "core/history/ZorvProject.h"

#include <QApplication>
#include <QFileInfo>

namespace zorv {
namespace {

const QString kProjectFilter = QStringLiteral("Zorvik projects (*.zorv *.ZORV)");

} // namespace

QString ProjectFiles::proposedName()
{
    // The proposed name is the current-time name from the capture settings followed by ".zorv".
    return CaptureSettings::filenameForNow() + QStringLiteral(".zorv");
}

void ProjectFiles::save(const std::string& historyID, QWidget* from, const Dialogs::SaveFile& panel)
{
    const std::optional<ZorvProject> project = HistoryStore::project(historyID);
    std::optional<std::string> encoded;
    if (project) {
        if (auto made = project->encoded())
            encoded = std::move(made).value();
    }
    // A missing entry and a failed encoding both end in the same toast, before any dialog appears.
    if (!encoded) {
        Toast::show(QStringLiteral("Couldn't export the project"), true);
        return;
    }
    // The bytes are taken before the dialog: the entry may change meanwhile.
    const QByteArray bytes = QByteArray::fromStdString(*encoded);
    const QString path = panel
        ? panel(from, QStringLiteral("Save Project"), proposedName(), kProjectFilter, QStringLiteral("zorv"))
              .value_or(QString())
        : QString();
    // A missing save service and a cancelled dialog both leave an empty path, and the method
    // returns without a message.
    if (path.isEmpty())
        return;
    // A name completed here was never agreed to replace anything.
    const AtomicFile::Result written = SaveChooser::write(SaveChooser::complete(path, QStringLiteral("zorv")), bytes);
    if (!written.ok())
        Toast::show(QStringLiteral("Couldn't save the project: ") + written.error, true);
}

void ProjectFiles::open(const QString& path, const HistoryServices& services)
{
    const QString name = QFileInfo(path).fileName();
    // The editor is prepared before the file is read.
    if (services.prepareEditor)
        services.prepareEditor();
    FileOpening::start(name, [path, name, services](const ImageFile::Options& options) -> FileOpening::Finish {
        const auto fail
            = [](const QString& message) -> FileOpening::Finish { return [message] { Toast::show(message, true); }; };
        const QString couldNotOpen = QStringLiteral("Couldn't open ") + name;
        const std::optional<QByteArray> bytes = readRegularFile(path, kMaxBytes);
        // When no bytes come back, the generic "Couldn't open" message is shown.
        if (!bytes)
            return fail(couldNotOpen);
        auto project
            = ZorvProject::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
        if (!project) {
            // ReadError becomes the newer-version message, TooLarge reuses the image size message,
            // and every other decode error gets the generic one.
            if (std::holds_alternative<ZorvProject::ReadError>(project.error()))
                return fail(QStringLiteral("That project was made by a newer version of Zorvik"));
            if (std::holds_alternative<ZorvProject::TooLarge>(project.error()))
                return fail(ImageFile::message(ImageFile::Error::tooLarge, name));
            return fail(couldNotOpen);
        }
        auto image = ImageFile::decode(QByteArray::fromStdString(project->imagePNG), options);
        if (!image) {
            // Decoding the embedded PNG uses the same options as reading the file, so a cancelled
            // decode returns an empty Finish and shows no toast.
            if (image.error() == ImageFile::Error::cancelled)
                return {};
            return fail(ImageFile::message(image.error(), name));
        }
        auto decoded = std::make_shared<ZorvProject>(std::move(project).value());
        return [decoded, image = std::move(image).value(), couldNotOpen, services] {
            int pruned = 0;
            // The import reports how many older entries it pruned. When it fails, only the generic
            // toast appears and the editor stays closed.
            const std::optional<LoadedCapture> loaded
                = HistoryStore::importProject(*decoded, image, &pruned, services.recognizeText);
            if (!loaded) {
                Toast::show(couldNotOpen, true);
                return;
            }
            if (services.openEditor)
                services.openEditor(loaded->capture, loaded->edits, false);
            FileOpening::notePruned(pruned);
        };
    });
}

void ProjectFiles::openWithPanel(const HistoryServices& services)
{
    const auto& choose = services.dialogs.openFile;
    // A missing open-file dialog service counts as a cancelled choice.
    const QString path = choose ? choose(nullptr, QStringLiteral("Open Project"), kProjectFilter) : QString();
    if (!path.isEmpty())
        open(path, services);
}

} // namespace zorv
