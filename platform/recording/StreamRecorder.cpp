#include "platform/recording/StreamRecorder.h"

#include "core/util/Log.h"
#include "platform/engines/MediaEngine.h"
#include "platform/process/ProcessHeap.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>
#include <thread>

namespace zorv {

namespace {

// Capture buffers kept for the source to fill again: enough for the frames that are usually on
// their way to the converter; more in flight are allocated and freed as they come.
constexpr std::size_t kSpareFrames = 4;

// Only a regular file is ever removed: never a link, a device or a folder given as the path.
void removeRecordingFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
        std::filesystem::remove(file, error);
}

} // namespace

Expected<std::unique_ptr<StreamRecorder>, RecordingError> StreamRecorder::make(StreamRecorderParts parts)
{
    if (!parts.video)
        return Unexpected(RecordingError::captureFailed("nothing to record from"));
    Mp4WriterSettings settings;
    settings.video = parts.videoSize;
    settings.encoding = VideoEncoding::choose(parts.videoSize.width, parts.videoSize.height, parts.fps);
    if (parts.systemAudio)
        settings.audioTracks.push_back(parts.systemAudio->channels());
    if (parts.microphone)
        settings.audioTracks.push_back(parts.microphone->channels());
    // A crash keeps all but about the last second or so; a disk found full only when the first
    // fragment is written is reported then, like any later write failure.
    settings.fragmented = true;
    const bool waits = parts.writerWaits ? parts.writerWaits() : !parts.openWriter && !mediaEngineLoaded();
    if (waits) {
        // The first recording of the process: capture needn't wait for the engine's load.
        std::unique_ptr<StreamRecorder> recorder(new StreamRecorder(std::move(parts), settings, nullptr, nullptr));
        recorder->writerState_ = Writer::waiting;
        recorder->budget_.setWaitLimit(std::max(recorder->budget_.waitLimit(), FrameBudget::kEngineLoadWait));
        recorder->gate_ = std::make_shared<WriterGate>();
        recorder->gate_->recorder = recorder.get();
        return recorder;
    }
    auto writer = parts.openWriter ? parts.openWriter(parts.file, settings) : Mp4Writer::open(parts.file, settings);
    if (!writer)
        return Unexpected(writer.error());
    auto converter = FrameConverter::make(parts.videoSize, (*writer)->pictureLayout());
    if (!converter)
        return Unexpected(converter.error());
    return std::unique_ptr<StreamRecorder>(
        new StreamRecorder(std::move(parts), settings, std::move(*writer), std::move(*converter)));
}

StreamRecorder::StreamRecorder(StreamRecorderParts parts, Mp4WriterSettings settings, std::unique_ptr<Mp4Writer> writer,
    std::unique_ptr<FrameConverter> converter)
    : parts_(std::move(parts))
    , settings_(std::move(settings))
    , writer_(std::move(writer))
    , converter_(std::move(converter))
    , budget_(parts_.queueLimits.value_or(FrameBudget::forRecording(parts_.fps)),
          parts_.queueWait.value_or(FrameBudget::kRecordingWait))
    , session_(parts_.fps)
    , encoderQueue_(std::make_unique<SerialQueue>("zorv.encoder"))
    , converterQueue_(std::make_unique<SerialQueue>("zorv.convert"))
    , recorderQueue_(std::make_unique<SerialQueue>("zorv.recorder"))
{
}

StreamRecorder::~StreamRecorder()
{
    // A recorder dropped without stop or cancel leaves its file as it stands; the caller
    // decides whether to delete it.
    closeGate();
    disconnect();
}

void StreamRecorder::closeGate()
{
    if (!gate_)
        return;
    std::lock_guard lock(gate_->mutex);
    gate_->recorder = nullptr;
}

void StreamRecorder::openWriter(bool report)
{
    // Cancelled meanwhile: nothing is opened any more.
    if (writerState_ != Writer::waiting || state_ == State::stopped)
        return;
    auto writer
        = parts_.openWriter ? parts_.openWriter(parts_.file, settings_) : Mp4Writer::open(parts_.file, settings_);
    Expected<std::unique_ptr<FrameConverter>, RecordingError> converter = writer
        ? FrameConverter::make(parts_.videoSize, (*writer)->pictureLayout())
        : Expected<std::unique_ptr<FrameConverter>, RecordingError>(Unexpected(writer.error()));
    if (!converter) {
        if (writer) {
            (*writer)->abandon();
            removeRecordingFile(parts_.file);
        }
        writerState_ = Writer::failed;
        openFailure_ = converter.error();
        dropHeld();
        if (report && !reported_ && state_ != State::stopped) {
            reported_ = true;
            if (onOpenFailed)
                onOpenFailed(*openFailure_);
            else if (onUnexpectedStop)
                onUnexpectedStop(*openFailure_);
        }
        return;
    }
    // Set before anything reaches the converter's and the encoder's queues, which use them.
    writer_ = std::move(*writer);
    converter_ = std::move(*converter);
    writerState_ = Writer::open;
    // What waited is on its way to the file, with the room it took; later frames wait no longer
    // than usual.
    for (HeldFrame& held : heldFrames_)
        sendFrame(std::move(held.frame), held.fileTime, true);
    for (HeldSound& held : heldSound_)
        sendSound(held.track, std::move(held.block), held.fileTime);
    heldFrames_.clear();
    heldSound_.clear();
    budget_.setWaitLimit(parts_.queueWait.value_or(FrameBudget::kRecordingWait));
}

void StreamRecorder::dropHeld()
{
    for (HeldFrame& held : heldFrames_) {
        budget_.give(held.frame.bgrx.size(), held.frame.time);
        recycle(std::move(held.frame.bgrx));
    }
    heldFrames_.clear();
    heldFrames_.shrink_to_fit();
    heldSound_.clear();
    heldSound_.shrink_to_fit();
}

void StreamRecorder::disconnect()
{
    // Each connection waits for its source's thread, so nothing arrives after this.
    connections_.clear();
}

std::optional<RecordingError> StreamRecorder::start()
{
    if (state_ != State::created)
        return RecordingError::captureFailed("this recorder was already used");
    // Recording from the first frame on, so that a source failing at once is reported; a start
    // that fails leaves the recorder used up, and what its sources said before is not reported.
    state_ = State::recording;
    auto failed = [this](const std::string& reason) {
        recorderQueue_->post([this, reason] { reportStop(RecordingError::captureFailed(reason)); });
    };
    auto video = parts_.video->connect({
        .deliver = [this](VideoFrame&& frame) { deliverFrame(std::move(frame)); },
        .failed = failed,
        .spare = [this] { return spareFrame(); },
    });
    if (!video) {
        state_ = State::stopped;
        return RecordingError::captureFailed(video.error());
    }
    connections_.push_back(std::move(*video));
    std::size_t track = 0;
    for (AudioSource* source : { parts_.systemAudio.get(), parts_.microphone.get() }) {
        if (!source)
            continue;
        auto audio = source->connect({
            .deliver =
                [this, track](AudioBlock&& block) {
                    heardUntil_[track].store(block.time + static_cast<double>(block.frames()) / kRecordingSampleRate);
                    recorderQueue_->post(
                        [this, track, b = std::move(block)]() mutable { receiveAudio(track, std::move(b)); });
                },
            .failed = failed,
            .spare = nullptr, // sound blocks are small: allocating them is cheap
        });
        if (!audio) {
            state_ = State::stopped;
            disconnect();
            return RecordingError::captureFailed(audio.error());
        }
        connections_.push_back(std::move(*audio));
        ++track;
    }
    if (gate_) {
        // Asked only now: while a library is being mapped no thread can be created, so the
        // sources' threads go first.
        auto ready = [gate = gate_] {
            std::lock_guard lock(gate->mutex);
            if (StreamRecorder* self = gate->recorder)
                self->recorderQueue_->post([self] { self->openWriter(true); });
        };
        if (parts_.whenWriterReady)
            parts_.whenWriterReady(std::move(ready));
        else
            loadMediaEngine([ready](const std::optional<EngineError>&) { ready(); });
    }
    return std::nullopt;
}

void StreamRecorder::pause()
{
    const double now = hostClockNow();
    recorderQueue_->post([this, now] { session_.pause(now); });
}

void StreamRecorder::resume()
{
    const double now = hostClockNow();
    recorderQueue_->post([this, now] { session_.resume(now); });
}

void StreamRecorder::deliverFrame(VideoFrame&& frame)
{
    // Decided here, before anything queues: the capture never waits, and what waits is bounded.
    if (budget_.take(frame.bgrx.size(), frame.time)) {
        recorderQueue_->post([this, f = std::move(frame)]() mutable { receiveFrame(std::move(f)); });
        return;
    }
    const double time = frame.time;
    recycle(std::move(frame.bgrx));
    recorderQueue_->post([this, time] { missFrame(time); });
}

VideoFrame StreamRecorder::spareFrame()
{
    VideoFrame frame;
    std::lock_guard lock(sparesMutex_);
    if (!spares_.empty()) {
        frame.bgrx = std::move(spares_.back());
        spares_.pop_back();
    }
    return frame;
}

void StreamRecorder::recycle(std::vector<std::uint8_t>&& buffer)
{
    if (buffer.capacity() == 0)
        return;
    std::vector<std::uint8_t> freed;
    std::lock_guard lock(sparesMutex_);
    if (spares_.size() < kSpareFrames && state_ == State::recording)
        spares_.push_back(std::move(buffer));
    else
        freed = std::move(buffer); // freed outside the lock
}

void StreamRecorder::missFrame(double time)
{
    const bool wasStarted = session_.started();
    const bool paused = session_.paused();
    // Still called, so that a first frame without room begins the file all the same.
    session_.admitVideo(time, false);
    if (!paused && (wasStarted || session_.started()))
        ++framesDropped_;
}

void StreamRecorder::receiveFrame(VideoFrame&& frame)
{
    const std::size_t capturedBytes = frame.bgrx.size();
    const double captured = frame.time;
    const bool opensFile = !session_.hasFrames();
    const std::optional<double> fileTime = session_.admitVideo(captured);
    if (!fileTime || writerState_ == Writer::failed) {
        budget_.give(capturedBytes, captured);
        recycle(std::move(frame.bgrx));
        return;
    }
    if (writerState_ == Writer::waiting) {
        heldFrames_.push_back({ std::move(frame), *fileTime, opensFile });
        return;
    }
    sendFrame(std::move(frame), *fileTime, opensFile);
}

void StreamRecorder::sendFrame(VideoFrame&& frame, double fileTime, bool exempt)
{
    const std::size_t capturedBytes = frame.bgrx.size();
    const double captured = frame.time;
    converterQueue_->post([this, f = std::move(frame), t = fileTime, captured, capturedBytes, exempt]() mutable {
        if (!stillInTime(captured, capturedBytes, exempt)) {
            recycle(std::move(f.bgrx));
            return;
        }
        auto picture = converter_->convert(f);
        recycle(std::move(f.bgrx));
        if (!picture) {
            budget_.give(capturedBytes, captured);
            ++framesDropped_;
            return;
        }
        const std::size_t pictureBytes = (*picture)->bytes();
        budget_.change(capturedBytes, pictureBytes);
        auto shared = std::make_shared<VideoPicturePtr>(std::move(*picture));
        encoderQueue_->post([this, shared, t, captured, pictureBytes, exempt] {
            if (!stillInTime(captured, pictureBytes, exempt))
                return;
            writer_->writeVideo(std::move(*shared), t);
            budget_.give(pictureBytes, captured);
            ++framesWritten_;
            checkWriter();
        });
    });
}

bool StreamRecorder::stillInTime(double captured, std::size_t bytes, bool exempt)
{
    if ((!hurried_ && budget_.inTime(captured, hostClockNow())) || exempt)
        return true;
    budget_.give(bytes, captured);
    ++framesDropped_;
    return false;
}

void StreamRecorder::receiveAudio(std::size_t track, AudioBlock&& block)
{
    if (stoppedAt_) {
        // Sound heard after the stop doesn't belong in the file.
        const double kept = (*stoppedAt_ - block.time) * kRecordingSampleRate;
        if (kept <= 0)
            return;
        if (kept < static_cast<double>(block.frames()))
            block.samples.resize(static_cast<std::size_t>(kept) * static_cast<std::size_t>(block.channels));
    }
    const std::optional<double> fileTime = session_.admitAudio(block.time);
    if (!fileTime || writerState_ == Writer::failed)
        return;
    if (writerState_ == Writer::waiting) {
        // As long as the frames that wait: sound is small, but a load may never end.
        if (*fileTime <= FrameBudget::kEngineLoadWait)
            heldSound_.push_back({ track, std::move(block), *fileTime });
        return;
    }
    sendSound(track, std::move(block), *fileTime);
}

void StreamRecorder::sendSound(std::size_t track, AudioBlock&& block, double fileTime)
{
    encoderQueue_->post([this, track, b = std::move(block), t = fileTime] {
        writer_->writeAudio(track, b, t);
        checkWriter();
    });
}

void StreamRecorder::checkWriter()
{
    if (writer_->failure() && !writeFailureSeen_.exchange(true))
        recorderQueue_->post([this, error = *writer_->failure()] { reportStop(error); });
}

void StreamRecorder::reportStop(const RecordingError& error)
{
    if (reported_ || state_ != State::recording)
        return;
    reported_ = true;
    if (onUnexpectedStop)
        onUnexpectedStop(error);
}

void StreamRecorder::afterPending(const std::function<void()>& task)
{
    std::promise<void> done;
    recorderQueue_->post([&] {
        converterQueue_->post([&] {
            encoderQueue_->post([&] {
                task();
                done.set_value();
            });
        });
    });
    done.get_future().wait();
}

std::optional<RecordingError> StreamRecorder::stop()
{
    if (state_ == State::stopped)
        return RecordingError::writeFailed("the recording was already stopped");
    if (recorderQueue_->isCurrent()) // from inside onUnexpectedStop: waiting here would never end
        return RecordingError::writeFailed("the recording was stopped from the recorder's own thread");
    const double now = hostClockNow();
    stopTime_ = now;
    recorderQueue_->sync([&] { stoppedAt_ = now; });
    awaitSoundUntil(now);
    disconnect();
    // Stopped before the engine came in: the held frames go into the file once it has (a quit
    // ends that wait).
    closeGate();
    std::optional<double> end;
    std::optional<RecordingError> unopened;
    recorderQueue_->sync([&] {
        openWriter(false);
        end = session_.end(now);
        unopened = openFailure_;
    });
    state_ = State::stopped;
    std::optional<RecordingError> result;
    if (unopened) {
        releaseBuffers();
        removeRecordingFile(parts_.file);
        return unopened;
    }
    if (!end) {
        afterPending([this] { writer_->abandon(); });
        releaseBuffers();
        removeRecordingFile(parts_.file);
        return RecordingError::noFrames();
    }
    afterPending([&] { result = writer_->finish(*end); });
    releaseBuffers();
    const FrameBudget::Use waited = budget_.peak();
    char summary[160];
    std::snprintf(summary, sizeof summary,
        "recorded %lld frames, dropped %d; at most %d frames (%.0f MiB) waited, the longest %.2f s",
        framesWritten_.load(), framesDropped_.load(), waited.frames, static_cast<double>(waited.bytes) / (1 << 20),
        budget_.longestWait());
    logText(summary);
    return result;
}

void StreamRecorder::releaseBuffers()
{
    // Every queue is empty and every source disconnected: nothing touches these any more.
    recorderQueue_->sync([this] { dropHeld(); });
    converterQueue_->sync([this] { converter_.reset(); });
    {
        std::lock_guard lock(sparesMutex_);
        spares_.clear();
        spares_.shrink_to_fit();
    }
    trimHeap();
}

void StreamRecorder::awaitSoundUntil(double host)
{
    // The sound server hands over what it heard with some delay, longer on a busy machine: give
    // it a moment so the end of the recording keeps its sound.
    constexpr auto kGrace = std::chrono::milliseconds(600);
    constexpr double kTolerance = 0.03;
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    const std::size_t tracks = (parts_.systemAudio ? 1 : 0) + (parts_.microphone ? 1 : 0);
    auto heard = [&] {
        for (std::size_t track = 0; track < tracks; ++track)
            if (heardUntil_[track].load() < host - kTolerance)
                return false;
        return true;
    };
    while (!heard() && !hurried_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void StreamRecorder::cancel()
{
    if (recorderQueue_->isCurrent())
        return;
    closeGate();
    disconnect();
    state_ = State::stopped;
    afterPending([this] {
        if (writer_)
            writer_->abandon();
    });
    releaseBuffers();
    removeRecordingFile(parts_.file);
}

RecordingTimeline StreamRecorder::timeline() const
{
    if (recorderQueue_->isCurrent())
        return session_.timeline();
    RecordingTimeline timeline;
    recorderQueue_->sync([&] { timeline = session_.timeline(); });
    return timeline;
}

} // namespace zorv
