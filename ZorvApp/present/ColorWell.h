#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace zorv {

// A small swatch button that shows a colour and, when clicked, lets the user choose another
// (without opacity). `colorChosen` is emitted only for the user's choices, never for
// `setColor`. Main thread.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // What the user chose, as if through the colour dialog.
    void choose(const QColor& color);

    // How a colour is asked for; nothing when the user cancels. Unset: the colour dialog.
    static std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>& askColor();

    QSize sizeHint() const override { return { 44, 22 }; }

signals:
    void colorChosen(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ask();
    QColor color_ = Qt::white;
};

} // namespace zorv
