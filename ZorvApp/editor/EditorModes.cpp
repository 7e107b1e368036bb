// Edit and Present mode of the image editor, the Present preview and the sidebar.
#include "ZorvApp/editor/EditorWindowController.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditInspector.h"
#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/editor/ZoomView.h"
#include "ZorvApp/kit/SegmentedControl.h"
#include "ZorvApp/kit/SidebarPanel.h"
#include "core/annotation/AnnotationPalette.h"
#include "core/editor/EditorWindowMath.h"

#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>

namespace zorv {

namespace {

} // namespace

// Entering Present swaps the crop tool for select, drops focus from any focused widget such as a
// text field, snapshots the clean capture for the preview, then gives the canvas the last look.
// Leaving clears the canvas's presentation. isPresenting reads that presentation, so the canvas
// call has to come before applyMode, which then lays the window out for the new mode.
void EditorWindowController::setPresenting(bool on)
{
    // A request for the mode already shown does nothing, so the mode control, menu and Esc can all
    // call this without checking first.
    if (on == isPresenting())
        return;
    if (on) {
        if (canvas_->tool() == Tool::crop)
            canvas_->setTool(Tool::select);
        if (QWidget* focused = window_->focusWidget())
            focused->clearFocus();
        // The preview source has to exist before applyMode reaches refreshPreview, or the preview
        // would be cleared instead of drawn.
        prepareCleanPreview();
        canvas_->setPresentation(lastPresentation_);
    } else {
        canvas_->setPresentation(std::nullopt);
    }
    applyMode();
}

// Segment 1 is Present and 0 is Edit. In Present the Present sidebar is made on first use, shown
// the canvas's look and placed in the sidebar. In Edit the edit inspector returns and the canvas
// takes focus back. Sidebar visibility, the status bar and menu validation come last because each
// reads the mode just applied.
void EditorWindowController::applyMode()
{
    const bool presenting = isPresenting();
    modeControl_->setSelectedSegment(presenting ? 1 : 0);
    rail_->setVisible(!presenting);
    zoomView_->setVisible(!presenting);
    colorStatus_->setVisible(!presenting);
    preview_.widget->setVisible(presenting);
    presentEscape_->setEnabled(presenting);
    if (presenting) {
        ensurePresentSidebar();
        // While presenting, the canvas always has a presentation, so the dereference has a value.
        if (presentSidebar_.widget && presentSidebar_.setPresentation)
            presentSidebar_.setPresentation(*canvas_->presentation());
        if (presentSidebar_.widget)
            sidebar_->setContent(presentSidebar_.widget);
        refreshPreview();
    } else {
        sidebar_->setContent(editInspector_);
        refreshSidebar();
        canvas_->setFocus();
    }
    applySidebarVisibility();
    updateMetrics();
    if (menuBar_)
        menuBar_->validate();
}

void EditorWindowController::ensurePresentSidebar()
{
    // Made when first presented rather than with the window: it is half of a window's building,
    // which the main thread does in one go, and most editing never presents.
    if (presentSidebar_.widget || !services_.makePresentSidebar)
        return;
    // Both callbacks hold a QPointer, so a sidebar that outlives this controller reaches nothing
    // once the controller is gone.
    QPointer self(this);
    presentSidebar_ = services_.makePresentSidebar(
        lastPresentation_,
        [self](const Presentation& p) {
            if (self)
                self->presentationChanged(p);
        },
        [self](const std::optional<Presentation>& p) {
            if (self)
                self->previewPresentation(p);
        });
}

// Records the clean capture's pixel size and scale for the Output status line. It keeps a copy no
// longer than kPreviewMaxPixels on its longer side as the preview source, or the full capture when
// no downscaler is set. When the canvas gives no clean capture, both keep their earlier values.
void EditorWindowController::prepareCleanPreview()
{
    std::optional<Capture> clean = canvas_->cleanCapture();
    if (!clean)
        return;
    cleanSize_ = CleanSize { static_cast<double>(clean->image.width()), static_cast<double>(clean->image.height()),
        clean->scale };
    const auto& downscaled = services_.downscaled;
    previewSource_ = downscaled ? downscaled(*clean, kPreviewMaxPixels) : std::move(*clean);
}

// Draws `shown` when it is given, else the canvas's committed look. Outside Present, or with no
// source yet, the preview is cleared instead.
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

// Every committed look is remembered, both here and through setLastPresentation for editors opened
// later, even in Edit mode. Only while presenting does it reach the canvas and the preview.
void EditorWindowController::presentationChanged(const Presentation& presentation)
{
    lastPresentation_ = presentation;
    if (const auto& remember = services_.setLastPresentation)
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
    // The crop tool shows the sidebar even when the setting hides it, because the inspector
    // carries the crop's Apply and Cancel.
    bool visible = !EditorSettings::sidebarHidden() || canvas_->tool() == Tool::crop;
    // Present mode without a Present inspector has nothing to show there; the picture takes the room.
    if (isPresenting() && !presentSidebar_.widget)
        visible = false;
    sidebar_->setVisible(visible);
}

void EditorWindowController::toggleEditorSidebar()
{
    // The flag is kept in settings, not per window, so other editors follow it the next time they
    // apply their visibility.
    EditorSettings::setSidebarHidden(!EditorSettings::sidebarHidden());
    applySidebarVisibility();
    if (menuBar_)
        menuBar_->validate();
}

// Picks the inspector's title in order of precedence: cropping first, then two or more selected
// shapes (3 selected gives "3 shapes"), then a single selected shape's kind, then the current
// tool's title, upper-cased key and hint. The colour and width rows appear only when the canvas
// reports an options context and no crop is running.
void EditorWindowController::refreshSidebar()
{
    if (isPresenting() || !editInspector_)
        return;
    const Tool tool = canvas_->tool();
    EditInspector::Content content;
    const std::size_t selected = canvas_->selectedIDs().size();
    if (tool == Tool::crop) {
        content.title = QStringLiteral("Crop");
        content.shortcut = QStringLiteral("C");
    } else if (selected >= 2) {
        content.title = QString::number(selected) + QStringLiteral(" shapes");
        content.hint = QStringLiteral("Drag any of them to move them together. Shift-click adds or removes one. "
                                      "Backspace or Delete removes them.");
    } else if (const std::optional<AnnotationKind> kind = canvas_->selectedKind()) {
        content.title = toQString(EditorWindowMath::name(*kind));
        content.hint = QStringLiteral("Drag it to move, or its handles to resize. Backspace or Delete removes it.");
    } else {
        content.title = toQString(ToolInfo::title(tool));
        content.shortcut = toQString(ToolInfo::shortcut(tool)).toUpper();
        const std::string hint = EditorWindowMath::hint(tool);
        if (!hint.empty())
            content.hint = toQString(hint);
    }
    content.cropping = tool == Tool::crop;
    if (const std::optional<CanvasView::OptionsContext> options = canvas_->optionsContext();
        options && tool != Tool::crop) {
        content.showsColor = options->color;
        content.showsWidth = options->width;
        // The active colour maps to a palette index using a tolerance of 0.01.
        content.colorIndex = AnnotationPalette::indexOf(canvas_->activeColor(), 0.01);
        content.widthIndex = EditorWindowMath::widthIndex(canvas_->activeStrokePoints());
    }
    content.background = canvas_->background();
    editInspector_->show(content);
}

void EditorWindowController::wireEditInspector()
{
    QPointer self(this);
    // `weak` turns a member function into a callback that forwards any arguments only while the
    // controller still exists. Inspector events arriving after the controller is destroyed
    // therefore do nothing.
    const auto weak = [self](auto action) {
        return [self, action](auto... args) {
            if (self)
                (self.data()->*action)(args...);
        };
    };
    editInspector_->onColor = weak(&EditorWindowController::colorChosen);
    editInspector_->onWidth = weak(&EditorWindowController::widthChosen);
    editInspector_->onApplyStyle = weak(&EditorWindowController::applyStyle);
    editInspector_->onDeleteStyle = weak(&EditorWindowController::deleteStyle);
    editInspector_->onSaveStyle = weak(&EditorWindowController::askForStyleName);
    editInspector_->onCropAspect = weak(&EditorWindowController::cropAspectChanged);
    editInspector_->onCropApply = [self] {
        if (!self)
            return;
        self->canvas_->applyCrop();
        self->canvas_->setFocus();
    };
    editInspector_->onCropCancel = [self] {
        if (!self)
            return;
        self->canvas_->cancelCrop();
        self->canvas_->setFocus();
    };
    editInspector_->onBackground = [self](CanvasBackground background) {
        // Background and padding requests are ignored in Present mode. Each ends by handing focus
        // back to the canvas so its keys keep working.
        if (!self || self->isPresenting())
            return;
        self->canvas_->setBackground(background);
        self->canvas_->changed();
        self->returnFocusToCanvas();
    };
    editInspector_->onPadding = [self](double points) {
        if (!self || self->isPresenting())
            return;
        self->canvas_->addPadding(points);
        self->returnFocusToCanvas();
    };
    editInspector_->onResetCanvas = weak(&EditorWindowController::resetCanvas);
}

} // namespace zorv
