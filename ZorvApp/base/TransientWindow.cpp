/*
 * Tags a window as transient by name and property; only the property is checked.
 */
#include "ZorvApp/base/TransientWindow.h"

#include <QWidget>

namespace zorv {

void markTransient(QWidget* window)
{
    window->setObjectName(QString::fromLatin1(kTransientIdentifier));
    window->setProperty(kTransientIdentifier, true);
}

bool isTransient(const QWidget* window)
{
    // A null window is not transient.
    return window && window->property(kTransientIdentifier).toBool();
}

} // namespace zorv
