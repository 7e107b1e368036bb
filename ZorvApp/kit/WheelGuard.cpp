#include "ZorvApp/kit/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace zorv {

void WheelGuard::install()
{
    static QPointer<WheelGuard> installed;
    if (!qApp || installed)
        return;
    installed = new WheelGuard(qApp);
    qApp->installEventFilter(installed);
}

namespace {

bool isGuarded(QObject* object)
{
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object)
        || (qobject_cast<QAbstractSlider*>(object) && !qobject_cast<QScrollBar*>(object));
}

} // namespace

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType() || !isGuarded(watched))
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // Qt hands the focus to a wheel-focus widget before anyone sees the wheel event: such
    // controls take the focus from clicks and keys only.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    if (type == QEvent::Polish || control->hasFocus())
        return false;
    // Only controls inside a scrolling panel: elsewhere there is nothing else to scroll.
    QScrollArea* panel = nullptr;
    for (QWidget* up = control->parentWidget(); up && !panel; up = up->parentWidget())
        panel = qobject_cast<QScrollArea*>(up);
    if (!panel)
        return false;
    if (QScrollBar* bar = panel->verticalScrollBar(); bar && bar->maximum() > bar->minimum()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWheelEvent copy(bar->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
            wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(bar, &copy);
    }
    return true;
}

} // namespace zorv
