/*
 * Records a global shortcut from key presses. A click arms the button, and while it is armed,
 * event claims ShortcutOverride so window shortcuts don't fire. keyPressEvent then hands each
 * press to record. record turns Qt's key and modifiers into a keysym and a modifier mask, looks
 * the keysym up in the key table, and on success stores and reports the result. Escape or losing
 * focus disarms the button, and updateTitle shows the prompt, the current shortcut or the
 * empty-state text.
 */
#include "ZorvApp/kit/ShortcutRecorder.h"

#include "core/shortcut/KeyTable.h"

#include <QApplication>
#include <QKeyEvent>

namespace zorv {

namespace {

// These keys only modify or lock, so record skips them while the user is still building a
// combination.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The X keysym of a key event: the one X delivered, or, where there is none (synthesised
// events), the one the Qt key stands for.
std::uint32_t keysymOf(const QKeyEvent& event)
{
    // A non-zero native key is used as it is; Qt reports 0 when the platform gives none.
    if (event.nativeVirtualKey() != 0)
        return event.nativeVirtualKey();
    const int key = event.key();
    // Keypad keys get their own values so they stay apart from the main row. For example, keypad 5
    // gives 0xFFB0 + 5 = 0xFFB5.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 0xFFB0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk:
            return 0xFFAA;
        case Qt::Key_Plus:
            return 0xFFAB;
        case Qt::Key_Minus:
            return 0xFFAD;
        case Qt::Key_Period:
            return 0xFFAE;
        case Qt::Key_Slash:
            return 0xFFAF;
        case Qt::Key_Equal:
            return 0xFFBD;
        case Qt::Key_Enter:
            return 0xFF8D;
        default:
            break;
        }
    }
    // Letters map to lowercase whether or not Shift is held. For example, Qt::Key_C gives 2 + 'a'
    // = 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint32_t>(key - Qt::Key_A + 'a');
    // Other printable ASCII keys pass through unchanged.
    if (key >= 0x20 && key <= 0x7E)
        return static_cast<std::uint32_t>(key); // Latin-1 keysyms are their characters
    // Function keys are consecutive, so F3 gives 0xFFBE + 2 = 0xFFC0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return 0xFFBE + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape:
        return 0xFF1B;
    case Qt::Key_Tab:
        return 0xFF09;
    case Qt::Key_Backtab:
        return 0xFE20;
    case Qt::Key_Backspace:
        return 0xFF08;
    case Qt::Key_Return:
        return 0xFF0D;
    case Qt::Key_Enter:
        return 0xFF8D;
    case Qt::Key_Delete:
        return 0xFFFF;
    case Qt::Key_Home:
        return 0xFF50;
    case Qt::Key_End:
        return 0xFF57;
    case Qt::Key_Left:
        return 0xFF51;
    case Qt::Key_Up:
        return 0xFF52;
    case Qt::Key_Right:
        return 0xFF53;
    case Qt::Key_Down:
        return 0xFF54;
    case Qt::Key_PageUp:
        return 0xFF55;
    case Qt::Key_PageDown:
        return 0xFF56;
    case Qt::Key_Help:
        return 0xFF6A;
    default:
        return 0;
    }
}

// Super stands for command, Alt for option.
std::int64_t modifierMask(Qt::KeyboardModifiers modifiers)
{
    // Each held modifier sets its Shortcut flag, so Super+Shift gives command | shift. Other
    // modifiers, such as the keypad flag, add nothing.
    std::int64_t mask = 0;
    if (modifiers & Qt::MetaModifier)
        mask |= Shortcut::command;
    if (modifiers & Qt::ShiftModifier)
        mask |= Shortcut::shift;
    if (modifiers & Qt::AltModifier)
        mask |= Shortcut::option;
    if (modifiers & Qt::ControlModifier)
        mask |= Shortcut::control;
    return mask;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent)
    : QPushButton(parent)
    , beep([] { QApplication::beep(); })
{
    // A fixed width means the title changing between prompt and shortcut doesn't resize the
    // button.
    setFixedWidth(160);
    // Strong focus means a click gives the button focus, which it needs in order to receive key
    // presses.
    setFocusPolicy(Qt::StrongFocus);
    // Not auto-default, so Return pressed in a dialog doesn't press this button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { beginRecording(); });
    updateTitle();
}

void ShortcutRecorder::setShortcut(const std::optional<Shortcut>& shortcut)
{
    // This only shows the shortcut; unlike clearShortcut, it doesn't call onChange.
    shortcut_ = shortcut;
    updateTitle();
}

void ShortcutRecorder::setRecording(bool recording)
{
    recording_ = recording;
    updateTitle();
}

void ShortcutRecorder::beginRecording()
{
    setRecording(true);
    // Taking focus lets key presses arrive here; losing it later ends the recording.
    setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorder::clearShortcut()
{
    setShortcut(std::nullopt);
    if (onChange)
        onChange(std::nullopt);
}

void ShortcutRecorder::updateTitle()
{
    if (recording_)
        setText(QStringLiteral("Type shortcut\u2026"));
    else if (shortcut_)
        setText(QString::fromStdString(shortcut_->displayString()));
    else
        setText(QStringLiteral("Add Shortcut"));
}

bool ShortcutRecorder::event(QEvent* event)
{
    // While armed, a combination the window would take as a shortcut (Ctrl+W …) is ours.
    if (event->type() == QEvent::ShortcutOverride && recording_) {
        // Accepting the override makes Qt deliver the combination as an ordinary key press instead
        // of triggering an action.
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!recording_) {
        // When disarmed, the button keeps its usual key handling, such as Space to click.
        QPushButton::keyPressEvent(event);
        return;
    }
    record(*event);
    event->accept();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    // Any loss of focus disarms the button, including a click elsewhere; the shortcut shown stays
    // as it was.
    setRecording(false);
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorder::record(const QKeyEvent& event)
{
    // Escape always cancels, so it can never become a shortcut itself, even with modifiers held.
    if (event.key() == Qt::Key_Escape) {
        setRecording(false);
        return;
    }
    // Pressing a modifier on its way to a combination is no answer yet.
    if (isModifierKey(event.key()))
        return;
    const std::int64_t mask = modifierMask(event.modifiers());
    const keytable::Key* key = keytable::byKeysym(keysymOf(event));
    // Shift alone is not enough, and a key with no place in the key table can't be grabbed.
    if (!(mask & (Shortcut::command | Shortcut::option | Shortcut::control)) || !key) {
        if (beep)
            beep();
        return;
    }
    // The key table supplies the key code and label, and the mask keeps every modifier that was
    // held, Shift included.
    shortcut_ = Shortcut { key->keyCode, mask, std::string(key->label) };
    // Disarmed before reporting, so onChange sees the button already showing the new shortcut.
    setRecording(false);
    if (onChange)
        onChange(shortcut_);
}

} // namespace zorv
