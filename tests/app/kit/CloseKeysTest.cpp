/*
 * Checks the keys that CloseKeys installs on a window holding a list, a line edit and a spin box.
 * Ctrl+W closes the window from any focus. Esc closes it at once unless focus is in a field that
 * holds text, such as a line edit with text or the spin box, where the first Esc goes to the field
 * and the second closes the window. Shift+Esc never closes it. Each row builds a fresh window,
 * focuses one widget, presses the key up to twice, and then checks that neither field lost its
 * contents.
 */
#include "ZorvApp/kit/CloseKeys.h"

#include "support/TestEnvironment.h"
#include "support/qt/KeyPress.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A window with a list, a search field and a number field, as the windows that use the keys have.
class KeysWindow : public QWidget {
public:
    // Qt::Window makes this a top-level window that can be shown and activated on its own.
    KeysWindow()
        : QWidget(nullptr, Qt::Window)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list);
        layout->addWidget(field);
        layout->addWidget(number);
        list->addItems({ "one", "two" });
        // The range has to be widened before the value is set; otherwise 20000 would be clamped to
        // QSpinBox's default maximum of 99.
        number->setRange(0, 100000);
        number->setValue(20000);
        CloseKeys::install(this);
    }

    // These initializers run before the constructor body, so the layout there can adopt the
    // widgets, which then belong to the window.
    QListWidget* list = new QListWidget;
    QLineEdit* field = new QLineEdit;
    QSpinBox* number = new QSpinBox;
};

TEST(CloseKeys, CtrlWAndEscCloseTheWindowAndAFieldWithTextTakesTheFirstEsc)
{
    enum class Focus { list, emptyField, fieldWithText, number };
    struct Row {
        const char* name;
        Focus focus;
        QKeyCombination key;
        int pressesToClose; // 0: it stays open
    };
    const QKeyCombination esc(Qt::Key_Escape);
    const Row rows[] = {
        { "ctrl_w", Focus::list, Qt::CTRL | Qt::Key_W, 1 },
        { "ctrl_w_while_typing", Focus::fieldWithText, Qt::CTRL | Qt::Key_W, 1 },
        { "esc", Focus::list, esc, 1 },
        { "esc_in_an_empty_field", Focus::emptyField, esc, 1 },
        { "esc_in_a_field_with_text", Focus::fieldWithText, esc, 2 },
        { "esc_in_a_number_field", Focus::number, esc, 2 },
        { "shift_esc", Focus::list, Qt::SHIFT | Qt::Key_Escape, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeysWindow window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kPatience));
        window.field->setText(row.focus == Focus::fieldWithText ? "typed" : "");
        // The empty-field and field-with-text rows both focus the same line edit and differ only
        // in its text.
        QWidget* focus = row.focus == Focus::list ? static_cast<QWidget*>(window.list)
            : row.focus == Focus::number          ? static_cast<QWidget*>(window.number)
                                                  : static_cast<QWidget*>(window.field);
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        // Presses at least twice. For example, "esc_in_a_field_with_text" expects the window still
        // open after press 1 and closed after press 2, while "shift_esc" (0) must stay open after
        // both presses.
        for (int press = 1; press <= std::max(row.pressesToClose, 2); ++press) {
            test::pressKey(&window, row.key);
            const bool closes = row.pressesToClose != 0 && press >= row.pressesToClose;
            EXPECT_EQ(window.isVisible(), !closes) << "press " << press;
            // Once the window is hidden, further presses would go to a closed window, so the loop
            // stops.
            if (!window.isVisible())
                break;
        }
        // Leaving a field keeps what it holds.
        EXPECT_EQ(window.field->text(), row.focus == Focus::fieldWithText ? "typed" : "");
        // The spin box still shows 20000, so Esc did not reset or change its value.
        EXPECT_EQ(window.number->value(), 20000);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
