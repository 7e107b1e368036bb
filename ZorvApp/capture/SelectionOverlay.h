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

class QRect;
class QScreen;

namespace zorv {

// The full-screen chooser of an area or a pixel over a frozen frame of one screen. One
// overlay lives as long as the capture coordinator and is reused, and so is its one view: its
// window and frame buffer are made once (at start with `prepare`) and shown for every press. The window bypasses the
// window manager, stays above everything and takes the keyboard and pointer by grabs, so it needs no compositor and
// leaves the focus where it was. Main thread only.
class SelectionOverlay : public QObject {
    Q_OBJECT
public:
    // The cut (pixels of the frozen frame, same scale, no history id) and the selection in
    // screen points with the origin at the screen's top-left; both absent for a cancel or a
    // selection under 3 × 3 points.
    using AreaCompletion = std::function<void(std::optional<Capture>, std::optional<Rect>)>;
    // Absent for a cancel or a pixel that can't be read.
    using PickCompletion = std::function<void(std::optional<RGBA>)>;

    SelectionOverlay();
    ~SelectionOverlay() override;

    // `sharesCut`: the finished selection's cut shares the frame's memory (see SelectionView).
    void present(const Capture& capture, QScreen* screen, AreaCompletion completion, bool sharesCut = false);
    void pickColor(const Capture& capture, QScreen* screen, PickCompletion completion);

    // Makes the window for the screen and paints it once off screen ahead of the first showing, so
    // its fonts, shapes and back buffer are ready and stay so; then has the X server draw it once
    // where no screen shows it, so that the server has read the buffer's memory too.
    void prepare(QScreen* screen);
    // Makes the back buffer where it is missing or of another size while nothing is shown, so that
    // a press spends that time while its frame is grabbed rather than after.
    void readyAhead();

    bool isShown() const { return shown_ && view_; }
    // The view of the showing on screen, if any.
    SelectionView* view() const { return isShown() ? view_.data() : nullptr; }

private:
    SelectionView* viewFor(const Capture& capture, bool pickOnly);
    void endShowing();
    void show(SelectionView* view, QScreen* screen);
    static void showOutOfSight(SelectionView* view, const QRect& desktop);
    void close();

    QPointer<SelectionView> view_;
    bool shown_ = false;
    std::optional<FocusReturn> focus_;
};

} // namespace zorv
