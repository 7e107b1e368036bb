// The image editor's actions: output (copy, save, save as, project, pin, Esc), the menu's tool
// and canvas items, the inspector's controls and saved styles, and the write-back of edits.
#include "ZorvApp/editor/EditorWindowController.h"

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/SaveChooser.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/editor/EditorMenuBar.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/kit/NameDialog.h"
#include "ZorvApp/kit/Toast.h"
#include "core/annotation/AnnotationPalette.h"
#include "core/editor/EditorWindowMath.h"
#include "core/image/CropGeometry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>

namespace zorv {

// Builds the callbacks the menu bar runs for this editor. Every entry is a closure over a QPointer
// to the controller that checks it each time it is called, and `imageScale` is a plain number
// copied now.
EditorMenuActions EditorWindowController::menuActions()
{
    // QPointer reads null once the controller is destroyed, so each closure below copies it and
    // checks it when it runs.
    QPointer self(this);
    // Every item reaches the editor weakly: a menu outliving its editor does nothing.
    const auto bind = [self](void (EditorWindowController::*action)()) -> std::function<void()> {
        return [self, action] {
            if (self)
                (self->*action)();
        };
    };
    // Same as `bind` for actions that take a value; the menu passes the tag through unchanged: a
    // tool's raw value, a background's index or a padding in points.
    const auto bindTag = [self](void (EditorWindowController::*action)(int)) -> std::function<void(int)> {
        return [self, action](int tag) {
            if (self)
                (self->*action)(tag);
        };
    };
    EditorMenuActions actions;
    actions.copyImage = bind(&EditorWindowController::copyImage);
    actions.saveImage = bind(&EditorWindowController::saveImage);
    actions.saveImageAs = bind(&EditorWindowController::saveImageAs);
    actions.saveProject = bind(&EditorWindowController::saveProject);
    actions.pinImage = bind(&EditorWindowController::pinImage);
    actions.togglePresent = bind(&EditorWindowController::togglePresent);
    actions.chooseTool = bindTag(&EditorWindowController::chooseTool);
    actions.setBackground = bindTag(&EditorWindowController::setBackground);
    actions.addPadding = bindTag(&EditorWindowController::addPadding);
    actions.resetCanvas = bind(&EditorWindowController::resetCanvas);
    actions.zoomIn = bind(&EditorWindowController::zoomIn);
    actions.zoomOut = bind(&EditorWindowController::zoomOut);
    actions.zoomToFit = bind(&EditorWindowController::zoomToFit);
    actions.zoomTo100 = bind(&EditorWindowController::zoomTo100);
    actions.toggleEditorSidebar = bind(&EditorWindowController::toggleEditorSidebar);
    // Undo, redo, delete and select all are guarded here because the menu bar does not disable
    // these items while presenting; in Present mode they do nothing.
    actions.undo = [self] {
        if (self && !self->isPresenting())
            self->canvas_->undo();
    };
    actions.redo = [self] {
        if (self && !self->isPresenting())
            self->canvas_->redo();
    };
    // The canvas answers Copy while it has the focus; otherwise (Present mode) the editor does.
    actions.copy = [self] {
        if (!self)
            return;
        if (!self->isPresenting() && self->canvas_->hasFocus())
            self->canvas_->copy();
        else
            self->copyImage();
    };
    actions.deleteSelection = [self] {
        if (self && !self->isPresenting())
            self->canvas_->deleteSelection();
    };
    actions.selectAll = [self] {
        if (self && !self->isPresenting())
            self->canvas_->selectAll();
    };
    // With the controller gone, the menu reads "not presenting" and the auto-edge background, so
    // `validate` still has values to show.
    actions.isPresenting = [self] { return self && self->isPresenting(); };
    actions.background = [self] { return self ? self->canvas_->background() : CanvasBackground::autoEdge; };
    // Copied once: the padding titles built from it do not follow a later change of the canvas
    // scale.
    actions.imageScale = canvas_->base().scale;
    return actions;
}

// A toast service passed in through `services_` takes precedence over the shared Toast popup.
void EditorWindowController::toast(const QString& message, bool isError) const
{
    if (const auto& show = services_.toast)
        show(message, isError);
    else
        Toast::show(message, isError);
}

// Flattens the canvas into a capture and carries over the history entry's ID so receivers can tie
// the result to that entry. An empty result makes every output action below return without doing
// anything.
std::optional<Capture> EditorWindowController::exported()
{
    std::optional<Capture> capture = canvas_->exportCapture();
    if (capture)
        capture->historyID = capture_.historyID;
    return capture;
}

// --- write-back ---------------------------------------------------------------------------------

void EditorWindowController::scheduleClipboardSync()
{
    // Each call restarts `syncTimer_`, so a run of edits closer together than its interval pushes
    // the sync back, and `dirty_` records that there is something to write.
    dirty_ = true;
    syncTimer_.start();
}

void EditorWindowController::syncClipboard()
{
    // Stopping first means a direct call, such as from `saveProject`, cancels a pending timeout
    // instead of syncing twice.
    syncTimer_.stop();
    if (!dirty_)
        return;
    dirty_ = false;
    // The history write needs both a history entry and the service; without either, the clipboard
    // step below still runs.
    if (capture_.historyID && services_.updateHistory) {
        if (services_.updateHistory(*capture_.historyID, canvas_->state())) {
            syncFailed_ = false;
        } else {
            // The edits stay in the window and the next edit or the close tries again; the
            // user hears of it once, not on every stroke.
            dirty_ = true;
            if (!syncFailed_)
                toast(QStringLiteral("Couldn't save your edits to the history"), true);
            // Cleared only by a successful write, so a failure after a success warns the user
            // again.
            syncFailed_ = true;
        }
    }
    // The setting is read on every sync, and the clipboard copy happens even when the history
    // write just failed.
    if (!Settings::boolValue(SettingsKey::copyToClipboard))
        return;
    // The background job flattens from copied values; without that service the export runs here,
    // on the window's thread.
    if (services_.copyInBackground) {
        // Copies of the values, not of the window: the job may outlive this editor.
        services_.copyInBackground([capture = capture_, state = canvas_->state(),
                                       present = services_.presentLook]() -> std::optional<Capture> {
            return flatten(capture, state, present);
        });
    } else if (services_.copyToClipboard) {
        if (const std::optional<Capture> capture = exported())
            services_.copyToClipboard(*capture);
    }
}

// --- output -------------------------------------------------------------------------------------

namespace {

// "Saved to ~/Pictures": the folder as the user knows it.
QString savedToText(QString folder)
{
    // With home "/home/u", "/home/u/Pictures" becomes "Saved to ~/Pictures" and home itself
    // becomes "~". The trailing '/' keeps "/home/u2" from matching.
    const QString home = QDir::homePath();
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return QStringLiteral("Saved to ") + folder;
}

} // namespace

// The export happens before the service check, and the toast shows only after the copy service has
// run.
void EditorWindowController::copyImage()
{
    const auto& copy = services_.copyToClipboard;
    const std::optional<Capture> capture = exported();
    if (!capture || !copy)
        return;
    copy(*capture);
    toast(QStringLiteral("Copied to clipboard"), false);
}

void EditorWindowController::saveImage()
{
    const auto& save = services_.save;
    const std::optional<Capture> capture = exported();
    if (!capture || !save)
        return;
    // The success message names the save folder from the settings, not the value that `save`
    // returns.
    if (const Expected<QString, QString> saved = save(*capture)) {
        toast(savedToText(Settings::stringValue(SettingsKey::saveFolder).value_or(QString())), false);
    } else {
        toast(Toast::withReason(QStringLiteral("Couldn't save the image"), saved.error()), true);
    }
}

// The encoder chooses the format. Its extension names the default file and the chooser's filter;
// with "png" the filter reads "PNG image (*.png)". A cancelled encode or chooser returns quietly.
void EditorWindowController::saveImageAs()
{
    const std::optional<Capture> capture = exported();
    if (!capture || !services_.encodeForExport)
        return;
    const std::optional<EditorServices::Encoded> encoded = services_.encodeForExport(*capture);
    if (!encoded)
        return;
    const QString name = (services_.proposedName ? services_.proposedName() : QStringLiteral("Screenshot"))
        + QLatin1Char('.') + encoded->extension;
    const std::optional<SaveChooser::Choice> choice
        = SaveChooser::choose(services_.dialogs.saveFile, window_.get(), QStringLiteral("Save Image As"), name,
            encoded->extension.toUpper() + QStringLiteral(" image (*.") + encoded->extension + QLatin1Char(')'),
            encoded->extension);
    if (!choice)
        return;
    // The file is written through AtomicFile, and only its file name is shown on failure.
    const AtomicFile::Result written = SaveChooser::write(*choice, encoded->bytes);
    if (!written.ok())
        toast(QStringLiteral("Couldn't save ") + QFileInfo(choice->path).fileName(), true);
    else
        toast(savedToText(QFileInfo(choice->path).absolutePath()), false);
}

void EditorWindowController::saveProject()
{
    // The pending edits are written to the history first, so the project is saved from the latest
    // state. Without a history entry or a project service, the app beeps.
    syncClipboard();
    const auto& save = services_.saveProject;
    if (!capture_.historyID || !save) {
        QApplication::beep();
        return;
    }
    save(*capture_.historyID, window_.get());
}

void EditorWindowController::pinImage()
{
    const auto& pin = services_.pin;
    if (const std::optional<Capture> capture = exported(); capture && pin)
        pin(*capture);
}

// Esc may both copy and save, as the two settings say. A missing save service counts as a failed
// save with an empty reason, and the window closes either way.
void EditorWindowController::hideWithEscape()
{
    if (Settings::boolValue(SettingsKey::escCopies) && services_.copyToClipboard)
        if (const std::optional<Capture> capture = exported())
            services_.copyToClipboard(*capture);
    if (Settings::boolValue(SettingsKey::escSaves))
        if (const std::optional<Capture> capture = exported()) {
            const Expected<QString, QString> saved
                = services_.save ? services_.save(*capture) : Expected<QString, QString>(Unexpected(QString()));
            if (!saved)
                toast(Toast::withReason(QStringLiteral("Couldn't save the image"), saved.error()), true);
        }
    window_->close();
}

// --- menu items on tools and the canvas ---------------------------------------------------------

void EditorWindowController::chooseTool(int tag)
{
    // An unknown tag is ignored, and so is any tool while presenting; focus still goes back to the
    // canvas when not presenting.
    if (const std::optional<Tool> tool = ToolInfo::fromRawValue(tag); tool && !isPresenting())
        canvas_->setTool(*tool);
    returnFocusToCanvas();
}

void EditorWindowController::setBackground(int tag)
{
    // The tag is an index into `kAllCanvasBackgrounds`, in the order the menu numbers its
    // background items.
    if (tag < 0 || tag >= static_cast<int>(std::size(kAllCanvasBackgrounds)) || isPresenting())
        return;
    canvas_->setBackground(kAllCanvasBackgrounds[tag]);
    canvas_->changed();
    returnFocusToCanvas();
}

void EditorWindowController::addPadding(int points)
{
    if (isPresenting())
        return;
    canvas_->addPadding(points);
    returnFocusToCanvas();
}

void EditorWindowController::resetCanvas()
{
    if (isPresenting())
        return;
    // Only a canvas that was changed is reset, so a reset with nothing to undo calls neither
    // `changed` nor `update`.
    if (document_.canvasRect()) {
        document_.setCanvas(std::nullopt);
        canvas_->changed();
        canvas_->update();
    }
    returnFocusToCanvas();
}

void EditorWindowController::togglePresent()
{
    setPresenting(!isPresenting());
}

// Menu and sidebar controls take the focus; this gives it back so the canvas gets keys again. In
// Present mode the canvas is left without focus.
void EditorWindowController::returnFocusToCanvas()
{
    if (!isPresenting())
        canvas_->setFocus();
}

// --- inspector ----------------------------------------------------------------------------------

void EditorWindowController::colorChosen(int index)
{
    // Out-of-range indices are dropped. The choice is stored so it persists, and the alpha is
    // forced to 1 whatever the palette entry holds.
    const auto& colors = AnnotationPalette::colors();
    if (index < 0 || index >= static_cast<int>(colors.size()))
        return;
    Settings::setInt(SettingsKey::colorIndex, index);
    RGBA color = colors[static_cast<std::size_t>(index)].color;
    color.a = 1;
    canvas_->applyColor(color);
    returnFocusToCanvas();
}

void EditorWindowController::widthChosen(int position)
{
    // A position `lineWidth` does not know leaves the stroke width as it was.
    if (const std::optional<double> points = EditorWindowMath::lineWidth(position))
        canvas_->applyStrokePoints(*points);
    returnFocusToCanvas();
}

void EditorWindowController::applyStyle(int index)
{
    // The presets are read again from the settings, so `index` refers to the list as it is stored
    // now. A matching palette colour, within 0.01, moves the stored swatch index before the
    // sidebar is refreshed.
    const std::vector<StylePreset> styles = EditorSettings::stylePresets();
    if (index < 0 || index >= static_cast<int>(styles.size()))
        return;
    const StylePreset& style = styles[static_cast<std::size_t>(index)];
    canvas_->applyStyle(style.color, style.lineWidth);
    if (const std::optional<int> found = AnnotationPalette::indexOf(style.color, 0.01))
        Settings::setInt(SettingsKey::colorIndex, *found);
    refreshSidebar();
    returnFocusToCanvas();
}

void EditorWindowController::deleteStyle(int index)
{
    // The row is erased from a fresh read of the stored list, then the list is written back and
    // the inspector rebuilds its rows.
    std::vector<StylePreset> styles = EditorSettings::stylePresets();
    if (index < 0 || index >= static_cast<int>(styles.size()))
        return;
    styles.erase(styles.begin() + index);
    EditorSettings::setStylePresets(styles);
    editInspector_->rebuildStyles();
}

void EditorWindowController::saveStyleNamed(const QString& name)
{
    std::vector<StylePreset> styles = EditorSettings::stylePresets();
    // Only spaces and tabs are trimmed, from both ends. A blank name becomes "Style N" with N one
    // past the count, so with two saved styles it becomes "Style 3". A name already in the list is
    // added again.
    QString trimmed = name;
    while (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("Style %1").arg(styles.size() + 1);
    styles.push_back({ trimmed.toStdString(), canvas_->activeColor(), canvas_->activeStrokePoints() });
    EditorSettings::setStylePresets(styles);
    editInspector_->rebuildStyles();
}

void EditorWindowController::askForStyleName()
{
    NameDialog dialog(
        { QStringLiteral("Save Style"), QStringLiteral("Saves the current color and line width so you can reuse them."),
            {}, QStringLiteral("Name, e.g. Review arrows"), QStringLiteral("Save") },
        window_.get());
    // `exec` runs a nested event loop in which the controller may be destroyed; the pointer is
    // checked before saving.
    QPointer self(this);
    if (dialog.exec() == QDialog::Accepted && self)
        saveStyleNamed(dialog.field()->text());
}

void EditorWindowController::cropAspectChanged(int position)
{
    // The shape comes from the menu position and the capture's size. An unknown shape changes
    // nothing, a ratio refits any existing crop rectangle, and no ratio leaves the crop free.
    const EditorWindowMath::CropShape shape
        = EditorWindowMath::cropShape(position, capture_.image.width(), capture_.image.height());
    if (!shape.known)
        return;
    canvas_->setCropAspect(shape.ratio);
    if (shape.ratio && canvas_->cropRect())
        canvas_->setCropRect(CropGeometry::fit(*canvas_->cropRect(), *shape.ratio));
    canvas_->update();
    canvas_->setFocus();
}

} // namespace zorv
