#pragma once

#include <QObject>

class QWidget;

namespace zorv {

// Ctrl+W and Esc close a window of ours that isn't a document (preferences, history, help).
// Esc counts only when no control took it (an open pop-up, a shortcut being recorded). In a field
// that holds text, the first Esc ends the typing there and the next one closes the window; an
// empty field stands in no one's way. Main thread only.
class CloseKeys : public QObject {
public:
    // Lives as long as `window`.
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CloseKeys(QWidget* window);

    QWidget* window_;
};

} // namespace zorv
