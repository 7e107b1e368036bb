#pragma once

#include "core/recording/FrameBudget.h"
#include "core/recording/StreamSession.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/recording/MediaSource.h"
#include "platform/recording/ScreenRecorder.h"
#include "platform/recording/SerialQueue.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zorv {

// What a recorder is made of: where its pictures and sound come from and what it writes.
struct StreamRecorderParts {
    std::unique_ptr<VideoSource> video;
    std::unique_ptr<AudioSource> systemAudio; // optional: the computer's sound, a track of its own
    std::unique_ptr<AudioSource> microphone; // optional: a further track
    PixelSize videoSize;
    int fps = 30;
    std::filesystem::path file;
    std::string backendName = "x11";
    bool leavesOutOwnWindows = true; // what the video source's pictures leave out
    // How much may wait between capture and file; FrameBudget::forRecording(fps) when unset.
    std::optional<FrameBudget::Use> queueLimits;
    // How long a frame may wait for the encoder; FrameBudget::kRecordingWait when unset.
    std::optional<double> queueWait;
    // Opens the file's writer; the video engine's Mp4Writer::open when unset (tests pass their own).
    std::function<Expected<std::unique_ptr<Mp4Writer>, RecordingError>(
        const std::filesystem::path&, const Mp4WriterSettings&)>
        openWriter;
    // Whether openWriter would now wait for the engine it needs, and how to hear (`ready`, once,
    // on any thread) that it no longer would. Unset: the video engine's load (where openWriter is
    // given, it never waits). Where it would wait, the recorder is made without its writer and
    // captures from its start all the same; what it captures meanwhile waits for the writer
    // (FrameBudget::kEngineLoadWait), so the file still begins with the first frame.
    std::function<bool()> writerWaits;
    std::function<void(std::function<void()> ready)> whenWriterReady;
};

// The recorder as a pipeline: the video source grabs on its own thread at a steady rate and never
// waits for the encoder. Each frame takes room in a budget (frames, bytes and time) before it goes
// on to the recorder's queue, which keeps the time (pauses, the file's start) and drops what
// doesn't belong in the file; frames go on to their own converter thread and then, with the
// sound, to the encoder thread that writes the file, where they give their room back. A frame
// that finds no room, or that waited too long for the converter or the encoder, is dropped and
// counted: on a busy machine the video gets fewer frames rather than falling behind, so a crash
// loses only the last moments. Spent capture buffers go back to the source, and every buffer is
// freed when the recording ends.
class StreamRecorder final : public ScreenRecorder {
public:
    // Creates the file and its encoders for the video size and the sources given.
    static Expected<std::unique_ptr<StreamRecorder>, RecordingError> make(StreamRecorderParts parts);
    ~StreamRecorder() override;

    std::string_view backendName() const override { return parts_.backendName; }
    PixelSize videoSize() const override { return parts_.videoSize; }
    bool leavesOutOwnWindows() const override { return parts_.leavesOutOwnWindows; }
    std::optional<RecordingError> start() override;
    void pause() override;
    void resume() override;
    std::optional<RecordingError> stop() override;
    void cancel() override;
    void hurry() override { hurried_ = true; }
    RecordingTimeline timeline() const override;
    std::optional<FrameTally> frameTally() const override { return FrameTally { framesWritten(), framesDropped() }; }

    // Frames lost while recording: no room left while the encoder was behind, or a frame that
    // couldn't be converted. Any thread.
    int framesDropped() const { return framesDropped_.load(); }
    // Frames handed to the encoder. Any thread.
    long long framesWritten() const { return framesWritten_.load(); }
    // The room frames may take between capture and file, what they take now and the most they
    // took at once. Any thread.
    FrameBudget::Use queueLimits() const { return budget_.limits(); }
    FrameBudget::Use queueNow() const { return budget_.now(); }
    FrameBudget::Use queuePeak() const { return budget_.peak(); }
    // The longest a frame waited between its capture and the encoder. Any thread.
    double longestWait() const { return budget_.longestWait(); }
    // The host time the stop took, where the file ends unless it was paused then; nothing before
    // a stop. On the thread that stopped it.
    std::optional<double> stopTime() const { return stopTime_; }

private:
    enum class State { created, recording, stopped };
    enum class Writer { waiting, open, failed };
    // Captured while the writer waits for its engine.
    struct HeldFrame {
        VideoFrame frame;
        double fileTime = 0;
        bool opensFile = false;
    };
    struct HeldSound {
        std::size_t track = 0;
        AudioBlock block;
        double fileTime = 0;
    };
    // The engine's answer may come after the recorder is gone: it reaches the recorder through
    // this, which the recorder closes as it goes.
    struct WriterGate {
        std::mutex mutex;
        StreamRecorder* recorder = nullptr;
    };

    StreamRecorder(StreamRecorderParts parts, Mp4WriterSettings settings, std::unique_ptr<Mp4Writer> writer,
        std::unique_ptr<FrameConverter> converter);
    // On the recorder's queue: opens the writer that waited for its engine, waiting for that if
    // need be, and hands it what was held; on failure frees it and, if `report`, reports it.
    void openWriter(bool report);
    void sendFrame(VideoFrame&& frame, double fileTime, bool exempt);
    void sendSound(std::size_t track, AudioBlock&& block, double fileTime);
    void dropHeld();
    void closeGate();
    // On the source's thread:
    void deliverFrame(VideoFrame&& frame);
    VideoFrame spareFrame();
    // Any thread:
    void recycle(std::vector<std::uint8_t>&& buffer);
    // On the recorder's queue:
    void receiveFrame(VideoFrame&& frame);
    // On the converter's or the encoder's queue: false, with the frame given back and counted as
    // dropped, when it waited too long. The frame that begins the file always goes on.
    bool stillInTime(double captured, std::size_t bytes, bool exempt);
    void missFrame(double time);
    void receiveAudio(std::size_t track, AudioBlock&& block);
    void reportStop(const RecordingError& error);
    // On the encoder's queue:
    void checkWriter();
    // Runs `task` on the encoder's queue after everything already on its way there, and waits.
    void afterPending(const std::function<void()>& task);
    void disconnect();
    // After the last frame: frees the encoders, the converter and the spare buffers, and hands
    // what the heap keeps back to the system.
    void releaseBuffers();
    // Waits, briefly, until every sound track has delivered what was heard up to `host`.
    void awaitSoundUntil(double host);

    StreamRecorderParts parts_;
    const Mp4WriterSettings settings_;
    std::shared_ptr<WriterGate> gate_;
    // On the recorder's queue: whether the writer is open, and what waits for it meanwhile.
    Writer writerState_ = Writer::open;
    std::optional<RecordingError> openFailure_;
    std::vector<HeldFrame> heldFrames_;
    std::vector<HeldSound> heldSound_;
    std::unique_ptr<Mp4Writer> writer_; // encoder queue only, once open
    std::unique_ptr<FrameConverter> converter_; // converter queue only
    FrameBudget budget_;
    std::mutex sparesMutex_;
    std::vector<std::vector<std::uint8_t>> spares_; // capture buffers to fill again
    StreamSession session_; // recorder queue only
    bool reported_ = false; // recorder queue only
    std::atomic<bool> writeFailureSeen_ { false };
    std::atomic<bool> hurried_ { false }; // quitting: what still waits for the file is dropped
    std::atomic<int> framesDropped_ { 0 };
    std::atomic<long long> framesWritten_ { 0 };
    // Host time up to which each sound track has been delivered (system sound, then microphone).
    std::array<std::atomic<double>, 2> heardUntil_ { 0.0, 0.0 };
    std::optional<double> stoppedAt_; // host time of the stop; on the recorder's queue
    std::atomic<State> state_ { State::created }; // changed by the controlling thread only
    std::optional<double> stopTime_; // controlling thread only

    // Last, so they go first: sources stop before the queues drain, and each queue drains into
    // the next before that one goes.
    std::unique_ptr<SerialQueue> encoderQueue_;
    std::unique_ptr<SerialQueue> converterQueue_;
    std::unique_ptr<SerialQueue> recorderQueue_;
    std::vector<std::unique_ptr<SourceConnection>> connections_;
};

} // namespace zorv
