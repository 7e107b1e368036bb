#pragma once

#include "core/capture/GrayFrame.h"
#include "core/capture/ScrollStitcher.h"
#include "core/capture/StitchPlan.h"
#include "core/image/RgbaImage.h"
#include "core/util/Expected.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// What a scrolling capture reads from the settings, already clamped by the settings store.
struct ScrollCaptureSettings {
    // The range of the maximum height: a taller result could never be held (the editor's canvas
    // side), so a larger setting would only promise what the capture can't reach.
    static constexpr int kLowestMaxHeight = 1000;
    static constexpr int kHighestMaxHeight = 32768;

    bool autoScroll = true; // we scroll with the wheel; otherwise the user scrolls by hand
    int speed = 3; // 1 to 5
    int maxHeight = 20000; // pixels; kLowestMaxHeight … kHighestMaxHeight
    // The tallest result that may be held; StitchPlan::heightLimit of the frame width when absent.
    // Only ever lowers that limit.
    std::optional<std::int64_t> sizeLimit;

    bool operator==(const ScrollCaptureSettings&) const = default;
};

// What the driver does next: send `notches` wheel notches towards later content (each
// kNotchIntervalMs apart, stopping early once a finish is requested), wait `waitMs`, grab the
// region and hand the picture to ScrollCaptureLoop::frame with the time since the last notch
// was sent. Or, when `finish` is set, stop and compose.
struct ScrollStep {
    bool finish = false;
    int notches = 0;
    int waitMs = 0;

    bool operator==(const ScrollStep&) const = default;
};

// Why a scrolling capture ended.
enum class ScrollEnd {
    running,
    requested, // Done or Esc
    endOfContent, // two scrolls in a row moved nothing, however long the page was given to repaint
    maxHeight, // the result reached the height the user set
    misaligned, // a frame could not be lined up with the one before
    sizeLimit, // the result reached the largest image that may be held; the last strip was cut
};

// The logic of one scrolling capture, without grabbing, scrolling or waiting: it is handed each
// grabbed frame, lines it up with the last accepted one, keeps the newly revealed rows and says
// what to do next. A wheel notch moves the content by an amount only the page knows, so every
// offset is measured, and the notches per scroll follow the largest movement per notch seen so
// far. A page may repaint well after it was scrolled (a busy machine, a slow renderer): a scroll
// that seems to move nothing is given time to show, longer the slower the page has been, before
// it counts as the end. Used from one thread, but for requestFinish.
class ScrollCaptureLoop {
public:
    static constexpr int kNotchIntervalMs = 8;
    static constexpr int kManualPollMs = 150;
    static constexpr int kMaxSettleWaits = 8;
    static constexpr double kMaxMeanDifference = 6.0;
    static constexpr double kStaticTolerance = 1.0;
    // How long after its scroll a page that seems still is watched for a late repaint: this many
    // times the slowest the page has been to show a scroll, within these bounds.
    static constexpr int kLateRepaintFactor = 3;
    static constexpr int kMinLateRepaintMs = 750;
    static constexpr int kMaxLateRepaintMs = 5000;

    // `first` is the first grab of the region: the top of the result.
    ScrollCaptureLoop(ScrollCaptureSettings settings, RgbaImage first);

    // The first step, once the first frame is in.
    ScrollStep start();
    // The step after a grab that answered the last step, taken `msSinceScroll` after the last
    // notch was sent (the driver's clock; ignored when scrolling by hand).
    ScrollStep frame(RgbaImage grab, std::int64_t msSinceScroll);
    // Done or Esc: takes effect at the next check (before the next notch, after the next frame).
    // Thread-safe: the heads-up panel may ask while a worker runs the loop.
    void requestFinish() { finishRequested_.store(true); }
    bool finishRequested() const { return finishRequested_.load(); }

    ScrollEnd end() const { return end_; }
    std::int64_t totalHeight() const { return totalHeight_; }
    const std::vector<std::int64_t>& offsets() const { return offsets_; }
    StaticRows staticRows() const { return staticRows_; }
    // The offset the next frame is expected to show, when the scroll rate is known.
    std::optional<std::int64_t> hint() const { return hint_; }
    // The largest height the result may reach: the user's setting, within what may be held.
    std::int64_t heightCap() const;
    // The tallest result that may be held.
    std::int64_t sizeLimit() const;
    // How long after a scroll the page is watched for a late repaint before the scroll counts as
    // having moved nothing.
    std::int64_t lateRepaintMs() const;

    // The tall image: the first frame alone when nothing moved. Refused when it cannot be held.
    Expected<RgbaImage, StitchFailure> compose() const;

    // The heads-up text after each accepted frame: "Captured N px tall — Esc or Done to finish",
    // N the pixel rows stitched so far.
    static std::string capturedLabel(std::int64_t totalHeight);

private:
    enum class Phase { scrolled, settling, lateRepaint, polling, done };

    ScrollStep nextCycle();
    ScrollStep finish(ScrollEnd why);
    ScrollStep process(RgbaImage grab, GrayFrame print);
    ScrollStep startSettling(RgbaImage grab, GrayFrame print);
    bool showsMovement(const GrayFrame& print) const;
    int settleWaitMs() const { return 120 - 15 * settings_.speed; }
    int notchesForCycle() const;

    ScrollCaptureSettings settings_;
    RgbaImage first_;
    RgbaImage last_;
    GrayFrame lastPrint_;
    std::vector<RgbaImage> strips_;
    std::vector<std::int64_t> offsets_;
    std::int64_t totalHeight_ = 0;
    StaticRows staticRows_;
    bool staticKnown_ = false;
    int unchangedCycles_ = 0;
    std::optional<std::int64_t> hint_;
    double rowsPerNotch_ = 0; // the largest measured so far; 0 until something moved
    int cycleNotches_ = 0;
    // When this cycle's scroll first showed, and the slowest any scroll has been to show.
    std::optional<std::int64_t> cycleShownMs_;
    std::int64_t slowestShownMs_ = 0;
    std::atomic<bool> finishRequested_ { false };

    Phase phase_ = Phase::polling;
    RgbaImage settlingGrab_;
    GrayFrame settlingPrint_;
    int settleWaits_ = 0;
    ScrollEnd end_ = ScrollEnd::running;
};

} // namespace zorv
