#pragma once

#include "core/util/Expected.h"
#include "platform/engines/EngineError.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace zorv {

// A round live picture of the camera in the bottom-left corner of a recorded area, meant to
// appear in the recording; the user may drag it anywhere. Made by the camera module (Qt
// Multimedia). Main thread only.
class CameraBubble {
public:
    // The ring of glass around the picture.
    static constexpr int kRing = 6;
    static inline const QString kNoCameraMessage = QStringLiteral("No camera found");

    virtual ~CameraBubble() = default;
    // Closes the panel and stops the camera; safe to repeat.
    virtual void hide() = 0;
    virtual QWidget* panel() const = 0;
    virtual bool isRunning() const = 0;

    // The largest diameter for a "recordingWebcamSize" choice: 0 small, 1 medium, 2 large.
    static double diameterFor(int sizeChoice);
    // The bubble's frame for an area (global points): the smaller of 40 % of the area's shorter
    // side and `diameter`, a margin of 5 % of the shorter side (at most 24) in from its
    // bottom-left corner.
    static QRect bubbleFrame(const QRect& area, double diameter);
    // For the recording's start: a bubble sized by the settings, or nothing after telling the
    // user (a toast) that no camera was found, or why the camera module couldn't be loaded. While
    // the module loads the bubble is a stand-in that shows once it is in (or tells the user then).
    static std::unique_ptr<CameraBubble> showForRecording(const QRect& area);
};

// What the camera module makes.
class CameraEngine {
public:
    static constexpr const char* moduleFile = "zorvik-camera.so";
    static constexpr const char* interfaceName = "zorv::CameraEngine";
    // What the bubble takes from the program.
    class Host {
    public:
        virtual ~Host() = default;
        // Wraps `content` in the program's glass, a circle of `radius`.
        virtual QWidget* glassRing(QWidget* content, double radius) = 0;
        // Recordings keep the bubble's window while leaving the program's other windows out.
        virtual void markBubbleWindow(std::uint32_t window) = 0;
        // A line of the program's log: the engine has no log of its own.
        virtual void log(std::string_view text) = 0;
    };

    virtual ~CameraEngine() = default;
    // Shows a bubble at `frame` (global points) and starts the camera; nothing, showing nothing,
    // without a camera.
    virtual std::unique_ptr<CameraBubble> show(const QRect& frame) = 0;
};

// The camera module's engine, opened on first use; why not when it can't be loaded. Waits for the
// load: not on the main thread while the module may still be loading.
Expected<CameraEngine*, EngineError> cameraEngine();

} // namespace zorv
