#pragma once

#include "core/background/GradientFill.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace zorv {

// The gradient editor's live picture. Drags change the gradient it is bound to: the angle of a
// linear gradient (Shift snaps to 15°), the centre of a radial one, and, for a mesh, the point
// under the knob that was caught. Main thread only.
class GradientPreview : public QWidget {
    Q_OBJECT
public:
    // `fill` and `selectedPoint` belong to the owner, who outlives the preview.
    GradientPreview(GradientFill* fill, int* selectedPoint, QSize size, QWidget* parent = nullptr);

    // The gradient at twice `size` in pixels, device pixel ratio 2; null for an empty size.
    static QImage render(const GradientFill& fill, QSize size);

    // After every change a drag made to the fill or the selection.
    std::function<void()> onChange;

    static constexpr double kKnobSize = 18;
    // Knobs take hits this far outside their circles.
    static constexpr double kKnobSlop = 6;
    // Room around the picture for knobs on its edges; locations are relative to the picture.
    static constexpr int kMargin = 10;
    QSize pictureSize() const { return pictureSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragged(QPointF location, Qt::KeyboardModifiers modifiers);
    int knobAt(QPointF location) const;

    GradientFill* fill_;
    int* selectedPoint_;
    QSize pictureSize_;
    int draggedKnob_ = -1;
};

} // namespace zorv
