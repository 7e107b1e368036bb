#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/presentation/Presentation.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace zorv {

// The rendered Present-mode picture in the middle of the editor, fitted into the view with a
// margin (never enlarged) and centred on the transparency checkerboard. Renders run on a worker
// pool: the picture on screen stays until the new one is ready, and while one render runs only
// the newest request waits, so slider drags and resizing never wait for the renderer. While
// changes keep coming (a slider dragged, an address typed) and a full render takes longer than
// `fastAfterMs`, each change is drawn from a capture of half the size, and the full picture
// follows once the changes have paused. Main thread.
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
    // A render runs or the full picture after a pause is still owed.
    bool isRendering() const { return running_ || settle_.isActive(); }

    // Full renders slower than this are replaced by fast ones while changes keep coming.
    int fastAfterMs = 40;
    // Changes closer together than this are one movement; the full picture follows this long
    // after the last.
    static constexpr int kPauseMs = 150;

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
        bool fast = false;
    };
    struct Link;

    void submit(Request request);
    void start(Request request);
    void finished(QImage image, bool fast, qint64 elapsedMs);
    // The half-size copy of the capture, made once per capture.
    const Capture& fastCopy(const Capture& capture);

    QThreadPool& pool_;
    std::shared_ptr<Link> link_;
    QImage image_;
    bool running_ = false;
    std::optional<Request> waiting_;
    // The newest look and when it came, for the full picture after a pause.
    std::optional<Request> latest_;
    QElapsedTimer sinceChange_;
    QTimer settle_;
    qint64 lastFullMs_ = 0;
    qint64 fastSource_ = 0; // cache key of the capture the fast copy was made from
    Capture fastCopy_;
};

} // namespace zorv
