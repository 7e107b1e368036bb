#include "ZorvApp/kit/CloseKeys.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QWidget>

namespace zorv {
namespace {

// A field the user is typing into, with something in it that Esc might be meant for.
bool holdsTyping(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly() && !line->text().isEmpty();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly() && !spin->text().isEmpty();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly() && !text->document()->isEmpty();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly() && !plain->document()->isEmpty();
    return false;
}

} // namespace

CloseKeys::CloseKeys(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

void CloseKeys::install(QWidget* window)
{
    auto* keys = new CloseKeys(window);
    window->installEventFilter(keys);
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    connect(closeKey, &QShortcut::activated, window, &QWidget::close);
}

bool CloseKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses reach the window only when the focused control left them alone.
    if (watched != window_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    if (QWidget* focused = window_->focusWidget(); holdsTyping(focused)) {
        // Leaving the field keeps what was typed, as a click elsewhere would.
        focused->clearFocus();
        return true;
    }
    window_->close();
    return true;
}

} // namespace zorv
