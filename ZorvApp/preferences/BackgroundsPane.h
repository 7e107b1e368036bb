#pragma once

#include <QWidget>

namespace zorv {

// Stands in for the custom-backgrounds list until the gradient editor provides it.
class BackgroundsPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundsPlaceholder(QWidget* parent = nullptr);
};

} // namespace zorv
