// Edit and Present mode of the image editor, the Present preview and the sidebar.
#include "ZorvApp/editor/EditorWindowController.h"

#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/ZoomView.h"

#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>

namespace zorv {

void EditorWindowController::setPresenting(bool on)
{
    if (on == isPresenting())
        return;
    if (on) {
        if (canvas_->tool() == Tool::crop)
            canvas_->setTool(Tool::select);
        if (QWidget* focused = window_->focusWidget())
            focused->clearFocus();
        prepareCleanPreview();
        canvas_->setPresentation(lastPresentation_);
    } else {
        canvas_->setPresentation(std::nullopt);
    }
    applyMode();
}

void EditorWindowController::applyMode()
{
    const bool presenting = isPresenting();
    presentButton_->setChecked(presenting);
    editButton_->setChecked(!presenting);
    rail_->setVisible(!presenting);
    zoomView_->setVisible(!presenting);
    colorStatus_->setVisible(!presenting);
    preview_.widget->setVisible(presenting);
    presentEscape_->setEnabled(presenting);
    if (presenting) {
        editInspector_->hide();
        if (presentSidebar_.widget) {
            if (presentSidebar_.setPresentation)
                presentSidebar_.setPresentation(*canvas_->presentation());
            presentSidebar_.widget->show();
        }
        refreshPreview();
    } else {
        if (presentSidebar_.widget)
            presentSidebar_.widget->hide();
        editInspector_->show();
        refreshSidebar();
        canvas_->setFocus();
    }
    applySidebarVisibility();
    updateMetrics();
    if (menuBar_)
        menuBar_->validate();
}

void EditorWindowController::prepareCleanPreview()
{
    std::optional<Capture> clean = canvas_->cleanCapture();
    if (!clean)
        return;
    cleanSize_ = CleanSize { static_cast<double>(clean->image.width()), static_cast<double>(clean->image.height()),
        clean->scale };
    const auto& downscaled = EditorServices::shared().downscaled;
    previewSource_ = downscaled ? downscaled(*clean, kPreviewMaxPixels) : std::move(*clean);
}

void EditorWindowController::refreshPreview(const std::optional<Presentation>& shown)
{
    if (!isPresenting() || !previewSource_) {
        if (preview_.clear)
            preview_.clear();
        return;
    }
    if (preview_.present)
        preview_.present(*previewSource_, shown.value_or(*canvas_->presentation()));
    updateMetrics();
}

void EditorWindowController::presentationChanged(const Presentation& presentation)
{
    lastPresentation_ = presentation;
    if (const auto& remember = EditorServices::shared().setLastPresentation)
        remember(presentation);
    if (!isPresenting())
        return;
    canvas_->setPresentation(presentation);
    refreshPreview();
}

void EditorWindowController::previewPresentation(const std::optional<Presentation>& presentation)
{
    // Shown only: the canvas keeps the committed look, so a look the pointer merely passes over
    // never reaches the history or the clipboard.
    if (isPresenting())
        refreshPreview(presentation);
}

void EditorWindowController::applySidebarVisibility()
{
    const bool visible = !EditorSettings::sidebarHidden() || canvas_->tool() == Tool::crop;
    sidebar_->setVisible(visible);
    if (auto* line = qobject_cast<QWidget*>(sidebar_->property("hairline").value<QObject*>()))
        line->setVisible(visible);
}

void EditorWindowController::toggleEditorSidebar()
{
    EditorSettings::setSidebarHidden(!EditorSettings::sidebarHidden());
    applySidebarVisibility();
    if (menuBar_)
        menuBar_->validate();
}

void EditorWindowController::refreshSidebar()
{
    if (isPresenting())
        return;
}

} // namespace zorv
