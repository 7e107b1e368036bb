#pragma once

#include "core/recording/StreamSession.h"
#include "platform/recording/FrameConverter.h"
#include "platform/recording/MediaSource.h"
#include "platform/recording/Mp4Writer.h"
#include "platform/recording/ScreenRecorder.h"
#include "platform/recording/SerialQueue.h"

#include <array>
#include <atomic>
#include <memory>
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
};

// The recorder as a pipeline: sources push frames and sound onto the recorder's queue, which
// keeps the time (pauses, the file's start) and drops what doesn't belong in the file; frames go
// on to their own converter thread and then, with the sound, to the encoder thread that writes
// the file. At most a few frames are in flight; a frame arriving when they are taken is dropped
// rather than waited for.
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
    RecordingTimeline timeline() const override;

    // Frames dropped because the converter and encoder were busy. Any thread.
    int framesDropped() const { return framesDropped_.load(); }

private:
    enum class State { created, recording, stopped };

    StreamRecorder(StreamRecorderParts parts, std::unique_ptr<Mp4Writer> writer);
    // On the recorder's queue:
    void receiveFrame(VideoFrame&& frame);
    void receiveAudio(std::size_t track, AudioBlock&& block);
    void reportStop(const RecordingError& error);
    // On the encoder's queue:
    void checkWriter();
    // Runs `task` on the encoder's queue after everything already on its way there, and waits.
    void afterPending(const std::function<void()>& task);
    void disconnect();
    // Waits, briefly, until every sound track has delivered what was heard up to `host`.
    void awaitSoundUntil(double host);

    StreamRecorderParts parts_;
    std::unique_ptr<Mp4Writer> writer_; // encoder queue only
    FrameConverter converter_; // converter queue only
    StreamSession session_; // recorder queue only
    bool reported_ = false; // recorder queue only
    std::atomic<bool> writeFailureSeen_ { false };
    std::atomic<int> framesInFlight_ { 0 };
    std::atomic<int> framesDropped_ { 0 };
    // Host time up to which each sound track has been delivered (system sound, then microphone).
    std::array<std::atomic<double>, 2> heardUntil_ { 0.0, 0.0 };
    std::optional<double> stoppedAt_; // host time of the stop; on the recorder's queue
    std::atomic<State> state_ { State::created }; // changed by the controlling thread only

    // Last, so they go first: sources stop before the queues drain, and each queue drains into
    // the next before that one goes.
    std::unique_ptr<SerialQueue> encoderQueue_;
    std::unique_ptr<SerialQueue> converterQueue_;
    std::unique_ptr<SerialQueue> recorderQueue_;
    std::vector<std::unique_ptr<SourceConnection>> connections_;
};

} // namespace zorv
