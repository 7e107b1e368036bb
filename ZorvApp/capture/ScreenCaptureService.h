#pragma once

#include "ZorvApp/base/ByteBudget.h"
#include "ZorvApp/base/Capture.h"
#include "core/util/Expected.h"
#include "platform/capture/DisplayCapture.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QScreen;
class QTimer;
class QWidget;

namespace zorv {

// Why a display capture failed. `noDisplay`: the screen matches no display of the session (it
// was just unplugged); `failed`: the server refused, with its reason.
struct CaptureError {
    enum class Kind { noDisplay, failed };
    Kind kind = Kind::failed;
    std::string reason;

    bool operator==(const CaptureError&) const = default;
    // What the log and the failure alert show: "noDisplay", or the reason.
    QString text() const;
};

// Still pictures of whole screens, at their full pixel size, without the pointer and without
// the application's own transient windows (toasts, quick access) or, with "hideDesktopIcons",
// the desktop's icons. Where the backend composes windows they are simply left out; elsewhere
// the transient windows are hidden for the moment of the grab and shown again after it. The grab runs on a worker
// thread; the completion runs on the main thread. Main thread only.
class ScreenCaptureService {
public:
    using Completion = std::function<void(Expected<Capture, CaptureError>)>;

    // Over the session's display capture; created on first use.
    static ScreenCaptureService& shared();

    explicit ScreenCaptureService(std::unique_ptr<DisplayCapture> backend);
    ~ScreenCaptureService();
    ScreenCaptureService(const ScreenCaptureService&) = delete;
    ScreenCaptureService& operator=(const ScreenCaptureService&) = delete;

    // A `Capture` of the whole of `screen` with the screen's device pixel ratio as its scale and
    // no history id, or the error. `done` is called later, never before this returns.
    void captureDisplay(QScreen* screen, Completion done);

    // Pixels of `area` of the desktop as they are now, taken on the calling thread, one grab at a
    // time with the service's own, without any window of ours. For work that grabs again and
    // again on a worker (scrolling capture); hides no window. The function may be called from any thread.
    using AreaGrab = std::function<Expected<RgbaImage, CaptureFailure>(const PixelRect& area)>;
    AreaGrab areaGrabber() const;

    DisplayCapture& backend() { return *backend_; }

    // The longest wait for hidden windows to leave the screen before the grab: the grab goes as
    // soon as what they covered has been drawn again by the programs underneath (it differs from
    // the windows and holds still), and after this long at the latest.
    int settleMilliseconds = 120;

    // How long the memory kept for the next grab (the last picture's, and what the backend lets
    // go of) outlives the last capture: a tray application that idles for hours would otherwise
    // sit on a few screens of pixels for nothing.
    static constexpr int kKeepMemoryMs = 10000;
    int keepMemoryMilliseconds = kKeepMemoryMs;
    // Lets go of that memory now (the backend's on a capture worker, after any grab under way);
    // the next capture makes it again.
    void releaseMemory();

    // What earlier captures still hold on their way to disk: while it is full, a grab waits on its
    // worker for room, so that a machine too busy to keep up holds a bounded number of screens.
    void setBacklog(std::shared_ptr<const ByteBudget> backlog) { backlog_ = std::move(backlog); }

    // The display showing a screen: the one of the same name, else the one at the same place
    // and size in pixels.
    static std::optional<DisplayInfo> displayFor(
        const QString& screenName, const QRect& pixelGeometry, const std::vector<DisplayInfo>& displays);
    // The screen's place and size in the desktop's pixels.
    static QRect pixelGeometry(const QScreen* screen);

    // Wraps captured pixels as an opaque image without copying them.
    static QImage toImage(RgbaImage pixels);

    // Waits, on the calling worker thread, until the areas differ from `before` and show the same
    // picture two looks in a row, or `limitMs` have passed.
    static void waitUntilRedrawn(DisplayCapture& backend, const std::vector<PixelRect>& areas,
        const std::vector<std::optional<RgbaImage>>& before, int limitMs);

private:
    // The memory of the last picture once nobody holds it any more, for the next grab to write
    // over: fresh memory of a screen's size costs more in page faults than the grab itself.
    struct Spare {
        std::mutex lock;
        RgbaImage image;
        // Off once the memory has been let go: pictures freed later go with it.
        bool keeps = false;
    };
    // `toImage`, handing the memory to `spare` when the last copy of the image goes.
    static QImage toImage(RgbaImage pixels, const std::shared_ptr<Spare>& spare);
    static std::vector<std::optional<RgbaImage>> grabAreas(
        DisplayCapture& backend, const std::vector<PixelRect>& areas);
    void grab(const QString& screenName, QRect geometry, double scale, WindowFilter filter,
        std::vector<QPointer<QWidget>> hidden, std::vector<PixelRect> covered,
        std::vector<std::optional<RgbaImage>> before, Completion done);

    std::shared_ptr<DisplayCapture> backend_;
    // A backend serves one thread at a time.
    std::shared_ptr<std::mutex> grabLock_;
    std::shared_ptr<Spare> spare_;
    std::shared_ptr<const ByteBudget> backlog_;
    // Completions are tied to this object, so none runs after the service is gone.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QTimer> release_;
};

} // namespace zorv
