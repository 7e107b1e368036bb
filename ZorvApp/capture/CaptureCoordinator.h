#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/capture/ScrollingCaptureSession.h"
#include "ZorvApp/capture/SelectionOverlay.h"
#include "ZorvApp/capture/WindowPicker.h"
#include "core/capture/ScreenWindow.h"
#include "core/geometry/Geometry.h"
#include "core/util/Expected.h"
#include "platform/capture/DisplayCapture.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QScreen;

namespace zorv {

struct CaptureError;
class ScreenCaptureService;
class ScrollingCaptureSession;
class WindowList;

// Turns capture requests into captures and hands them on, one flow at a time: a request that
// comes while a flow runs is dropped without a word. Every entry point returns at once.
// Main thread only.
class CaptureCoordinator {
public:
    // What the flows use outside their subsystem. The composition root hands in `deliver` (the
    // after-capture steps), the alert's way to the permissions window and the recorder; tests
    // hand fakes.
    struct Backend {
        // Where every still capture goes.
        std::function<void(const Capture&)> deliver;
        std::function<void(const CaptureError&)> showFailureAlert;
        std::function<QScreen*()> screenUnderPointer;
        std::function<ScreenCaptureService&()> captureService;
        // The session's screens, in order (repeat area looks its screen up here).
        std::function<QList<QScreen*>()> screens;
        // Puts text alone on the clipboard.
        std::function<void(const QString&)> copyText;
        // The wheel and the Esc grab of each scrolling capture.
        std::function<ScrollingCaptureSession::Tools()> scrollingTools;
        // Records the chosen area (points from the screen's top-left corner); unset, nothing.
        std::function<void(QScreen*, Rect)> startAreaRecording;
        // The window the user picked for recording; unset, it is only logged.
        std::function<void(const ScreenWindow&)> startWindowRecording;
        // Gets the recorder ready while the user chooses what to record; unset, nothing.
        std::function<void()> prepareRecording;
        // The session's windows; without one the window flows fail with the reason.
        std::shared_ptr<WindowList> windowList;
        // Reads the text and codes of an image off the main thread and answers on it ("" for
        // nothing found, why not when the text couldn't be read); without one nothing is ever found.
        std::function<void(const QImage&, std::function<void(Expected<std::string, QString>)>)> recognizeImage;
        // Gets recognizeImage ready while the user chooses an area to read; unset, nothing.
        std::function<void()> prepareRecognition;
        // The capture sound, played when "playSound" is on.
        std::function<void()> playSound;
        // Whether a compositing manager blends see-through windows with the desktop, so the
        // window picker can lie over the live screen rather than a frozen frame; unset, none.
        std::function<bool()> compositing;

        // The session's screens, pointer, capture service, clipboard and scrolling tools, an
        // alert without a way to the permissions window, and no delivery, sound, windows,
        // recognition or recording.
        static Backend system();
    };

    explicit CaptureCoordinator(Backend backend = Backend::system());
    ~CaptureCoordinator();
    CaptureCoordinator(const CaptureCoordinator&) = delete;
    CaptureCoordinator& operator=(const CaptureCoordinator&) = delete;

    void captureArea();
    // The whole screen under the pointer, to `deliver`.
    void captureFullscreen();
    void repeatArea();
    void captureActiveWindow();
    void captureAnyWindow();
    void scrollingCapture();
    void recognizeText();
    void pickColor();
    // One pixel of the screen under the pointer for another window (the gradient editor's
    // eyedropper); nothing for a cancel or while another flow runs.
    void pickScreenColor(SelectionOverlay::PickCompletion completion);
    void recordArea();
    void recordWindow();

    // Readies what the first press of a hot key would otherwise make on the way, a moment after
    // start so the tray icon comes first: the grab's connection and shared memory (one grab,
    // thrown away) and the area overlay's window, fonts and back buffer (without its pages).
    void prepareAhead();

    bool isBusy() const { return busy_; }
    // Ends a scrolling capture under way without a result, so its worker stops (quitting).
    void abandonScrolling();

    // The last finished area selection: its screen (by name) and rectangle in that screen's
    // points, origin at its top-left. Kept in memory only.
    struct LastArea {
        QString screenName;
        Rect rect;
        bool operator==(const LastArea&) const = default;
    };
    const std::optional<LastArea>& lastArea() const { return lastArea_; }
    // The one area and colour-pick overlay, reused by every flow.
    SelectionOverlay& overlay() { return overlay_; }
    // The one window picker, reused by the window flows.
    WindowPicker& windowPicker() { return windowPicker_; }

    // The scrolling capture under way, if any.
    ScrollingCaptureSession* scrollingSession() const { return scrolling_.get(); }

private:
    // The parts of Backend::system().
    static QList<QScreen*> sessionScreens();
    static void copyPlainText(const QString& text);
    static void windowRecordingUnavailable(const ScreenWindow& window);
    // The window flows: the candidates, a failure, or nothing picked. `measure`: what the
    // picker shows of each window.
    void pickWindow(
        const QString& noWindows, WindowPickerModel::Measure measure, std::function<void(ScreenWindow)> chosen);
    // Grabs one window off the main thread with our own windows out of the way, then delivers
    // it or alerts.
    void grabWindow(std::function<Expected<std::optional<ScreenWindow>, CaptureFailure>(WindowList&)> find,
        const QString& noWindow);

    // Freezes the screen under the pointer, lets the user select on it, remembers the area and
    // passes the cut, its screen and the rectangle on; a cancel only clears `busy`.
    // `sharesCut`: the continuation reads the cut once and lets it go, so it may share the frozen
    // frame's memory instead of being a copy.
    void selectArea(std::function<void(Capture, QScreen*, Rect)> continuation, bool sharesCut = false);
    // Takes the display capture of `screen`; on failure clears `busy`, logs and alerts.
    void run(QScreen* screen, std::function<void(QScreen*, Capture)> continuation);

    Backend backend_;
    bool busy_ = false;
    std::optional<LastArea> lastArea_;
    SelectionOverlay overlay_;
    std::unique_ptr<ScrollingCaptureSession> scrolling_;
    WindowPicker windowPicker_;
    // Completions that arrive after the coordinator is gone find this expired.
    std::shared_ptr<CaptureCoordinator*> self_;
};

} // namespace zorv
