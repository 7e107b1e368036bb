#pragma once

#include "core/geometry/Color.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace zorv {

// The compact colour editor of the gradient editor: a saturation/brightness square, a hue
// slider, a hex field, a screen eyedropper, the caller's swatches and the full colour dialog.
// It keeps a hue of its own so that greys don't lose the hue being shown. Main thread only.
class InlineColorPicker : public QWidget {
    Q_OBJECT
public:
    // Samples one pixel anywhere on screen; the completion gets nothing for a cancel.
    using PickCompletion = std::function<void(std::optional<RGBA>)>;
    using PickScreenColor = std::function<void(PickCompletion)>;

    // `pickScreenColor`: the composition root's frozen-screen overlay of area capture; without
    // it the eyedropper is disabled.
    explicit InlineColorPicker(
        std::vector<RGBA> swatches, PickScreenColor pickScreenColor = {}, QWidget* parent = nullptr);

    RGBA color() const { return color_; }
    // The owner's value; not reported back through onChange.
    void setColor(const RGBA& color);
    double hue() const { return hue_; }

    // Called for every change the user makes.
    std::function<void(const RGBA&)> onChange;

    QWidget* square() const { return square_; }
    QWidget* hueSlider() const { return slider_; }
    QLineEdit* hexField() const { return hex_; }
    QToolButton* eyedropper() const { return eyedropper_; }
    const std::vector<QWidget*>& swatchCells() const { return cells_; }
    QPushButton* moreColors() const { return more_; }

    // User actions, shared by the controls and reachable from tests.
    void applyHex();
    void setHueFromUser(double hue);
    void setSaturationBrightnessFromUser(double saturation, double brightness);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userSet(const RGBA& color);
    void sync();

    RGBA color_ { 1, 1, 1, 1 };
    double hue_ = 0;
    std::vector<RGBA> swatches_;
    PickScreenColor pickScreenColor_;
    QWidget* square_;
    QWidget* slider_;
    QLineEdit* hex_;
    QToolButton* eyedropper_;
    std::vector<QWidget*> cells_;
    QPushButton* more_;
};

} // namespace zorv
