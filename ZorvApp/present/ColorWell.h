#pragma once

#include "ZorvApp/base/Dialogs.h"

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
    // `chooseColor`: how another colour is asked for.
    explicit ColorWell(QWidget* parent = nullptr, Dialogs::ChooseColor chooseColor = Dialogs::system().chooseColor);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // What the user chose, as if through the colour dialog.
    void choose(const QColor& color);

    QSize sizeHint() const override { return { 44, 22 }; }

signals:
    void colorChosen(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ask();
    Dialogs::ChooseColor ask_;
    QColor color_ = Qt::white;
};

} // namespace zorv
