#pragma once

#include <QAbstractButton>
#include <functional>

namespace zorv {

// The capsule button of heads-up panels: a faint capsule in the text colour (darker while
// pressed), an optional symbol tinted in the text colour, and the title, centred together.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    static constexpr int kSymbolSide = 13;
    static constexpr int kSymbolGap = 5;
    static constexpr int kPadding = 28;

    static PillButton* make(const QString& title, std::function<void()> onClick, const QIcon& symbol = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit PillButton(QWidget* parent = nullptr);
    void paintEvent(QPaintEvent* event) override;

private:
    // The symbol recoloured with the current text colour, or a null pixmap without a symbol.
    QPixmap tintedSymbol() const;
};

} // namespace zorv
