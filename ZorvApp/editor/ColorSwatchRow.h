#pragma once

#include "core/annotation/AnnotationPalette.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zorv {

// The row of round palette swatches of the Edit inspector. A click selects a swatch (with a ring in
// the accent colour) and reports its index; hovering one names its colour.
class ColorSwatchRow : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatchRow(QWidget* parent = nullptr);

    std::vector<PaletteColor> colors;
    double diameter = 18;
    double gap = 8;
    // None draws no ring. Owners call `update()` after setting it.
    std::optional<int> selectedIndex;
    std::function<void(int)> onSelect;

    // The square swatch `index` is drawn in.
    QRectF swatchRect(int index) const;
    // The swatch whose click area (its square grown by 4 points) holds the point.
    std::optional<int> swatchAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace zorv
