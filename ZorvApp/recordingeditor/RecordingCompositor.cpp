/*
 * Runs a pipeline that turns a source video into ordered output frames. One decoding thread walks
 * the output times, picks the source picture on screen at each, and queues one slot per time.
 * Several drawing threads render the queued slots onto pooled canvases and can finish them. The
 * consumer's next() hands slots out strictly in queue order. The queues, flags and drawn results
 * are guarded by one mutex and one condition variable that every side notifies, and the slot queue
 * is capped at window_ entries, which holds decoding back until the consumer catches up.
 */
#include "ZorvApp/recordingeditor/RecordingCompositor.h"

#include "core/util/ThreadPool.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>

namespace zorv {

namespace {

// A picture is on screen from its time on; an output time this close before it already shows it.
constexpr double kFrameTimeSlack = 0.0001;

void nameThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

// Drawing reads the source many times (scaling, blur sub-frames): give it the canvas's own
// byte order once rather than converting on every read.
QImage drawable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    // RGBX8888 carries no alpha, so the opaque RGB32 layout takes it without premultiplying.
    case QImage::Format_RGBX8888:
        return image.convertToFormat(QImage::Format_RGB32);
    // Any other format is treated as possibly translucent; a failed conversion gives a null image,
    // which the drawing thread reports as out of memory.
    default:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

// Formats a time for error text with two decimals; for example, 3.456 becomes "3.46 s".
std::string seconds(double t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", t);
    return text;
}

} // namespace

// One output time in flight. The decoding thread fills index, time and source, and marks a repeat
// done at once. A drawing thread later stores image and finished, or error, and sets done under
// mutex_. next() reads the slot only once done is set.
struct RecordingCompositor::Slot {
    std::size_t index = 0;
    double time = 0;
    std::shared_ptr<const QImage> source; // until drawn; none for a repeat
    bool repeated = false;
    bool done = false;
    QImage image;
    std::shared_ptr<void> finished;
    std::optional<QString> error;
};

// Example: 8 hardware threads give 7 drawing threads, 2 give the minimum of 2, and 32 are capped
// at 12.
int RecordingCompositor::defaultRenderThreads()
{
    // The decoding thread, the consumer and the encoder's own threads need room too.
    return std::clamp(ThreadPool::hardwareThreads() - 1, 2, 12);
}

RecordingCompositor::RecordingCompositor(std::shared_ptr<const RecordingRenderer> renderer,
    std::unique_ptr<FrameSource> source, std::vector<double> times, int renderThreads, const std::atomic<bool>* cancel,
    FrameFinisherFactory finisher)
    : renderer_(std::move(renderer))
    , source_(std::move(source))
    , times_(std::move(times))
    , cancel_(cancel)
    , finisher_(std::move(finisher))
    , canvases_(renderer_->canvasSize(), QImage::Format_ARGB32_Premultiplied)
{
    // A positive request is used as given, without the clamp that the default goes through.
    const int threads = renderThreads > 0 ? renderThreads : defaultRenderThreads();
    // Allows two slots per drawing thread plus two more; with 4 threads, decoding waits once 10
    // slots are queued and not yet handed out.
    window_ = static_cast<std::size_t>(threads) * 2 + 2;
    for (int i = 0; i < threads; ++i) {
        // Each drawing thread runs until the shared stop_source is asked to stop.
        renderers_.emplace_back(QThread::create([this] { renderLoop(stop_.get_token()); }));
        renderers_.back()->start();
    }
    decoder_.reset(QThread::create([this] { decodeLoop(stop_.get_token()); }));
    decoder_->start();
}

RecordingCompositor::~RecordingCompositor()
{
    // The notify under mutex_ comes after the stop request, so a thread that checked its predicate
    // just before stopping still wakes.
    stop_.request_stop();
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    // Joins the decoder first and then each drawing thread; slots not yet taken are freed with the
    // members.
    decoder_->wait();
    for (const auto& thread : renderers_)
        thread->wait();
}

// Keeps only the first failure and its index, while every call marks decoding as over and wakes
// all waiters.
void RecordingCompositor::failAt(std::size_t index, RecordingError error)
{
    std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = std::move(error);
        failureIndex_ = index;
    }
    decodeDone_ = true;
    changed_.notify_all();
}

// Walks times_ in order, advancing through source pictures as each time passes, and turns each
// time into a slot that is either a repeat or a drawing job.
void RecordingCompositor::decodeLoop(std::stop_token stop)
{
    nameThread("zorv-compositor");
    std::optional<SourceFrame> current;
    // A source with no first picture fails at index 0, so next() reports the error before any
    // frame.
    std::optional<SourceFrame> upcoming = source_->next();
    if (!upcoming) {
        failAt(0, source_->failure().value_or(RecordingError::noFrames()));
        return;
    }
    std::shared_ptr<const QImage> shown;
    // Counts pictures taken from the source, 0 for the first; it goes into the renderer's frame
    // key together with the time.
    std::int64_t ordinal = -1;
    std::optional<RecordingScene::FrameKey> lastKey;
    for (std::size_t i = 0; i < times_.size(); ++i) {
        if (stop.stop_requested() || cancelled()) {
            failAt(i, RecordingError::cancelled());
            return;
        }
        const double t = times_[i];
        // Before the first picture the first one shows.
        while (upcoming && (!current || upcoming->time <= t + kFrameTimeSlack)) {
            // Example: pictures at 0.00, 0.04 and 0.08 and output times 0 and 0.05. Time 0 takes
            // the first picture. Time 0.05 moves past 0.04 and stops before 0.08, so it shows the
            // 0.04 picture with ordinal 1.
            current = std::move(upcoming);
            ++ordinal;
            shown = std::make_shared<const QImage>(std::move(current->image));
            // When the source simply runs out, the last picture stays shown for every later time.
            upcoming = source_->next();
            // A picture that can't be read is never replaced by an older one.
            if (!upcoming) {
                if (auto failure = source_->failure()) {
                    failAt(i, std::move(*failure));
                    return;
                }
            }
        }
        auto slot = std::make_shared<Slot>();
        slot->index = i;
        slot->time = t;
        // Equal keys mean the output looks the same as the frame before, so nothing is drawn; a
        // missing key on either side never counts as a repeat.
        const auto key = renderer_->frameKey(t, ordinal);
        if (key && lastKey && *key == *lastKey) {
            slot->repeated = true;
            slot->done = true;
        } else {
            // Successive slots showing one picture share the same image through the shared
            // pointer.
            slot->source = shown;
        }
        lastKey = key;

        std::unique_lock lock(mutex_);
        // Blocks while window_ slots are queued; cancelling also lets it through, and the cancel
        // check at the top of the next pass then ends decoding.
        changed_.wait(lock, stop, [&] { return slots_.size() < window_ || cancelled(); });
        if (stop.stop_requested())
            return;
        slots_.push_back(slot);
        // Repeats go only to slots_, because they are already done and need no drawing thread.
        if (!slot->repeated)
            jobs_.push_back(slot);
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    decodeDone_ = true;
    changed_.notify_all();
}

// Takes jobs in queue order, draws outside the lock and stores the result under the lock; slots
// can finish out of order, and next() restores the order.
void RecordingCompositor::renderLoop(std::stop_token stop)
{
    nameThread("zorv-render");
    const QSize size = canvases_.size();
    // Each thread makes its own finisher and scratch space once, so neither is shared between
    // threads.
    const std::unique_ptr<FrameFinisher> finisher = finisher_ ? finisher_() : nullptr;
    RecordingRenderer::Scratch scratch;
    for (;;) {
        std::shared_ptr<Slot> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [&] { return !jobs_.empty(); });
            if (stop.stop_requested())
                return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        // A canvas that failed half drawn may come round again: nothing after a failure is
        // handed out.
        ImagePool::Taken taken = canvases_.take();
        QImage canvas = std::move(taken.image);
        std::optional<QString> error;
        std::shared_ptr<void> finished;
        // An empty canvas size is reported as too large; otherwise a null canvas counts as the
        // pool failing to allocate.
        if (canvas.isNull() || size.isEmpty()) {
            error = size.isEmpty() ? QStringLiteral("the output size is too large")
                                   : QStringLiteral("out of memory for the output frame");
        } else if (cancelled()) {
            error = QStringLiteral("cancelled");
        } else {
            const QImage source = drawable(*job->source);
            error = source.isNull() ? std::optional(QStringLiteral("out of memory for the video frame"))
                                    : renderer_->render(source, job->time, canvas, taken.reused, &scratch);
            // Finishing runs only after a successful draw; if it fails, its text becomes the
            // slot's error and the canvas is dropped.
            if (!error && finisher) {
                auto made = finisher->finish(canvas);
                if (made)
                    finished = std::move(made.value());
                else
                    error = made.error();
            }
        }
        std::lock_guard lock(mutex_);
        // The source picture is released as soon as its slot is drawn, so pictures don't pile up
        // in finished slots waiting for the consumer.
        job->source.reset();
        if (error)
            job->error = std::move(error);
        else {
            job->image = std::move(canvas);
            job->finished = std::move(finished);
        }
        job->done = true;
        // Counted for failed draws too.
        drawn_.fetch_add(1);
        changed_.notify_all();
    }
}

// Waits until the front slot is done and hands it out. A repeat returns last_ and lastFinished_,
// so its Frame shares the picture drawn before.
Expected<std::optional<RecordingCompositor::Frame>, RecordingError> RecordingCompositor::next()
{
    std::unique_lock lock(mutex_);
    // After any error or the end, every later call returns an empty result at once.
    if (ended_)
        return std::optional<Frame> {};
    for (;;) {
        if (cancelled()) {
            ended_ = true;
            return Unexpected(RecordingError::cancelled());
        }
        // Only the front slot counts: a later slot already drawn waits until every earlier one is
        // handed out.
        if (!slots_.empty() && slots_.front()->done) {
            const std::shared_ptr<Slot> slot = slots_.front();
            slots_.pop_front();
            ++handedOut_;
            // Wakes the decoder, which may be waiting for room in the window.
            changed_.notify_all();
            if (slot->error) {
                ended_ = true;
                return Unexpected(RecordingError::writeFailed(
                    "the frame at " + seconds(slot->time) + " couldn't be drawn: " + slot->error->toStdString()));
            }
            if (slot->repeated) {
                repeated_.fetch_add(1);
            } else {
                last_ = std::move(slot->image);
                lastFinished_ = std::move(slot->finished);
            }
            return std::optional(Frame { slot->time, last_, slot->repeated, lastFinished_ });
        }
        // Example: a source failing while decoding index 5 has queued slots 0 to 4; the error
        // comes only after those five are handed out, when handedOut_ reaches 5.
        if (failure_ && handedOut_ >= failureIndex_ && slots_.empty()) {
            ended_ = true;
            return Unexpected(*failure_);
        }
        // Checked after the failure, so a failed source is not reported as a plain end.
        if (decodeDone_ && slots_.empty()) {
            ended_ = true;
            return std::optional<Frame> {};
        }
        // Cancelling sets a flag nobody signals: look again now and then.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

} // namespace zorv
