#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace zorv {

// A small round swatch with a thin outline: the current or hovered colour of a toolbar or read-out.
// The owner chooses its fill; an invalid colour leaves it empty.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 18;
    static constexpr double kOutlineAlpha = 0.25;

    explicit ColorDot(QWidget* parent = nullptr);

    QColor fill() const { return fill_; }
    void setFill(const QColor& fill);
    // None (the default) keeps the dot round at any size; a radius softens a square instead.
    void setCornerRadius(std::optional<double> radius);
    double cornerRadius() const;

    // The outline for text in `label`: that colour at 25 %.
    static QColor outlineColour(const QColor& label);
    // The look of a dot inside `rect`, for views that paint their read-outs themselves.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& fill, double radius, const QColor& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    std::optional<double> radius_;
};

struct ToolbarParts {
    // A new 18 × 18 colour dot, without a fill.
    static ColorDot* colorDot();
};

} // namespace zorv
