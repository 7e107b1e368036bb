#pragma once

#include <QWidget>

namespace zorv {

// The plain document view of scrolling sidebar content. Widgets already grow downward from the
// top-left corner, so it is an ordinary container kept under its own name for the places that
// hold one.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace zorv
