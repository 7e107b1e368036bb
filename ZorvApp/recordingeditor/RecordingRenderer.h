#pragma once

#include "core/background/BackgroundTexture.h"
#include "core/background/ShaderBackground.h"
#include "core/presentation/Presentation.h"
#include "core/recording/RecordingScene.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace zorv {

// Draws the output frames of one edited recording: the background, the card with its rounded
// corners and bar, the video cropped and scaled by the zoom camera, the pointer with its shadow,
// click rings and idle fade, and motion blur averaged from sub-frames. Everything that doesn't
// change per frame (sprites, ring, mask, still background, texture) is prepared at
// construction; afterwards the renderer is only read, so several threads may draw frames with
// it at once.
class RecordingRenderer {
public:
    // `cursorImages` holds one image per shape of the track, in order. `maxOutput` caps the
    // canvas (previews, GIF) and halves the blur sub-frames.
    RecordingRenderer(const CursorTrack& track, const std::vector<QImage>& cursorImages, const RecordingEdits& edits,
        QSize sourceSize, int fps, std::optional<QSizeF> maxOutput, std::vector<double> sourceFrameTimes);

    const RecordingScene& scene() const { return scene_; }
    QSize canvasSize() const;
    // The background moves, so no frame repeats.
    bool isAnimated() const { return animated_.has_value(); }

    // The picture at output time `t` (seconds of the source) from the source frame shown then,
    // into `canvas`: canvasSize(), Format_ARGB32_Premultiplied (it may wrap an encoder's
    // buffer). `kept`: the canvas holds a frame this renderer drew before, so only what changes
    // from frame to frame is drawn again. Nothing when drawn, else why not; the canvas then holds
    // nothing usable (and isn't kept). Thread-safe.
    // `scratch`, when given, is memory the calling thread keeps for its next frames.
    struct Scratch;
    std::optional<QString> render(
        const QImage& source, double t, QImage& canvas, bool kept = false, Scratch* scratch = nullptr) const;
    // The same into a new image.
    std::optional<QImage> render(const QImage& source, double t) const;

    // Every frame is the source picture unchanged but for the pointer and its click rings (the
    // plain look): a caller holding the picture in another form may draw only those over it.
    bool drawsOnlyPointer() const { return scene_.showsWholeSource() && !isAnimated(); }
    // The canvas pixels the pointer and its rings cover at `t`; empty when nothing shows.
    QRect pointerArea(double t) const;
    // Draws the pointer and its rings of time `t` into `area`, a piece of the canvas whose top
    // left corner is at `origin`. Thread-safe.
    void drawPointer(QImage& area, QPoint origin, double t) const;

    // Equal keys draw equal pictures; nothing when the frame must be drawn afresh.
    std::optional<RecordingScene::FrameKey> frameKey(double t) const;
    // The same when the caller knows the index of the source frame shown at t.
    std::optional<RecordingScene::FrameKey> frameKey(double t, std::int64_t sourceFrame) const;

    // Motion blur's layer and sums, kept by a drawing thread from frame to frame: a full-HD
    // frame's worth made afresh for every frame costs more in page faults than the drawing.
    struct Scratch {
        QImage layer;
        std::vector<std::uint16_t> sums;
        std::vector<std::uint32_t> columns;
    };

    // One prepared pointer image: the cursor with its baked shadow, `margin` pixels of room on
    // every side.
    struct Sprite {
        QImage image;
        double margin = 0;
    };
    // Public for tests: a cursor image of `pointWidth` points with its drop shadow.
    static std::optional<Sprite> withShadow(const QImage& image, double pointWidth);
    static QImage makeRing();

private:
    struct Texture {
        QImage image;
        bool isGrain = false;
        double alpha = 0;
    };
    // A pixel of the image rectangle's box that the rounded card covers only partly (or not).
    struct EdgePixel {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint8_t coverage = 0;
    };

    void prepareMask(const Presentation& presentation);
    std::optional<QImage> animatedBackdrop(double t) const;
    void drawVideo(QPainter& painter, const QImage& source, double t, bool smooth, bool withPointer = true) const;
    void drawPointer(QPainter& painter, double t) const;
    // One image the pointer layer lays down: a ring or the cursor sprite, in source pixels.
    struct Stamp {
        const QImage* image = nullptr;
        QRectF rect;
        double opacity = 1;
    };
    std::vector<Stamp> pointerStamps(double t) const;
    // The background stays the one of time t for every sub-frame.
    std::optional<QString> renderBlurred(const QImage& source, double t, const std::vector<double>& offsets,
        const QImage* background, QImage& canvas, bool kept, Scratch& scratch) const;
    // The same when the view sweeps fast enough to be sampled plainly and the video covers the
    // box: each canvas pixel averages its nearest source pixels at once.
    std::optional<QString> renderSampledBlur(const QImage& source, double t, const std::vector<double>& offsets,
        const QImage* background, QImage& canvas, Scratch& scratch) const;
    // Over `area` of the canvas, the average of the pointer and its rings drawn at each time
    // through its mapping over what `under` lays into the layer for that sub-frame.
    std::optional<QString> averagePointer(QImage& canvas, const QRect& area, const std::vector<double>& times,
        const std::vector<RecordingScene::Mapping>& mappings,
        const std::function<void(QImage&, unsigned)>& under) const;
    // The same when the view stands still across the shutter and only the pointer moves.
    std::optional<QString> renderPointerBlurred(const QImage& source, double t, const std::vector<double>& offsets,
        const QImage* background, QImage& canvas) const;
    void applyMask(const QImage* background, QImage& canvas) const;
    // Lays the background (transparency without one) where the opaque video won't cover it: all
    // of the canvas but the inside of the image's box, or, on a kept canvas whose background
    // stands still, only the edges of the box.
    void restoreBackground(const QImage* background, QImage& canvas, bool outsideToo) const;
    // The opaque video of `crop` covers the image's box but for its edges.
    bool coversBox(const QImage& source, const Rect& crop) const;

    RecordingScene scene_;
    QSize sourceSize_;
    std::vector<std::optional<Sprite>> sprites_; // parallel to the track's shapes
    QImage ring_;
    std::optional<QImage> backdrop_;
    QRect imageBox_; // whole pixels that the image rectangle touches, inside the canvas
    bool hasMask_ = false;
    std::vector<EdgePixel> edges_;
    std::optional<ShaderBackground> animated_;
    std::optional<QImage> overlay_;
    std::optional<Texture> texture_;
};

} // namespace zorv
