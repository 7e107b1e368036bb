#pragma once

#include <QApplication>
#include <QKeyCombination>
#include <QTest>
#include <QWidget>

namespace zorv::test {

// A key pressed and released as the keyboard would: to the focused control of the active
// window, or to `window` itself where nothing has the focus.
inline void pressKey(QWidget* window, QKeyCombination key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

} // namespace zorv::test
