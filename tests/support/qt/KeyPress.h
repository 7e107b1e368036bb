#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QKeyCombination>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace zorv::test {

// A key pressed and released as the keyboard would: to the focused control of the active
// window, or to `window` itself where nothing has the focus.
inline void pressKey(QWidget* window, QKeyCombination key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

// Ctrl+W and Esc close `window`, which `open` shows with the focus in its empty search field:
// each at once from the empty field; with `typed` in it, Ctrl+W at once and Esc on the second
// press, the first only ending the typing.
inline void expectCloseKeys(QWidget* window, const std::function<void()>& open, const QString& typed)
{
    struct Row {
        const char* name;
        QString typed;
        QKeyCombination key;
        int presses;
    };
    const Row rows[] = {
        { "esc", "", QKeyCombination(Qt::Key_Escape), 1 },
        { "ctrl_w", "", Qt::CTRL | Qt::Key_W, 1 },
        { "esc_while_searching", typed, QKeyCombination(Qt::Key_Escape), 2 },
        { "ctrl_w_while_searching", typed, Qt::CTRL | Qt::Key_W, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kPatience));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), row.typed);
        for (int press = 1; press < row.presses; ++press) {
            pressKey(window, row.key);
            EXPECT_TRUE(window->isVisible());
        }
        pressKey(window, row.key);
        EXPECT_FALSE(window->isVisible());
    }
}

} // namespace zorv::test
