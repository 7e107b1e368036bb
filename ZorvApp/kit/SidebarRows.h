#pragma once

#include "ZorvApp/kit/SidebarPanel.h"

#include <QString>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QSlider;
class QWidget;

namespace zorv {

// Builders of the standard rows and columns of the editors' inspector sidebars.
struct SidebarRows {
    static constexpr int kColumnWidth = SidebarPanel::kColumnWidth;
    static constexpr int kSliderTitleWidth = 64;
    static constexpr int kSliderValueWidth = 40;

    // The views stacked top to bottom, each as wide as the column: `width`, or 268 points.
    static QWidget* column(const std::vector<QWidget*>& views, int spacing, std::optional<int> width = std::nullopt);

    // A slider over whole steps of 1 / `scale` of a value, in its row.
    struct SliderRow {
        QWidget* row = nullptr;
        QSlider* slider = nullptr;
        // Empty at first; the owner writes the formatted value into it.
        QLabel* valueLabel = nullptr;
        int scale = 1;

        // The value a slider position stands for.
        double value(int position) const { return position / static_cast<double>(scale); }
        double value() const;
        // Moves the slider to the position nearest `value` within its range (the low end for a
        // value that is not finite) without signalling.
        void show(double value) const;
    };
    // A 64-point title, the slider (continuous, named `name` and titled for accessibility) over
    // `from` … `to`, and a 40-point value label.
    static SliderRow sliderRow(const char* name, const QString& title, double from, double to, int scale);

    // `leading` at the left, `trailing` at the right, centred vertically.
    static QWidget* row(QWidget* leading, QWidget* trailing);

    // A title (with an optional secondary detail under it) and the switch at the right.
    static QWidget* switchRow(
        const QString& title, QAbstractButton* toggle, const std::optional<QString>& detail = std::nullopt);

    // The sections in a vertical scrolling list, a separator between each two neighbours; no
    // horizontal scrolling. The scroll bar (named "sidebarScrollBar") lies over the right inset,
    // beside the column rather than taking room from it.
    static QScrollArea* scrollingSections(const std::vector<QWidget*>& sections);
};

} // namespace zorv
