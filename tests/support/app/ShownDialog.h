#pragma once

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace zorv::test {

// A small dialog as the user sees it: measured once it is on screen, then cancelled so that
// whoever opened it goes on.
struct ShownDialog {
    bool shown = false;
    QString title;
    QSize size;
    // Its text field, when it has one.
    std::optional<QSize> field;
};

// Calls `open`, which brings up a dialog, modal (exec) or window-modal (open); measures the
// dialog once it is on screen and cancels it with Esc. Not shown after a generous while: `shown` false.
inline ShownDialog shownDialog(const std::function<void()>& open)
{
    auto out = std::make_shared<ShownDialog>();
    auto deadline = std::make_shared<QDeadlineTimer>(kPatience);
    // A timer of its own: a modal dialog's exec runs its own event loop, where this keeps going.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [out, deadline, poll] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            out->shown = true;
            out->title = dialog->windowTitle();
            out->size = dialog->size();
            if (const auto* field = dialog->findChild<QLineEdit*>(); field && field->isVisible())
                out->field = field->size();
            // As the user cancels: a message box answers with its escape button.
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        if (out->shown || deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
    open();
    (void)QTest::qWaitFor([out, deadline] { return out->shown || deadline->hasExpired(); }, 2 * kPatience);
    return *out;
}

// Room for the whole title in bold beside the window manager's buttons; where the dialog asks
// for text, a field 240 points wide.
inline void expectFitsItsTitle(const ShownDialog& dialog, bool asksForText = false)
{
    ASSERT_TRUE(dialog.shown) << "no dialog came up";
    SCOPED_TRACE(dialog.title.toStdString());
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(dialog.size.width(), QFontMetrics(bold).horizontalAdvance(dialog.title) + 100);
    EXPECT_GE(dialog.size.width(), 260);
    EXPECT_EQ(dialog.field.has_value(), asksForText);
    if (asksForText && dialog.field) {
        EXPECT_EQ(dialog.field->width(), 240);
    }
}

} // namespace zorv::test
