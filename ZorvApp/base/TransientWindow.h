#pragma once

#include <QString>

class QWidget;

namespace zorv {

// The identifier carried by the application's own short-lived windows (toasts, heads-up panels,
// quick access). Still captures leave every window that carries it out of the picture.
inline constexpr const char* kTransientIdentifier = "zorv.transient";

// Marks a top-level window as transient: object name and a dynamic property of the same name,
// so both a widget walk and a property lookup find it.
void markTransient(QWidget* window);
bool isTransient(const QWidget* window);

} // namespace zorv
