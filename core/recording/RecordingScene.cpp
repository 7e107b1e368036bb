/*
 * Holds what is needed to draw a recording's frame at time t: the layout, a smoothed cursor path,
 * and a camera that combines zoom segments with a slower follow path. The constructor computes the
 * layout, shrunk if a cap is given, before copying its baseCrop into the camera. Per-frame queries
 * give the crop-to-image mapping, the pointer, click rings and the source frame index. frameKey
 * turns a frame's state into rounded integers, and gives no key when the frame is animated, shows
 * rings, or moves under motion blur.
 */
#include "core/recording/RecordingScene.h"

#include "core/recording/MotionBlur.h"
#include "core/recording/ZoomTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorv {

namespace {

// Sigma of the path the camera follows: slower than any pointer smoothing, so the view glides.
constexpr double kFollowSigma = 0.45;
// A frame time this close before a source frame's time already shows that frame.
constexpr double kFrameTimeSlack = 0.0001;

// Half away from zero, in hundredths; values a key can't hold (NaN, beyond 2^62) become one
// fixed number, so a broken track still gives stable keys instead of undefined conversions.
std::int64_t hundredths(double value)
{
    // Example: 12.345 becomes 1234.5 and rounds away from zero to 1235.
    const double scaled = std::round(value * 100);
    // The negated test also catches NaN, which gets the same fixed value as overflow.
    if (!(std::abs(scaled) < 4.6e18))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

std::int64_t percent(double value)
{
    // Clamped to 0–1 first; 0.456 gives 46.
    return static_cast<std::int64_t>(std::round(std::clamp(value, 0.0, 1.0) * 100));
}

} // namespace

// Non-positive sides become 0. fps is at least 1 in the divisor, so frameDuration stays finite. A
// cap lowers the number of blur samples.
RecordingScene::RecordingScene(CursorTrack track, const RecordingEdits& edits, double sourceWidth, double sourceHeight,
    int fps, std::optional<OutputCap> maxOutput, std::vector<double> sourceFrameTimes)
    : track_(std::move(track))
    , style_(edits.style)
    , sourceWidth_(sourceWidth > 0 ? sourceWidth : 0)
    , sourceHeight_(sourceHeight > 0 ? sourceHeight : 0)
    , frameDuration_(1.0 / std::max(fps, 1))
    , blurSamples_(maxOutput ? kCappedBlurSamples : kBlurSamples)
    , sourceFrameTimes_(std::move(sourceFrameTimes))
{
    // Sorted so that sourceFrameIndex can use upper_bound.
    std::sort(sourceFrameTimes_.begin(), sourceFrameTimes_.end());
    layout_ = RecordingLayout::compute(sourceWidth_, sourceHeight_, track_.scale, style_);
    if (maxOutput)
        layout_ = layout_.scaled(maxOutput->width, maxOutput->height);
    cursorPath_ = SmoothedPath(track_, style_.cursor.sigma(), true);
    camera_.sourceWidth = sourceWidth_;
    camera_.sourceHeight = sourceHeight_;
    camera_.baseCrop = layout_.baseCrop;
    camera_.zooms = ZoomTimeline { edits.zooms, style_.zoomSpeed };
    camera_.follow = SmoothedPath(track_, kFollowSigma, false);
    camera_.followsWhenNotZoomed = style_.format != RecordingStyle::Format::original && style_.fillFrame;
}

bool RecordingScene::videoFillsCanvas() const
{
    return layout_.image
        == Rect { 0, 0, static_cast<double>(layout_.canvasWidth), static_cast<double>(layout_.canvasHeight) };
}

bool RecordingScene::showsWholeSource() const
{
    const Rect whole { 0, 0, sourceWidth_, sourceHeight_ };
    return videoFillsCanvas() && static_cast<double>(layout_.canvasWidth) == sourceWidth_
        && static_cast<double>(layout_.canvasHeight) == sourceHeight_ && camera_.zooms.segments.empty()
        && camera_.baseCrop == whole && blurOffsets().size() < 2;
}

// Output = source × scale + d. Example: crop {100, 0, 800, 450} onto image {0, 0, 1600, 900} gives
// a scale of 2 and dx = −200. A crop with no width or height gets scale 1.
RecordingScene::Mapping RecordingScene::mapping(const Rect& crop) const
{
    const Rect& image = layout_.image;
    Mapping out;
    out.scaleX = crop.width > 0 ? image.width / crop.width : 1;
    out.scaleY = crop.height > 0 ? image.height / crop.height : 1;
    out.dx = image.x - crop.x * out.scaleX;
    out.dy = image.y - crop.y * out.scaleY;
    return out;
}

std::vector<double> RecordingScene::blurOffsets() const
{
    return MotionBlur::offsets(style_.motionBlur, frameDuration_, blurSamples_);
}

// The camera moves between the first and the last blur sample; the change in source pixels is
// converted to output pixels through the ratio of image width to crop width.
double RecordingScene::cameraTravel(double t, const std::vector<double>& offsets) const
{
    if (offsets.empty())
        return 0;
    const Rect c1 = camera_.rect(t + offsets.front());
    const Rect c2 = camera_.rect(t + offsets.back());
    const double k = layout_.image.width / std::max(c1.width, 1.0);
    return k * std::max({ std::abs(c1.x - c2.x), std::abs(c1.y - c2.y), std::abs(c1.width - c2.width) });
}

// Moving means more than half an output pixel of camera or cursor travel across the blur window.
bool RecordingScene::isMoving(double t, const std::vector<double>& offsets) const
{
    if (offsets.empty())
        return false;
    if (cameraTravel(t, offsets) > 0.5)
        return true;
    const double t1 = t + offsets.front();
    const double t2 = t + offsets.back();
    const double k = layout_.image.width / std::max(camera_.rect(t1).width, 1.0);
    // A hidden cursor, or a missing position at either end, cannot count as movement.
    if (!style_.cursor.show)
        return false;
    const auto p1 = cursorPath_.position(t1);
    const auto p2 = cursorPath_.position(t2);
    if (!p1 || !p2)
        return false;
    return k * std::max(std::abs(p1->x - p2->x), std::abs(p1->y - p2->y)) > 0.5;
}

double RecordingScene::idleOpacity(double idleSeconds)
{
    // Fades linearly from 1 to 0 over kIdleFadeLength once idleSeconds passes kIdleFadeStart.
    return std::clamp(1 - (idleSeconds - kIdleFadeStart) / kIdleFadeLength, 0.0, 1.0);
}

std::optional<RecordingScene::Pointer> RecordingScene::pointer(double t) const
{
    if (!style_.cursor.show)
        return std::nullopt;
    const auto position = cursorPath_.position(t);
    if (!position)
        return std::nullopt;
    Pointer out;
    out.x = position->x;
    out.y = position->y;
    out.shape = track_.shape(t);
    out.opacity = style_.cursor.hideWhenIdle ? idleOpacity(track_.idleTime(t)) : 1;
    // The cursor size counts as at least 0.5.
    out.pointScale = track_.scale * std::max(style_.cursor.size, 0.5);
    return out;
}

double RecordingScene::ringOpacity(double progress)
{
    if (progress < 0)
        return 1;
    // (1 − p)³; a progress of 0.5 gives 0.125, and 1 or more gives 0.
    const double rest = 1 - std::min(progress, 1.0);
    return rest * rest * rest;
}

double RecordingScene::ringPoints(double progress, double cursorSize)
{
    // Grows from 18 to 44 points as the ring fades, times max(size × 0.75, 1). Example: size 2 at
    // progress 0.5 gives 40.75 × 1.5 = 61.125.
    return (18 + 26 * (1 - ringOpacity(progress))) * std::max(cursorSize * 0.75, 1.0);
}

std::vector<RecordingScene::Ring> RecordingScene::rings(double t) const
{
    std::vector<Ring> out;
    if (!style_.cursor.show || !style_.cursor.clicks)
        return out;
    for (const CursorTrack::Click& click : track_.clicksNear(t, kRingDuration)) {
        const double progress = (t - click.t) / kRingDuration;
        out.push_back(
            { click.x, click.y, track_.scale * ringPoints(progress, style_.cursor.size), ringOpacity(progress) });
    }
    return out;
}

RecordingScene::Placement RecordingScene::placeCursor(
    const Pointer& pointer, const CursorTrack::Shape& shape, double spriteWidth, double margin)
{
    const double s = pointer.pointScale;
    // f scales the sprite so that its inside, without the margins, is as wide as the shape at
    // pointScale. Example: s 2, shape 20, sprite 64 with margin 12 gives f = 1.
    const double f = s * shape.width / std::max(spriteWidth - 2 * margin, 1.0);
    // Shifted so that the hotspot lands on the pointer.
    return { pointer.x - s * shape.hotspotX - margin * f, pointer.y - s * shape.hotspotY - margin * f, f };
}

std::optional<std::size_t> RecordingScene::sourceFrameIndex(double t) const
{
    if (sourceFrameTimes_.empty())
        return std::nullopt;
    const double x = t + kFrameTimeSlack;
    // A time before the first frame, or NaN, gives 0; with a single frame the answer is always 0.
    if (sourceFrameTimes_.size() == 1 || !(x >= sourceFrameTimes_.front()))
        return 0;
    // The last frame whose time is at or below t plus the slack. Example: frame times {0, 0.033,
    // 0.066} and t 0.04 give index 1.
    const auto after = std::upper_bound(sourceFrameTimes_.begin(), sourceFrameTimes_.end(), x);
    return static_cast<std::size_t>(after - sourceFrameTimes_.begin()) - 1;
}

std::optional<RecordingScene::FrameKey> RecordingScene::frameKey(double t, bool animated) const
{
    if (animated)
        return std::nullopt;
    const auto index = sourceFrameIndex(t);
    if (!index)
        return std::nullopt;
    return frameKey(t, animated, static_cast<std::int64_t>(*index));
}

std::optional<RecordingScene::FrameKey> RecordingScene::frameKey(
    double t, bool animated, std::int64_t sourceFrame) const
{
    if (animated)
        return std::nullopt;
    // No key while any ring is near t.
    if (style_.cursor.show && style_.cursor.clicks && !track_.clicksNear(t, kRingDuration).empty())
        return std::nullopt;
    const std::vector<double> offsets = blurOffsets();
    if (offsets.size() >= 2 && isMoving(t, offsets))
        return std::nullopt;
    FrameKey key;
    key.sourceFrame = sourceFrame;
    const Rect c = camera_.rect(t);
    // Only x, y and width of the camera enter the key; its height does not.
    key.camera = { hundredths(c.x), hundredths(c.y), hundredths(c.width) };
    if (const auto p = pointer(t))
        key.pointer = { hundredths(p->x), hundredths(p->y), p->shape.value_or(-1), percent(p->opacity) };
    return key;
}

} // namespace zorv
