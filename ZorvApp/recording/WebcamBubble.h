#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace zorv {

// A round live picture of the camera in the bottom-left corner of a recorded area, meant to
// appear in the recording; the user may drag it anywhere. Main thread only.
class WebcamBubble : public QObject {
    Q_OBJECT
public:
    // The ring of glass around the picture.
    static constexpr int kRing = 6;
    static inline const QString kNoCameraMessage = QStringLiteral("No camera found");

    WebcamBubble();
    ~WebcamBubble() override;

    // Whether the camera may be used. Here the device files' permissions decide, and opening the
    // device tells, so this always agrees; there is nothing to ask the user.
    static bool ensureAccess();
    // The largest diameter for a "recordingWebcamSize" choice: 0 small, 1 medium, 2 large.
    static double diameterFor(int sizeChoice);
    // The bubble's frame for an area (global points): the smaller of 40 % of the area's shorter
    // side and `diameter`, a margin of 5 % of the shorter side (at most 24) in from its
    // bottom-left corner.
    static QRect bubbleFrame(const QRect& area, double diameter);

    // Shows the bubble and starts the camera; false, showing nothing, without a camera.
    bool show(const QRect& area, double diameter);
    // For the recording's start: a shown bubble sized by the settings, or nothing after telling
    // the user (a toast) that no camera was found.
    static std::unique_ptr<WebcamBubble> showForRecording(const QRect& area);
    // Closes the panel and stops the camera; safe to repeat.
    void hide();

    QWidget* panel() const { return panel_; }
    bool isRunning() const;

private:
    QPointer<QWidget> panel_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> sink_;
};

} // namespace zorv
