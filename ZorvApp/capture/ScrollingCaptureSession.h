#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/ScrollHUD.h"
#include "core/capture/ScrollCaptureLoop.h"
#include "core/geometry/Geometry.h"
#include "core/shortcut/KeyTable.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/input/ScrollInput.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace zorv {

// One scrolling capture of a region of a screen: scrolls it with the wheel (or lets the user
// scroll it), grabs, lines the frames up and stacks them into one tall picture. The grabbing,
// scrolling, waiting and stitching run on a capture worker; the heads-up panel, the Esc grab and
// the result live on the main thread. Main thread only.
class ScrollingCaptureSession : public QObject {
    Q_OBJECT
public:
    using Compose = std::function<Expected<RgbaImage, StitchFailure>(const ScrollCaptureLoop&)>;

    // What a session works with besides the screen grabs.
    struct Tools {
        // The wheel; a null backend (or none) means the user scrolls by hand.
        std::unique_ptr<ScrollInput> input;
        // Lets Esc end the capture while the page keeps the keyboard.
        std::unique_ptr<GlobalHotKeys> escapeKey;
        // Stacks the frames; the loop's own composition when unset.
        Compose compose;

        // The session's wheel and key grabs.
        static Tools system();
    };

    static constexpr int kStartDelayMs = 200;
    static constexpr std::int64_t kEscapeKeyCode = keytable::escapeKeyCode;
    static constexpr std::uint32_t kEscapeID = 1;

    static QString automaticMessage();
    static QString manualMessage();
    static QString stoppedEarlyMessage();
    static QString failedMessage();
    static QString keptFirstFrameMessage();
    // Why a capture that wasn't finished by the user or the page stopped where it did, with the
    // height that stopped it in pixels; empty for the ends that need no word.
    static QString stoppedMessage(ScrollEnd end, std::int64_t height);

    // `rect` in the screen's points, origin at its top-left; made whole-point.
    ScrollingCaptureSession(QScreen* screen, Rect rect, ScreenCaptureService::AreaGrab grab, Tools tools);
    ~ScrollingCaptureSession() override;

    // Starts the capture once; `done` runs later on the main thread with the tall capture, or
    // with nothing after a failure (reported here, with a log line and an error toast).
    void run(std::function<void(std::optional<Capture>)> done);
    // Done and Esc: the capture ends at its next check and keeps what it has. Main thread.
    void requestFinish();

    bool isAutomatic() const { return automatic_; }
    ScrollHUD& hud() { return hud_; }
    // The region in the desktop's pixels, when it lies on its screen.
    std::optional<PixelRect> region() const { return region_; }

private:
    struct Shared;
    struct Outcome;
    struct Job;

    static Outcome work(Job& job, Shared& shared);
    void finished(Outcome outcome);
    void hideOwnWindows(const QRect& globalPoints);
    void restoreOwnWindows();
    void releaseEscape();

    QPointer<QScreen> screen_;
    Rect rect_;
    double scale_ = 1;
    std::optional<PixelRect> region_;
    ScreenCaptureService::AreaGrab grab_;
    Tools tools_;
    bool automatic_ = false;
    bool started_ = false;
    ScrollHUD hud_;
    std::vector<QPointer<QWidget>> hidden_;
    std::shared_ptr<Shared> shared_;
    std::function<void(std::optional<Capture>)> done_;
};

} // namespace zorv
