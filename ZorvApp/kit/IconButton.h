#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QString>

#include <functional>

namespace zorv {

// A borderless button showing one symbol, with a soft rounded highlight behind it while it stands
// for the active choice (the selected tool, an open sidebar).
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSize = 15;
    static constexpr double kHighlightAlpha = 0.16;
    static constexpr double kHighlightRadius = 7;

    // `symbol` is a kit symbol name (Symbols::icon); the tool tip is also the accessible name.
    // `onClick` may be empty (the owner connects `clicked` itself). The size is fixed.
    IconButton(const QString& symbol, const QString& tooltip, std::function<void()> onClick, QSize size,
        QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    bool isOn() const { return isOn_; }
    // Shows or removes the highlight and repaints.
    void setOn(bool on);

    QSize sizeHint() const override { return fixedSize_; }
    QSize minimumSizeHint() const override { return fixedSize_; }

    // The highlight's shape inside a button of `size`.
    static QRectF highlightRect(QSize size) { return QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();

    QString symbol_;
    QSize fixedSize_;
    bool isOn_ = false;
};

} // namespace zorv
