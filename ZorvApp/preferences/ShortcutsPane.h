#pragma once

#include "ZorvApp/kit/ShortcutRecorder.h"
#include "ZorvApp/preferences/PrefsPane.h"
#include "core/shortcut/HotkeyAction.h"

#include <QToolButton>

#include <functional>
#include <optional>
#include <vector>

namespace zorv {

// One action's shortcut: the recorder and, while it holds a shortcut, a clear button.
class ShortcutField : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutField(HotkeyAction action, QWidget* parent = nullptr);
    ShortcutRecorder* recorder() const { return recorder_; }
    QToolButton* clearButton() const { return clear_; }

private:
    ShortcutRecorder* recorder_;
    QToolButton* clear_;
};

// Every global shortcut in three groups, each recorded or cleared in place. A change is stored
// at once; the shell then registers the hot keys again.
class ShortcutsPane : public PrefsPane {
    Q_OBJECT
public:
    struct Group {
        QString title;
        std::vector<HotkeyAction> actions;
        QString footer;
    };
    static const std::vector<Group>& groups();

    explicit ShortcutsPane(QWidget* parent = nullptr);
    ShortcutField* field(HotkeyAction action) const;

    // Brings the desktop's keyboard settings forward, else explains where they are.
    void openKeyboardSettings();
    // The command that opens the keyboard settings here, given how to find a program; empty
    // when this desktop has none that can be opened.
    static QStringList keyboardSettingsCommand(
        const std::function<bool(const QString& program)>& installed, const QString& desktop);

private:
    std::vector<std::pair<HotkeyAction, ShortcutField*>> fields_;
};

} // namespace zorv
