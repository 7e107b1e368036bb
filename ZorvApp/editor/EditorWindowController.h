#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/editor/EditorServices.h"
#include "core/annotation/AnnotationDocument.h"
#include "core/editor/EditorState.h"
#include "core/editor/Tool.h"
#include "core/geometry/Color.h"
#include "core/presentation/Presentation.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMainWindow;
class QMenu;
class QShortcut;
class QWidget;

namespace zorv {

class CanvasView;
class ColorDot;
class EditInspector;
class EditorMenuBar;
class IconButton;
class SegmentedControl;
class SidebarPanel;
class ZoomView;

// One image editor: a window in which one capture is marked up (Edit mode) or composed on a
// designed background (Present mode), with every committed edit written back to the capture's
// history entry shortly after it is made. Editors live in `open()` from `show` until their
// window closes; one history entry never has two. Main thread only.
class EditorWindowController : public QObject {
    Q_OBJECT
public:
    // How long the write-back waits after the last committed edit.
    static constexpr int kSyncDelayMs = 300;
    // The Present picture is previewed from a copy no longer than this on its longer side.
    static constexpr int kPreviewMaxPixels = 1800;
    static constexpr int kRailWidth = 48;
    static constexpr int kStatusBarHeight = 26;

    // The only way an editor is opened; a new editor uses `services` for as long as it lives. A
    // capture whose history entry already has an editor brings that one forward (switching it to
    // Present mode when `presenting`), and that one keeps its own services.
    static void show(const EditorServices& services, const Capture& capture, const EditorState& state, bool presenting);
    static const std::vector<EditorWindowController*>& open();
    // Draws the symbols and loads the fonts the first window of the process needs, which cost
    // more than the rest of its building: called as a file starts to be read, it works a little
    // on each later turn of the event loop, so the window then builds without holding it long.
    // `done` runs after the last step. Once per process; later calls only run `done` then.
    static void prepareFirstWindow(std::function<void()> done = {});
    // Writes back every open editor's pending edits at once (the application is quitting).
    static void flushAll();
    // The editor of a history entry, if one is open.
    static EditorWindowController* forHistoryID(const std::string& id);

    ~EditorWindowController() override;

    const Capture& capture() const { return capture_; }
    QMainWindow* window() const { return window_.get(); }
    CanvasView* canvas() const { return canvas_; }
    ZoomView* zoomView() const { return zoomView_; }
    EditorMenuBar* menuBar() const { return menuBar_; }
    QWidget* rail() const { return rail_; }
    SidebarPanel* sidebar() const { return sidebar_; }
    EditInspector* editInspector() const { return editInspector_; }
    QWidget* statusBar() const { return statusBar_; }
    QWidget* previewWidget() const { return preview_.widget; }
    QWidget* presentSidebarWidget() const { return presentSidebar_.widget; }
    QWidget* colorStatus() const { return colorStatus_; }
    QLabel* sizeStatus() const { return sizeStatus_; }
    QLabel* zoomStatus() const { return zoomStatus_; }
    QLabel* noteStatus() const { return noteStatus_; }
    QLabel* colorLabel() const { return colorLabel_; }
    IconButton* markerButton() const { return markerButton_; }
    // What the marker button pops up: the four critique markers, each with its badge.
    std::unique_ptr<QMenu> markerMenu();
    const std::vector<IconButton*>& toolButtons() const { return toolButtons_; }
    SegmentedControl* modeControl() const { return modeControl_; }
    Tool lastMarkerTool() const { return lastMarkerTool_; }
    const Presentation& lastPresentation() const { return lastPresentation_; }
    // Whether an edit waits for the write-back, and whether its timer runs.
    bool isDirty() const { return dirty_; }
    bool syncPending() const { return syncTimer_.isActive(); }
    bool isPresenting() const;

    // --- output actions ---
    void copyImage();
    void saveImage();
    void saveImageAs();
    void saveProject();
    void pinImage();
    // Esc on the canvas: copy and save as the settings say, then close.
    void hideWithEscape();

    // --- menu and rail actions ---
    void chooseTool(int tag);
    void setBackground(int tag);
    void addPadding(int points);
    void resetCanvas();
    void togglePresent();
    void toggleEditorSidebar();
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void zoomTo100();

    // --- inspector actions ---
    void colorChosen(int index);
    void widthChosen(int position);
    void applyStyle(int index);
    void deleteStyle(int index);
    // Appends a style of the current colour and width; a blank name becomes "Style <n>".
    void saveStyleNamed(const QString& name);
    void cropAspectChanged(int position);

    // --- modes ---
    void setPresenting(bool on);
    // A look the user committed in the Present inspector.
    void presentationChanged(const Presentation& presentation);
    // A look under the pointer; shown only, never written anywhere.
    void previewPresentation(const std::optional<Presentation>& presentation);

    // --- write-back ---
    void scheduleClipboardSync();
    void syncClipboard();

private:
    class Window;
    EditorWindowController(EditorServices services, const Capture& capture, const EditorState& state);

    void present();
    QWidget* buildContent();
    QWidget* buildRail();
    QWidget* buildStatusBar();
    QWidget* buildToolbar();
    EditorMenuActions menuActions();
    void wireCanvas();
    void wireEditInspector();
    void windowWillClose();
    void updateToolHighlight();
    void updateMetrics();
    void showHoverColor(const std::optional<RGBA>& color);
    void showMarkerMenu();
    IconButton* makeMarkerButton(Tool marker);
    void askForStyleName();
    void returnFocusToCanvas();
    void applyMode();
    void ensurePresentSidebar();
    void prepareCleanPreview();
    void refreshPreview(const std::optional<Presentation>& shown = std::nullopt);
    void refreshSidebar();
    void applySidebarVisibility();
    void toast(const QString& message, bool isError) const;
    std::optional<Capture> exported();

    const EditorServices services_;
    Capture capture_;
    AnnotationDocument document_;
    // Declared after the document it draws, so the window and canvas go first.
    std::unique_ptr<QMainWindow> window_;
    CanvasView* canvas_ = nullptr;
    ZoomView* zoomView_ = nullptr;
    EditorMenuBar* menuBar_ = nullptr;
    QWidget* rail_ = nullptr;
    SidebarPanel* sidebar_ = nullptr;
    EditInspector* editInspector_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QWidget* colorStatus_ = nullptr;
    ColorDot* colorDot_ = nullptr;
    QLabel* sizeStatus_ = nullptr;
    QLabel* zoomStatus_ = nullptr;
    QLabel* noteStatus_ = nullptr;
    QLabel* colorLabel_ = nullptr;
    SegmentedControl* modeControl_ = nullptr;
    QShortcut* presentEscape_ = nullptr;
    std::vector<IconButton*> toolButtons_;
    IconButton* markerButton_ = nullptr;
    Tool lastMarkerTool_ = Tool::markerIssue;

    PresentPreview preview_;
    PresentSidebar presentSidebar_;
    std::optional<Capture> previewSource_;
    struct CleanSize {
        double width = 0;
        double height = 0;
        double scale = 1;
    };
    std::optional<CleanSize> cleanSize_;
    Presentation lastPresentation_;

    QTimer syncTimer_;
    bool dirty_ = false;
    // A failed write-back is told once until one succeeds again.
    bool syncFailed_ = false;
    bool closing_ = false;
};

} // namespace zorv
