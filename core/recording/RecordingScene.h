#pragma once

#include "core/geometry/Geometry.h"
#include "core/recording/CameraPath.h"
#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingLayout.h"
#include "core/recording/RecordingStyle.h"
#include "core/recording/SmoothedPath.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// What one output frame of an edited recording shows, before anything is drawn: the camera's
// crop of the source, the pointer and its click rings (source pixels, top-left origin), the
// motion-blur sub-frames, and a key that tells when a frame repeats the previous one. Built once
// per export or preview and only read afterwards, so any thread may use it.
class RecordingScene {
public:
    // Two times with equal keys draw the same picture.
    struct FrameKey {
        std::int64_t sourceFrame = 0;
        std::array<std::int64_t, 3> camera {}; // crop x, y and width in hundredths of a pixel
        std::vector<std::int64_t> pointer; // x, y (hundredths), shape (-1: none), opacity (%); or empty
        bool operator==(const FrameKey&) const = default;
    };

    // The pointer at one moment. `pointScale` is source pixels per point of the cursor image.
    struct Pointer {
        double x = 0;
        double y = 0;
        std::optional<std::int64_t> shape;
        double opacity = 1;
        double pointScale = 1;
        bool operator==(const Pointer&) const = default;
    };

    // A click ring: centre and diameter in source pixels, opacity 0…1.
    struct Ring {
        double x = 0;
        double y = 0;
        double diameter = 0;
        double opacity = 0;
        bool operator==(const Ring&) const = default;
    };

    // Source pixels to canvas pixels: canvas = source × scale + offset, per axis.
    struct Mapping {
        double scaleX = 1;
        double scaleY = 1;
        double dx = 0;
        double dy = 0;
        bool operator==(const Mapping&) const = default;
    };

    // Click rings last this long, in seconds.
    static constexpr double kRingDuration = 0.4;
    // The pointer fades out between these many seconds of stillness.
    static constexpr double kIdleFadeStart = 1.5;
    static constexpr double kIdleFadeLength = 0.4;
    // Sub-frames of motion blur at full size, and in capped outputs (previews, GIF).
    static constexpr int kBlurSamples = 8;
    static constexpr int kCappedBlurSamples = 4;

    struct OutputCap {
        double width = 0;
        double height = 0;
    };

    RecordingScene(CursorTrack track, const RecordingEdits& edits, double sourceWidth, double sourceHeight, int fps,
        std::optional<OutputCap> maxOutput, std::vector<double> sourceFrameTimes);

    const CursorTrack& track() const { return track_; }
    const RecordingStyle& style() const { return style_; }
    const RecordingLayout& layout() const { return layout_; }
    const CameraPath& camera() const { return camera_; }
    const SmoothedPath& cursorPath() const { return cursorPath_; }
    double sourceWidth() const { return sourceWidth_; }
    double sourceHeight() const { return sourceHeight_; }
    double frameDuration() const { return frameDuration_; }
    int blurSamples() const { return blurSamples_; }
    const std::vector<double>& sourceFrameTimes() const { return sourceFrameTimes_; }

    // The video fills the whole canvas: no background, no mask.
    bool videoFillsCanvas() const;
    // Every output frame is the source picture as it is, pixel for pixel, with only the pointer
    // and its rings drawn over it: no background, no zoom, no motion blur, no scaling.
    bool showsWholeSource() const;

    Rect cameraRect(double t) const { return camera_.rect(t); }
    // The transform that puts the crop `crop` into the layout's image rectangle.
    Mapping mapping(const Rect& crop) const;

    // The sub-frame time offsets of one output frame; [0] without blur.
    std::vector<double> blurOffsets() const;
    // Whether the camera or the shown pointer moves by more than half an output pixel across
    // the offsets.
    bool isMoving(double t, const std::vector<double>& offsets) const;
    // How far the camera's view moves across the offsets, in output pixels.
    double cameraTravel(double t, const std::vector<double>& offsets) const;

    // Nothing when the pointer is hidden by the style or the track has no positions; an idle
    // pointer comes back with opacity 0.
    std::optional<Pointer> pointer(double t) const;
    // Rings of the clicks of the last 0.4 s, oldest first; none unless pointer and clicks show.
    std::vector<Ring> rings(double t) const;

    // Index of the source frame shown at t; nothing without frame times.
    std::optional<std::size_t> sourceFrameIndex(double t) const;
    // Nothing when the frame must always be drawn afresh (`animated` background, rings, blur).
    std::optional<FrameKey> frameKey(double t, bool animated) const;
    // The same for a caller that knows which source frame shows at t (decoding in order).
    std::optional<FrameKey> frameKey(double t, bool animated, std::int64_t sourceFrame) const;

    // Pure pieces, public for their tests.
    static double idleOpacity(double idleSeconds);
    // Ring diameter in points for a progress 0…1 and a pointer size, and the ring's opacity.
    static double ringPoints(double progress, double cursorSize);
    static double ringOpacity(double progress);
    // Where a cursor sprite of `spriteWidth` pixels (including `margin` on each side) lands, in
    // source pixels: origin and uniform scale (source pixels per sprite pixel).
    struct Placement {
        double x = 0;
        double y = 0;
        double scale = 1;
        bool operator==(const Placement&) const = default;
    };
    static Placement placeCursor(
        const Pointer& pointer, const CursorTrack::Shape& shape, double spriteWidth, double margin);

private:
    CursorTrack track_;
    RecordingStyle style_;
    RecordingLayout layout_;
    double sourceWidth_ = 0;
    double sourceHeight_ = 0;
    double frameDuration_ = 1.0 / 30;
    int blurSamples_ = kBlurSamples;
    SmoothedPath cursorPath_;
    CameraPath camera_;
    std::vector<double> sourceFrameTimes_;
};

} // namespace zorv
