#pragma once

#include "core/annotation/CanvasBackground.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zorv {

class ColorSwatchRow;
class SegmentedControl;

// The Edit-mode sidebar: a heading for the tool or selection and sections for the colour, the
// line width, saved styles, the crop shape and what lies outside the image. It keeps no editing
// state: the editor window says what to show with one Content value and hears the user's choices
// through the callbacks, which fire only for the user's own actions.
class EditInspector : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        // The one-key shortcut in the badge; none hides the badge.
        std::optional<QString> shortcut;
        // The help line under the heading; none hides it.
        std::optional<QString> hint;
        bool showsColor = false;
        // The swatch with the ring; none draws no ring.
        std::optional<int> colorIndex;
        bool showsWidth = false;
        // 0 Thin, 1 Medium, 2 Thick.
        int widthIndex = 0;
        bool cropping = false;
        CanvasBackground background = CanvasBackground::autoEdge;

        bool operator==(const Content&) const = default;
    };

    std::function<void(int)> onColor;
    std::function<void(int)> onWidth;
    std::function<void(int)> onApplyStyle;
    std::function<void(int)> onDeleteStyle;
    std::function<void()> onSaveStyle;
    std::function<void(int)> onCropAspect;
    std::function<void()> onCropApply;
    std::function<void()> onCropCancel;
    std::function<void(CanvasBackground)> onBackground;
    // Points to add on every side.
    std::function<void(double)> onPadding;
    std::function<void()> onResetCanvas;

    // `imageScale` is the capture's pixels per point, so that the padding items name the pixels
    // they add.
    explicit EditInspector(double imageScale = 1, QWidget* parent = nullptr);

    // Updates every control and which sections show.
    void show(const Content& content);
    using QWidget::show;

    // Re-reads the saved styles ("stylePresets") and rebuilds their rows.
    void rebuildStyles();

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* shortcutBadge() const { return shortcutBadge_; }
    QLabel* hintLabel() const { return hintLabel_; }
    ColorSwatchRow* swatches() const { return swatches_; }
    SegmentedControl* widthControl() const { return widthControl_; }
    QWidget* stylesList() const { return stylesList_; }
    QPushButton* saveStyleButton() const { return saveStyleButton_; }
    QComboBox* aspectPopup() const { return aspectPopup_; }
    QPushButton* cancelCropButton() const { return cancelCropButton_; }
    QPushButton* applyCropButton() const { return applyCropButton_; }
    QComboBox* backgroundPopup() const { return backgroundPopup_; }
    QPushButton* paddingButton() const { return paddingButton_; }
    QPushButton* resetSizeButton() const { return resetSizeButton_; }

    QWidget* colorSection() const { return colorSection_; }
    QWidget* widthSection() const { return widthSection_; }
    QWidget* stylesSection() const { return stylesSection_; }
    QWidget* cropSection() const { return cropSection_; }
    QWidget* canvasSection() const { return canvasSection_; }

    // The segment titles and the Shape items, in order.
    static const QStringList& widthNames();
    static const QStringList& aspectNames();
    static constexpr int kPaddings[] = { 24, 48, 96 };
    // "48 px on all sides": a padding of `points` names the image pixels it adds at `imageScale`.
    static QString paddingTitle(int points, double imageScale);

private:
    void buildLayout();

    QLabel* titleLabel_;
    QLabel* shortcutBadge_;
    QLabel* hintLabel_;
    ColorSwatchRow* swatches_;
    SegmentedControl* widthControl_;
    QWidget* stylesList_;
    QVBoxLayout* stylesLayout_;
    QPushButton* saveStyleButton_;
    QComboBox* aspectPopup_;
    QPushButton* cancelCropButton_;
    QPushButton* applyCropButton_;
    QComboBox* backgroundPopup_;
    QPushButton* paddingButton_;
    QPushButton* resetSizeButton_;

    QWidget* colorSection_ = nullptr;
    QWidget* widthSection_ = nullptr;
    QWidget* stylesSection_ = nullptr;
    QWidget* cropSection_ = nullptr;
    QWidget* canvasSection_ = nullptr;
};

} // namespace zorv
