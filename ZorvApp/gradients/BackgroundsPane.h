#pragma once

#include "ZorvApp/gradients/InlineColorPicker.h"
#include "core/background/CustomBackground.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zorv {

class BackgroundStore;

// One custom background in the pane: thumbnail, inline name, kind, Edit… and delete.
class BackgroundRow : public QWidget {
    Q_OBJECT
public:
    BackgroundRow(BackgroundStore& store, CustomBackground background, QWidget* parent = nullptr);

    const CustomBackground& background() const { return background_; }
    // A reloaded entry. The name field follows the stored name unless the user is typing in it.
    void setBackground(CustomBackground background);
    // Commits the name field (Return or leaving it).
    void saveName();

    // "Linear gradient" … "Image · PNG".
    static QString kind(const CustomBackground& background);
    // 128 × 80 pixels, drawn as Present mode would draw the background; null when it can't be made.
    static QImage thumbnail(BackgroundStore& store, const CustomBackground& background);

    std::function<void()> onEdit;
    std::function<void()> onDelete;
    std::function<void(int)> onMove;

    QLineEdit* nameField() const { return name_; }
    QLabel* kindLabel() const { return kind_; }
    QPushButton* editButton() const { return edit_; }
    QToolButton* deleteButton() const { return delete_; }
    // The context menu's actions, built afresh each time it opens.
    QMenu* makeContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void refreshThumbnail();

    BackgroundStore& store_;
    CustomBackground background_;
    QLabel* thumbnail_;
    QLineEdit* name_;
    QLabel* kind_;
    QPushButton* edit_;
    QToolButton* delete_;
    QPoint pressAt_;
};

// The Backgrounds preferences page: the custom-background library in order, with rename,
// reorder (drag, Move Up, Move Down), edit, image import (button or drop) and delete. Every
// change goes through the store; the list reloads on the store's change notice. Main thread only.
class BackgroundsPane : public QWidget {
    Q_OBJECT
public:
    // `pickScreenColor` serves the gradient editor's eyedropper.
    explicit BackgroundsPane(
        BackgroundStore& store, InlineColorPicker::PickScreenColor pickScreenColor = {}, QWidget* parent = nullptr);

    const std::vector<BackgroundRow*>& rows() const { return rows_; }
    QLabel* emptyText() const { return empty_; }
    QPushButton* addImageButton() const { return addImage_; }
    QPushButton* newGradientButton() const { return newGradient_; }
    bool isDropTarget() const { return dropTarget_; }

    // Asks before deleting; true to delete. Unset: a question box.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirmDelete;
    // The files to import; unset: an open dialog.
    std::function<QStringList(QWidget* parent)> chooseImages;

    void reload();
    void newGradient();
    void edit(const CustomBackground& background);
    void moveBackground(const CustomBackground& background, int offset);
    // A list drag from `source` to the insertion point `destination` (counted before the move).
    void reorder(int source, int destination);
    void requestDelete(const CustomBackground& background);
    void addImage();
    // The image files among `paths` are imported in order; true when there was one.
    bool dropFiles(const QStringList& paths);
    static bool isImageFile(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDropTarget(bool on);
    int insertionPointAt(QPoint position) const;

    BackgroundStore& store_;
    InlineColorPicker::PickScreenColor pickScreenColor_;
    std::vector<BackgroundRow*> rows_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QLabel* empty_;
    QPushButton* addImage_;
    QPushButton* newGradient_;
    QWidget* outline_;
    bool dropTarget_ = false;
};

} // namespace zorv
