#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/capture/FocusReturn.h"
#include "core/capture/ScreenWindow.h"
#include "core/capture/WindowPickerModel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace zorv {

// The full-screen surface of the window picker: the window under the pointer highlighted and
// everything else dimmed, with a label naming the window's application and size. A live view is
// a see-through layer over the desktop as it goes on (a compositing manager blends it); without
// one a see-through window would show black, so the view shows a frozen frame of the screen.
// A left click chooses; Escape, or a left click on the desktop, cancels; other buttons do
// nothing. Main thread only.
class PickerView : public QWidget {
    Q_OBJECT
public:
    // A live view's window is see-through from the start: that can't change once it exists.
    explicit PickerView(bool live);

    bool isLive() const { return live_; }
    // A new showing: the frozen frame (at its scale; nothing for a live view) and the windows on
    // it, front-most first, in view points.
    void reset(const std::optional<Capture>& frozen, std::vector<WindowPickerModel::Item> items);

    // The chosen window's id, or nothing for a cancel. Called at most once per showing.
    std::function<void(std::optional<std::uint32_t>)> onFinish;

    const WindowPickerModel& model() const { return model_; }
    // Follows the pointer (view points); repaints only when the highlighted window changes.
    void updateHover(QPointF point);
    // The hovered window's label and where its pill lies; empty with nothing hovered.
    QString labelText() const;
    QRectF labelPill() const;
    // Ends the showing as a cancel.
    void cancel();
    // How many times the highlight changed since the showing began; tests read it.
    int hoverChanges() const { return hoverChanges_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(std::optional<std::uint32_t> id);
    QFont labelFont() const;
    QRectF hoverArea() const;

    const bool live_;
    QImage frozen_;
    WindowPickerModel model_;
    bool ended_ = true;
    int hoverChanges_ = 0;
};

// Lets the user point at one window of a screen. One picker lives as long as the capture
// coordinator and reuses its one view. Like the area overlay, its window bypasses the window
// manager and takes the keyboard and pointer by grabs, so the focus stays where it was.
// Main thread only.
class WindowPicker : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<ScreenWindow>)>;

    WindowPicker() = default;
    ~WindowPicker() override;

    // Covers `screen` with `frozen` (what it showed a moment ago), or with a see-through layer
    // when there is no frame (only where a compositing manager runs), and offers `windows`
    // (front-most first; those wholly on other screens are left out), each shown by what
    // `measure` says. `completion` gets the chosen window, or nothing for a cancel, after the
    // picker has closed.
    void present(const std::optional<Capture>& frozen, std::vector<ScreenWindow> windows, QScreen* screen,
        WindowPickerModel::Measure measure, Completion completion);

    bool isShown() const { return shown_ && view_; }
    PickerView* view() const { return isShown() ? view_.data() : nullptr; }

private:
    void close();

    QPointer<PickerView> view_;
    bool shown_ = false;
    std::optional<FocusReturn> focus_;
};

} // namespace zorv
