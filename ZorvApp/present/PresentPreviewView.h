#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/presentation/Presentation.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace zorv {

// The rendered Present-mode picture in the middle of the editor, fitted into the view with a
// margin (never enlarged) and centred on the transparency checkerboard. Renders run on a worker
// pool: the picture on screen stays until the new one is ready, and while one render runs only
// the newest request waits, so slider drags and resizing never wait for the renderer.
// Main thread.
class PresentPreviewView : public QWidget {
    Q_OBJECT

public:
    explicit PresentPreviewView(QThreadPool& pool, QWidget* parent = nullptr);
    ~PresentPreviewView() override;

    // The picture shown; its device pixel ratio gives its size in points.
    const QImage& image() const { return image_; }
    void setImage(const QImage& image);

    // Renders the look onto the capture off the main thread and shows the result; a look that
    // can't be rendered shows the plain capture.
    void present(Capture capture, Presentation presentation);
    bool isRendering() const { return running_; }

    // Told whenever the fitted scale may have changed.
    std::function<void()> onZoomChange;
    // The free border in points around the picture.
    double margin = 32;

    // The scale at which a picture of `size` points is shown.
    double fitScale(const QSizeF& size) const;
    // Where the picture is drawn, in the view's points.
    QRect pictureRect() const;

    // A copy whose longer side is at most `maxPixels`, with the scale shrunk alike so its size in
    // points stays; it is never stored, so it has no history id. Unchanged when already small
    // enough or when no copy can be made.
    static Capture downscaled(const Capture& capture, int maxPixels);

signals:
    // A render finished and its picture is shown.
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Request {
        Capture capture;
        Presentation presentation;
    };
    struct Link;

    void start(Request request);
    void finished(QImage image);

    QThreadPool& pool_;
    std::shared_ptr<Link> link_;
    QImage image_;
    bool running_ = false;
    std::optional<Request> waiting_;
};

} // namespace zorv
