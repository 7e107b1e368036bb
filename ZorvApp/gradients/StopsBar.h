#pragma once

#include "core/background/GradientFill.h"

#include <QWidget>

#include <functional>

namespace zorv {

// The strip under the gradient preview: the gradient along a bar and one handle per stop. A
// click on the bar adds a stop coloured like the gradient there; dragging a handle selects its
// stop and moves it. Stops keep their stored order. Main thread only.
class StopsBar : public QWidget {
    Q_OBJECT
public:
    // `fill` and `selected` belong to the owner, who outlives the bar.
    StopsBar(GradientFill* fill, int* selected, QWidget* parent = nullptr);

    std::function<void()> onChange;

    static constexpr int kHeight = 46;
    static constexpr int kBarHeight = 22;
    static constexpr int kHandleY = 34;
    static constexpr int kHandleSize = 16;
    static constexpr int kHandleSlop = 4;
    // The bar sits this far in from each side so that end handles show whole.
    static constexpr int kInset = kHandleSize / 2;
    // The bar's position of a location (clamped) and back.
    double xOf(double location) const;
    double locationAt(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int handleAt(QPointF location) const;
    double barWidth() const;
    void changed();

    GradientFill* fill_;
    int* selected_;
    int dragged_ = -1;
};

} // namespace zorv
