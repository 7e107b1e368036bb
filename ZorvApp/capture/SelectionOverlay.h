#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/capture/FocusReturn.h"
#include "ZorvApp/capture/SelectionView.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QScreen;

namespace zorv {

// The full-screen chooser of an area or a pixel over a frozen frame of one screen. One
// overlay lives as long as the capture coordinator and is reused; each showing makes its own
// view. The window bypasses the window manager, stays above everything and takes the keyboard
// and pointer by grabs, so it needs no compositor and leaves the focus where it was.
// Main thread only.
class SelectionOverlay : public QObject {
    Q_OBJECT
public:
    // The cut (pixels of the frozen frame, same scale, no history id) and the selection in
    // screen points with the origin at the screen's top-left; both absent for a cancel or a
    // selection under 3 × 3 points.
    using AreaCompletion = std::function<void(std::optional<Capture>, std::optional<Rect>)>;
    // Absent for a cancel or a pixel that can't be read.
    using PickCompletion = std::function<void(std::optional<RGBA>)>;

    SelectionOverlay() = default;
    ~SelectionOverlay() override;

    void present(const Capture& capture, QScreen* screen, AreaCompletion completion);
    void pickColor(const Capture& capture, QScreen* screen, PickCompletion completion);

    bool isShown() const { return !window_.isNull(); }
    // The view of the showing on screen, if any.
    SelectionView* view() const { return window_; }

private:
    void show(SelectionView* view, QScreen* screen);
    void close();
    void grabInput(int attemptsLeft);

    QPointer<SelectionView> window_;
    std::optional<FocusReturn> focus_;
};

} // namespace zorv
