#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/capture/LoupeView.h"
#include "core/capture/AreaSelection.h"
#include "core/geometry/Color.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace zorv {

// The full-screen surface of the area overlay. It shows the frozen frame dimmed, a crosshair
// through the pointer, a loupe with the colour and position under the pointer, and while
// dragging the selection undimmed with its size in pixels. In colour-pick mode a click (or
// Return) picks the pixel under the pointer instead. Main thread only.
//
// Only what changed is repainted: each change marks the old and new crosshair, loupe and chips
// and the part of the selection that grew or shrank.
class SelectionView : public QWidget {
    Q_OBJECT
public:
    // `capture.image` must show exactly the screen the view covers, `capture.scale` pixels per
    // point; the view takes the image's size in points.
    SelectionView(Capture capture, bool pickOnly);

    // Starts a new showing over another frozen frame, as a fresh view would, but keeping the
    // window and its back buffer (a press of the hot key then creates no window).
    void reset(Capture capture, bool pickOnly);
    // Lets go of the frozen frame once the showing is over, so its memory serves the next grab.
    void releaseCapture();
    // Makes what the first showing would otherwise make on the way: the window, its back buffer
    // at the view's size and the fonts and shapes of the read-outs, by painting once off screen.
    void prepareToShow();
    // Makes the back buffer at the view's size where the window has one of another size (or none
    // yet), its memory resident at once; the next paint then paints it whole.
    void readyBackBuffer();

    // A finished selection (the cut and its rectangle in view points), or both absent for a
    // cancel. Called at most once per view, and never together with `onPick`.
    std::function<void(std::optional<Capture>, std::optional<Rect>)> onFinish;
    // Colour-pick mode: the picked colour, absent when the pixel can't be read.
    std::function<void(std::optional<RGBA>)> onPick;

    // The finished selection's cut shares the frozen frame's memory rather than copying it, for
    // a flow that reads it once and lets it go. Off at each reset.
    void setSharesCut(bool shares) { sharesCut_ = shares; }

    bool pickOnly() const { return pickOnly_; }
    bool hasEnded() const { return ended_; }
    const Capture& capture() const { return capture_; }
    const AreaSelection& selectionState() const { return state_; }

    // The opaque colour of one pixel of the frozen frame; absent outside it.
    std::optional<RGBA> pixelColor(int x, int y) const;

    // What the read-outs show now, and where (view points).
    const QString& infoText() const { return infoText_; }
    const QString& sizeText() const { return sizeText_; }
    QRectF lensFrame() const { return lens_; }
    QRectF infoChipFrame() const { return infoChip_; }
    // Empty while there is no selection.
    QRectF sizeChipFrame() const { return sizeChip_; }
    PixelPoint loupeCenter() const { return loupe_.center; }

    // Ends the showing as a cancel (what Esc and a right-click do).
    void cancel();
    // Places the pointer without an event (the overlay does this once it is on screen).
    void setPointer(QPointF point);

    // Where the pointer-dependent drawing lies now: the region a change must repaint.
    QRegion decorationRegion() const;
    // Repaints of the last change; tests and the benchmark read it.
    const QRegion& lastDirtyRegion() const { return lastDirty_; }
    // Draws the parts of the overlay inside `region` (view points); what a paint event does.
    void paintRegion(QPainter& painter, const QRegion& region) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void refresh();
    void finish(std::optional<Capture> cut, std::optional<Rect> rect);
    void pick(Point at);
    void nudge(NudgeKey key, double step);
    QRect selectionPixels() const;
    void drawFrame(QPainter& painter, const QRect& area) const;
    struct Sprite {
        QSizeF size;
        qreal dpr = 0;
        QImage image;
    };
    const QImage& sprite(Sprite& cache, QSizeF size, double radius, bool edged, qreal dpr) const;

    Capture capture_;
    bool pickOnly_;
    AreaSelection state_;
    LoupeView loupe_;
    bool ended_ = false;
    bool sharesCut_ = false;

    std::optional<RGBA> color_;
    QString infoText_;
    QString sizeText_;
    QRectF lens_;
    QRectF infoChip_;
    QRectF sizeChip_;
    QRect paintedSelection_;
    // The back buffer's memory as last made resident.
    std::pair<void*, std::size_t> residentBuffer_ { nullptr, 0 };
    QRegion painted_;
    QRegion lastDirty_;
    mutable Sprite lensSprite_;
    mutable Sprite infoSprite_;
    mutable Sprite sizeSprite_;
};

} // namespace zorv
