#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <initializer_list>

namespace zorv::test {

// A press at the first point, moves through the rest with the button held, a release at the last.
inline void dragThrough(
    QWidget* widget, std::initializer_list<QPointF> points, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF* first = points.begin();
    const QPointF* last = points.end() - 1;
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, *first, Qt::LeftButton);
    for (const QPointF* at = first + 1; at != points.end(); ++at)
        send(QEvent::MouseMove, *at, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, *last, Qt::NoButton);
}

inline void clickAt(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    dragThrough(widget, { at }, modifiers);
}

} // namespace zorv::test
