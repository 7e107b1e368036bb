#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/history/HistoryServices.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace zorv {

class PinWindowController;

// The pin's picture: drags the pin, resizes it with the wheel or a pinch, changes its opacity
// with Alt and the wheel, closes on a double-click or Escape, copies on Ctrl+C.
class PinView : public QWidget {
    Q_OBJECT
public:
    explicit PinView(PinWindowController* controller);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Gone once the pin is closed: every handler then does nothing.
    QPointer<PinWindowController> controller_;
    // Where a drag that the window manager didn't take over started, in global coordinates.
    std::optional<QPoint> dragStart_;
    QPoint frameAtDragStart_;
};

// A capture floating above other windows. Open pins live in `pins()`, which keeps them alive;
// nothing about them is stored. Main thread only.
class PinWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinWidth = 60;
    static constexpr double kMaxWidth = 6000;
    static constexpr double kMinOpacity = 0.15;

    // `services`: copying and the editor.
    PinWindowController(const Capture& capture, HistoryServices services);
    ~PinWindowController() override;

    // Shows a new pin under the pointer, above other windows, and gives it the keyboard.
    static PinWindowController* pin(const Capture& capture, const HistoryServices& services);
    static void closeAll();
    // Lets every pin receive the pointer again.
    static void makeAllClickable();
    static bool anyClickThrough();
    static const std::vector<PinWindowController*>& pins();

    // Where a pin first goes: fitted within 60 % of the visible frame, never enlarged, each side
    // at least 40 points, centred on the pointer and kept inside the frame.
    static QRect initialFrame(QSize pixels, double scale, const QRect& visibleFrame, const QPoint& pointer);

    void close();
    // The context menu, built afresh; the caller owns it.
    std::unique_ptr<QMenu> makeMenu();

    // Width times `factor` within 60 … 6000 points, height from the aspect, top-left in place.
    void resizeBy(double factor);
    void resizeToWidth(double width);
    // Opacity plus `delta`, within 0.15 … 1.
    void changeOpacity(double delta);
    void setClickThrough(bool on);
    bool isClickThrough() const { return clickThrough_; }

    void copyClicked();
    void annotateClicked();
    void opacityClicked(int percent);
    void actualSizeClicked();
    void clickThroughClicked();
    void closeClicked();
    void closeAllClicked();

    const Capture& capture() const { return capture_; }
    QWidget* panel() const { return panel_; }
    double aspect() const { return aspect_; }

private:
    Capture capture_;
    HistoryServices services_;
    QPointer<PinView> panel_;
    double aspect_ = 1;
    bool clickThrough_ = false;
};

} // namespace zorv
