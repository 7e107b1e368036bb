#pragma once

#include "platform/engines/CameraEngine.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace zorv {

// The camera module's bubble: the camera's picture through Qt Multimedia, in a panel of its own.
class QtCameraBubble final : public QObject, public CameraBubble {
    Q_OBJECT
public:
    explicit QtCameraBubble(CameraEngine::Host& host);
    ~QtCameraBubble() override;

    // Shows the bubble at `frame` and starts the camera; false, showing nothing, without a camera.
    bool show(const QRect& frame);
    void hide() override;
    QWidget* panel() const override { return panel_; }
    bool isRunning() const override;

private:
    CameraEngine::Host& host_;
    QPointer<QWidget> panel_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> sink_;
};

} // namespace zorv
