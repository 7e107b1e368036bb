/*
 * Runs a scrolling capture as a state machine. The caller feeds grabs to `frame` and obeys each
 * returned step, which ends the capture, asks for scroll notches, or asks for a wait. After each
 * scroll the loop grabs until two frames agree, and it may keep watching for a late repaint. Then
 * `process` matches the frame's grey fingerprint against the last accepted one and stores the
 * newly revealed rows as a strip. It also learns the page's rows per notch and repaint delay for
 * the next cycle. Without auto-scroll it only polls. `compose` stitches the first frame, the
 * strips and the last grab into one image.
 */
#include "core/capture/ScrollCaptureLoop.h"

#include "core/annotation/CanvasLimits.h"

#include <algorithm>
#include <cmath>

namespace zorv {

// The highest allowed height must equal the canvas's largest side.
static_assert(ScrollCaptureSettings::kHighestMaxHeight == static_cast<int>(CanvasLimits::maxSide));

namespace {

// A page that moves a row or two per notch must not make one scroll take seconds.
constexpr int kMaxNotchesPerCycle = 40;

} // namespace

ScrollCaptureLoop::ScrollCaptureLoop(ScrollCaptureSettings settings, RgbaImage first)
    : settings_(settings)
    , first_(std::move(first))
{
    // Out-of-range settings are pulled into range, not rejected; for example, a speed of 9 runs as
    // 5.
    settings_.speed = std::clamp(settings_.speed, 1, 5);
    settings_.maxHeight = std::clamp(
        settings_.maxHeight, ScrollCaptureSettings::kLowestMaxHeight, ScrollCaptureSettings::kHighestMaxHeight);
    // The first frame's fingerprint is the reference the next grab is matched against.
    lastPrint_ = GrayFrame::fingerprint(first_);
    totalHeight_ = first_.height;
}

std::int64_t ScrollCaptureLoop::sizeLimit() const
{
    const std::int64_t limit = StitchPlan::heightLimit(first_.width);
    // A missing user limit falls back to the stitch plan's limit for this width, and a larger user
    // limit is lowered to it.
    return std::min(settings_.sizeLimit.value_or(limit), limit);
}

std::int64_t ScrollCaptureLoop::heightCap() const
{
    return std::min<std::int64_t>(settings_.maxHeight, sizeLimit());
}

ScrollStep ScrollCaptureLoop::start()
{
    // An empty first frame can't be matched against, so the capture ends at once.
    if (first_.isEmpty())
        return finish(ScrollEnd::misaligned);
    if (finishRequested_)
        return finish(ScrollEnd::requested);
    // The end reason says which cap was reached: the user's maximum height or the size limit.
    if (totalHeight_ >= heightCap())
        return finish(totalHeight_ >= settings_.maxHeight ? ScrollEnd::maxHeight : ScrollEnd::sizeLimit);
    return nextCycle();
}

int ScrollCaptureLoop::notchesForCycle() const
{
    if (rowsPerNotch_ <= 0)
        return 1; // the page's rate is unknown: one notch never jumps past what can be lined up
    const std::int64_t frameHeight = first_.height;
    // The target is 50% of the frame height at speed 1, up to 90% at speed 5; for example, 1000
    // rows at speed 3 gives 700.
    std::int64_t target = frameHeight * (settings_.speed + 4) / 10;
    // Never further than the moving band can be lined up over, however tall its fixed rows.
    const std::int64_t band = frameHeight - staticRows_.top - staticRows_.bottom;
    // A band of 900 rows keeps a 90-row margin, so at most 810 rows per cycle. A band of under 16
    // rows makes the target negative, and the clamp below turns that into one notch.
    const std::int64_t margin = band < 160 ? 16 : band / 10;
    target = std::min(target, band - margin);
    // At 60 rows per notch, 700 rows is 11 notches. If the last cycle used 4 notches, the cap
    // below lowers this to 8.
    auto notches = static_cast<std::int64_t>(std::floor(static_cast<double>(target) / rowsPerNotch_));
    // At most twice the last cycle's notches: pages speed up after a slow first notch, and a rate
    // seen once is no promise.
    if (cycleNotches_ > 0)
        notches = std::min<std::int64_t>(notches, 2 * static_cast<std::int64_t>(cycleNotches_));
    return static_cast<int>(std::clamp<std::int64_t>(notches, 1, kMaxNotchesPerCycle));
}

ScrollStep ScrollCaptureLoop::nextCycle()
{
    // In manual mode the loop only asks to be called again after the poll interval.
    if (!settings_.autoScroll) {
        phase_ = Phase::polling;
        return { false, 0, kManualPollMs };
    }
    const int notches = notchesForCycle();
    // The expected offset scales with the notches; for example, 480 rows from 8 notches predicts
    // 600 rows for 10.
    if (!offsets_.empty() && cycleNotches_ > 0)
        hint_ = std::llround(static_cast<double>(offsets_.back()) * notches / cycleNotches_);
    cycleNotches_ = notches;
    // Cleared so this cycle records the time of its own first movement.
    cycleShownMs_.reset();
    phase_ = Phase::scrolled;
    return { false, notches, 0 };
}

ScrollStep ScrollCaptureLoop::finish(ScrollEnd why)
{
    phase_ = Phase::done;
    end_ = why;
    // The settling buffers are released, since no frame is processed after the end.
    settlingGrab_ = {};
    settlingPrint_ = {};
    return { true, 0, 0 };
}

ScrollStep ScrollCaptureLoop::frame(RgbaImage grab, std::int64_t msSinceScroll)
{
    // After the end, every further frame just reports done again.
    if (phase_ == Phase::done)
        return { true, 0, 0 };
    GrayFrame print = GrayFrame::fingerprint(grab);
    // Polling frames skip settling and are matched at once.
    if (phase_ == Phase::polling)
        return process(std::move(grab), std::move(print));
    const bool moved = showsMovement(print);
    if (moved && !cycleShownMs_)
        cycleShownMs_ = msSinceScroll;
    // A scroll that seems to have moved nothing may yet show: the page is watched a while longer.
    const bool awaitRepaint = !moved && !finishRequested_ && msSinceScroll < lateRepaintMs();
    switch (phase_) {
    // The first grab after a scroll only begins settling.
    case Phase::scrolled:
        return startSettling(std::move(grab), std::move(print));
    case Phase::settling:
        ++settleWaits_;
        // The newest grab is processed once it matches the previous one, or after kMaxSettleWaits
        // grabs even if it still differs.
        if (!ScrollStitcher::isUnchanged(settlingPrint_, print) && settleWaits_ < kMaxSettleWaits) {
            settlingGrab_ = std::move(grab);
            settlingPrint_ = std::move(print);
            return { false, 0, settleWaitMs() };
        }
        settlingGrab_ = {};
        settlingPrint_ = {};
        // Nothing moved yet and there is time left, so the loop waits for a late repaint instead
        // of concluding that the page didn't scroll.
        if (awaitRepaint) {
            phase_ = Phase::lateRepaint;
            return { false, 0, settleWaitMs() };
        }
        return process(std::move(grab), std::move(print));
    case Phase::lateRepaint:
        // Movement that shows up late restarts settling from this grab.
        if (moved)
            return startSettling(std::move(grab), std::move(print));
        if (awaitRepaint)
            return { false, 0, settleWaitMs() };
        return process(std::move(grab), std::move(print));
    case Phase::polling:
    case Phase::done:
        break;
    }
    // Polling and done frames return earlier, so this is reached only if the phase holds no listed
    // value.
    return { true, 0, 0 };
}

ScrollStep ScrollCaptureLoop::startSettling(RgbaImage grab, GrayFrame print)
{
    // The page may still be moving (smooth scrolling): grab until two grabs agree.
    settlingGrab_ = std::move(grab);
    settlingPrint_ = std::move(print);
    // Each settling run gets its own budget of waits.
    settleWaits_ = 0;
    phase_ = Phase::settling;
    return { false, 0, settleWaitMs() };
}

bool ScrollCaptureLoop::showsMovement(const GrayFrame& print) const
{
    // Until the first match fixes the static rows, they are estimated from this pair of frames.
    const StaticRows fixedRows
        = staticKnown_ ? staticRows_ : ScrollStitcher::staticRows(lastPrint_, print, kStaticTolerance);
    return !ScrollStitcher::isUnchanged(lastPrint_, print)
        || ScrollStitcher::isScrolled(lastPrint_, print, fixedRows.top, fixedRows.bottom);
}

std::int64_t ScrollCaptureLoop::lateRepaintMs() const
{
    // The wait is a multiple of the slowest first movement seen, kept between its bounds.
    return std::clamp<std::int64_t>(kLateRepaintFactor * slowestShownMs_, kMinLateRepaintMs, kMaxLateRepaintMs);
}

ScrollStep ScrollCaptureLoop::process(RgbaImage grab, GrayFrame print)
{
    if (!showsMovement(print)) {
        ++unchangedCycles_;
        // In auto mode, two cycles in a row without movement mean the end of the content. In
        // manual mode the loop keeps polling.
        if (settings_.autoScroll && unchangedCycles_ >= 2)
            return finish(ScrollEnd::endOfContent);
    } else {
        if (!staticKnown_)
            staticRows_ = ScrollStitcher::staticRows(lastPrint_, print, kStaticTolerance);
        // Only auto-scroll has a notch count to base the expected offset on, so manual mode
        // matches without a hint.
        const std::optional<std::int64_t> offset = ScrollStitcher::scrollOffset(lastPrint_, print, staticRows_.top,
            staticRows_.bottom, settings_.autoScroll ? hint_ : std::nullopt, kMaxMeanDifference);
        if (!offset)
            return finish(ScrollEnd::misaligned);

        // If no strip comes back, nothing is appended, but the match still fixes the static rows
        // and resets the count of unchanged cycles.
        std::optional<RgbaImage> strip = StitchPlan::revealedRows(grab, *offset, staticRows_.bottom);
        if (strip) {
            // Past what may be held, keep only the rows that fit, top first, and stop there.
            const std::int64_t room = sizeLimit() - totalHeight_;
            // For example, with 5000 rows allowed, 4900 held and an offset of 300, only 100 rows
            // are kept; the strip is cut to them, and the capture ends below.
            const std::int64_t kept = std::min(*offset, room);
            if (kept < 1)
                return finish(ScrollEnd::sizeLimit);
            if (kept < *offset) {
                strip->height = static_cast<int>(kept);
                strip->pixels.resize(strip->rowBytes() * static_cast<std::size_t>(kept));
            }
            strips_.push_back(std::move(*strip));
            offsets_.push_back(kept);
            totalHeight_ += kept;
            // The accepted grab becomes the reference for the next match, and `compose` uses it as
            // the final frame.
            last_ = std::move(grab);
            lastPrint_ = std::move(print);
            if (settings_.autoScroll && cycleNotches_ > 0)
                rowsPerNotch_ = std::max(rowsPerNotch_, static_cast<double>(*offset) / cycleNotches_);
            if (settings_.autoScroll && cycleShownMs_)
                slowestShownMs_ = std::max(slowestShownMs_, *cycleShownMs_);
            hint_ = *offset;
            if (kept < *offset) {
                staticKnown_ = true;
                return finish(ScrollEnd::sizeLimit);
            }
        }
        staticKnown_ = true;
        unchangedCycles_ = 0;
    }
    // A requested finish is honoured before the caps, so it is reported even when a cap was also
    // reached.
    if (finishRequested_)
        return finish(ScrollEnd::requested);
    if (totalHeight_ >= settings_.maxHeight)
        return finish(ScrollEnd::maxHeight);
    if (totalHeight_ >= heightCap())
        return finish(ScrollEnd::sizeLimit);
    return nextCycle();
}

Expected<RgbaImage, StitchFailure> ScrollCaptureLoop::compose() const
{
    // Without strips, the result is the first frame alone.
    if (offsets_.empty()) {
        if (first_.isEmpty())
            return Unexpected(StitchFailure { "the first frame is empty" });
        return first_;
    }
    return StitchPlan::compose(first_, strips_, last_, staticRows_.bottom, sizeLimit());
}

std::string ScrollCaptureLoop::capturedLabel(std::int64_t totalHeight)
{
    return "Captured " + std::to_string(totalHeight) + " px tall \u2014 Esc or Done to finish";
}

} // namespace zorv
