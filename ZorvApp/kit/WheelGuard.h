#pragma once

#include <QObject>

namespace zorv {

// Keeps the mouse wheel from changing a pop-up, slider or number field the user is only
// scrolling past: such a control takes the wheel once it has the focus; until then the wheel
// scrolls the panel it sits in. One filter for the whole application, installed once from the
// main thread after the application exists.
class WheelGuard : public QObject {
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace zorv
