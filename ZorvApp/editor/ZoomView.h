#pragma once

#include <QScrollArea>
#include <QSizeF>

#include <functional>
#include <variant>

namespace zorv {

class CanvasView;

// The scrolling host of an editor's canvas: shows it at a zoom factor, centred on a checkerboard
// with a margin around it. It decides only the canvas's frame; the canvas draws at any size.
// Main thread only.
class ZoomView : public QScrollArea {
    Q_OBJECT
public:
    struct Fit {
        bool operator==(const Fit&) const = default;
    };
    struct Factor {
        double value = 1;
        bool operator==(const Factor&) const = default;
    };
    using Mode = std::variant<Fit, Factor>;

    // Starts in fit mode. The canvas becomes a child of the zoom view's document.
    ZoomView(CanvasView* canvas, QSizeF viewportPoints, QWidget* parent = nullptr);

    CanvasView* canvas() const { return canvas_; }
    const Mode& mode() const { return mode_; }
    // Keeps the same relative point of the document in the middle of the visible area.
    void setMode(const Mode& mode);
    // The factor in use: the mode's, or the fit factor for the current window.
    double scale() const;
    void zoomIn();
    void zoomOut();
    // A pinch's change since its previous event (0.1 is 10 % larger).
    void magnify(double magnification);

    QSizeF viewportPoints() const { return viewportPoints_; }
    // The canvas's size at 100 %; lays out again when it changes.
    void setViewportPoints(QSizeF points);
    // Sizes the document and places the canvas.
    void relayout();

    // Fires after every change of the scale, so the window can show the zoom.
    std::function<void()> onZoomChange;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CanvasView* canvas_;
    QWidget* document_;
    Mode mode_ = Fit {};
    QSizeF viewportPoints_;
};

} // namespace zorv
