#pragma once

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
    static constexpr int kColumnWidth = 268;
    static constexpr int kSliderTitleWidth = 64;
    static constexpr int kSliderValueWidth = 40;

    // The views stacked top to bottom, each as wide as the column: `width`, or 268 points.
    static QWidget* column(const std::vector<QWidget*>& views, int spacing, std::optional<int> width = std::nullopt);

    struct SliderRow {
        QWidget* row;
        // Empty at first; the owner writes the formatted value into it.
        QLabel* valueLabel;
    };
    // A 64-point title, the slider (made continuous) and a 40-point value label.
    static SliderRow sliderRow(const QString& title, QSlider* slider);

    // `leading` at the left, `trailing` at the right, centred vertically.
    static QWidget* row(QWidget* leading, QWidget* trailing);

    // A title (with an optional secondary detail under it) and the switch at the right.
    static QWidget* switchRow(
        const QString& title, QAbstractButton* toggle, const std::optional<QString>& detail = std::nullopt);

    // The sections in a vertical scrolling list, a separator between each two neighbours; no
    // horizontal scrolling.
    static QScrollArea* scrollingSections(const std::vector<QWidget*>& sections);
};

} // namespace zorv
