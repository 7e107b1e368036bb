#pragma once

#include <QWidget>

namespace zorv {

// A rounded, faintly tinted card framing one content view 12 points inside its edges.
class CardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 12;
    static constexpr double kRadius = 10;
    static constexpr double kTintAlpha = 0.05;

    // `content` is taken over.
    explicit CardView(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

} // namespace zorv
