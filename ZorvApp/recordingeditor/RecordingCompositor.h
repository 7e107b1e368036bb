#pragma once

#include "ZorvApp/recordingeditor/ImagePool.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <QImage>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace zorv {

// One picture of the source video and its time in seconds from the source's first picture.
struct SourceFrame {
    QImage image;
    double time = 0;
};

// The source video's pictures in presentation order. Used by one thread at a time: the
// compositor's decoding thread.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next picture; nothing at the end or after a failure.
    virtual std::optional<SourceFrame> next() = 0;
    // Why the pictures ended early; nothing when they simply ran out.
    virtual std::optional<RecordingError> failure() const = 0;
};

// Turns a drawn canvas into what the consumer writes (an encoder's picture, GIF rows) on the
// drawing thread, so that this work runs in parallel too. Each drawing thread has its own.
class FrameFinisher {
public:
    virtual ~FrameFinisher() = default;
    // Nothing drawn is kept unless this succeeds; the text says why not.
    virtual Expected<std::shared_ptr<void>, QString> finish(const QImage& canvas) = 0;
};
using FrameFinisherFactory = std::function<std::unique_ptr<FrameFinisher>()>;

// Turns a source video into the output frames of an edited recording, one per output time, in
// order. Three kinds of thread work at once: one decodes source pictures and decides which
// output frames repeat the one before (equal frame keys), several draw the others with the
// renderer, and the consumer takes finished frames in order through next(). At most a few
// frames are in flight, so memory stays bounded however long the recording.
class RecordingCompositor {
public:
    struct Frame {
        double time = 0; // output time, seconds of the source
        QImage image; // canvas-sized, Format_ARGB32_Premultiplied
        bool repeated = false; // the same picture as the frame before; nothing was drawn
        std::shared_ptr<void> finished; // what the finisher made of it (shared with repeats)
    };

    // `times` ascending. `renderThreads` 0 picks from the processor count. `cancel`, when given,
    // stops the work early once set; next() then reports it.
    RecordingCompositor(std::shared_ptr<const RecordingRenderer> renderer, std::unique_ptr<FrameSource> source,
        std::vector<double> times, int renderThreads = 0, const std::atomic<bool>* cancel = nullptr,
        FrameFinisherFactory finisher = {});
    // Stops the threads; frames not taken are dropped.
    ~RecordingCompositor();
    RecordingCompositor(const RecordingCompositor&) = delete;
    RecordingCompositor& operator=(const RecordingCompositor&) = delete;

    // Blocks for the next frame in order. Nothing after the last one; an error when the source
    // failed or had no picture, a frame couldn't be drawn, or the work was cancelled (then with
    // the cancelled kind). After an error no frame follows. One consumer thread.
    Expected<std::optional<Frame>, RecordingError> next();

    // Counts so far, for the log and tests. Thread-safe.
    int framesDrawn() const { return drawn_.load(); }
    int framesRepeated() const { return repeated_.load(); }

    static int defaultRenderThreads();

private:
    struct Slot;

    void decodeLoop(std::stop_token stop);
    void renderLoop(std::stop_token stop);
    bool cancelled() const { return cancel_ && cancel_->load(); }
    void failAt(std::size_t index, RecordingError error);

    std::shared_ptr<const RecordingRenderer> renderer_;
    std::unique_ptr<FrameSource> source_;
    std::vector<double> times_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::size_t window_ = 4;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::shared_ptr<Slot>> slots_; // in output order, from the next to hand out
    std::deque<std::shared_ptr<Slot>> jobs_; // slots waiting for a drawing thread
    std::optional<RecordingError> failure_; // reached once every frame before it is handed out
    std::size_t failureIndex_ = 0;
    std::size_t handedOut_ = 0;
    bool decodeDone_ = false;
    FrameFinisherFactory finisher_;
    // The drawing threads' canvases, back once the frame drawn into one is let go.
    ImagePool canvases_;
    QImage last_; // the last frame handed out, for repeats
    std::shared_ptr<void> lastFinished_;
    bool ended_ = false;
    std::atomic<int> drawn_ { 0 };
    std::atomic<int> repeated_ { 0 };

    // QThreads: drawing paints with Qt, whose font and image caches want a thread of Qt's.
    std::stop_source stop_;
    std::vector<std::unique_ptr<QThread>> renderers_;
    std::unique_ptr<QThread> decoder_; // last: it starts once everything above exists
};

} // namespace zorv
