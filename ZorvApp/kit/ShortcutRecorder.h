#pragma once

#include "core/shortcut/Shortcut.h"

#include <QPushButton>

#include <functional>
#include <optional>

class QKeyEvent;

namespace zorv {

// The button that shows a global shortcut and records a new one: a click arms it, the next
// combination with Super, Alt or Ctrl becomes the shortcut, Esc or leaving the button
// cancels. It stores nothing itself; the owner stores what onChange reports.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    const std::optional<Shortcut>& shortcut() const { return shortcut_; }
    void setShortcut(const std::optional<Shortcut>& shortcut);
    bool recording() const { return recording_; }
    void setRecording(bool recording);

    void beginRecording();
    // Shows "Add Shortcut" and reports none, whether or not one was set.
    void clearShortcut();
    void updateTitle();

    // Called with the new shortcut after a recording, with none after clearing.
    std::function<void(const std::optional<Shortcut>&)> onChange;
    // How a key that can't be a shortcut is refused; the system beep unless replaced.
    std::function<void()> beep;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void record(const QKeyEvent& event);

    std::optional<Shortcut> shortcut_;
    bool recording_ = false;
};

} // namespace zorv
