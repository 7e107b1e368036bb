#pragma once

#include "core/annotation/CanvasBackground.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace zorv {

// The application's own items, which go to the shell rather than to the editor.
struct ApplicationMenuActions {
    std::function<void()> showPreferences;
    std::function<void()> openFile;
    std::function<void()> openFromClipboard;
    std::function<void()> showHistory;
    std::function<void()> showHelp;
    std::function<void()> quit;
};

// What one editor window answers from its menu bar. An empty function leaves its item disabled.
struct EditorMenuActions {
    std::function<void()> copyImage;
    std::function<void()> saveImage;
    std::function<void()> saveImageAs;
    std::function<void()> saveProject;
    std::function<void()> pinImage;
    std::function<void()> togglePresent;
    // The tag is the tool's raw value; the editor ignores tags that name no tool.
    std::function<void(int)> chooseTool;
    // The tag indexes the canvas backgrounds in their order.
    std::function<void(int)> setBackground;
    std::function<void(int)> addPadding;
    std::function<void()> resetCanvas;
    std::function<void()> zoomIn;
    std::function<void()> zoomOut;
    std::function<void()> zoomToFit;
    std::function<void()> zoomTo100;
    std::function<void()> toggleEditorSidebar;
    // The canvas's commands; while a text field is being edited the field gets them instead.
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> copy;
    std::function<void()> deleteSelection;
    std::function<void()> selectAll;

    // Read when the menus are validated.
    std::function<bool()> isPresenting;
    std::function<CanvasBackground()> background;

    // Image pixels per point of the capture, so that the padding items name the pixels they add.
    double imageScale = 1;
};

// The menu bar of one editor window: File, Edit, Draw, Canvas, Zoom and Help, built by this one
// builder. Commands use Ctrl, the window's own toggles and help the function keys. Plain letter
// keys pick tools only while no text is being typed, since a focused text field takes them
// first. Main thread only.
class EditorMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // Keys the editor's buttons name in their tooltips too.
    static constexpr QKeyCombination kSidebarKey { Qt::Key_F9 };
    static constexpr QKeyCombination kHelpKey { Qt::Key_F1 };

    // `window` is the editor window (Close and Full Screen act on it).
    EditorMenuBar(EditorMenuActions editor, ApplicationMenuActions application, QWidget* window);

    // Check marks, titles and enabled states from the editor's current state. Runs before each
    // menu opens; the editor calls it after a change so that shortcuts follow too.
    void validate();

    // The first item with this title, in menu order (tests and the editor's own look-ups).
    QAction* item(const QString& title) const;

private:
    QAction* add(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> run);

    EditorMenuActions editor_;
    ApplicationMenuActions application_;
    QWidget* window_;
    std::vector<QAction*> toolItems_;
    std::vector<QAction*> backgroundItems_;
    std::vector<QAction*> paddingItems_;
    std::vector<QAction*> resetItems_;
    std::vector<QAction*> textOnlyItems_;
    QAction* present_ = nullptr;
    QAction* sidebar_ = nullptr;
};

} // namespace zorv
