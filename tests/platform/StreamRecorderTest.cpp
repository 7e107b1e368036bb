#include "platform/recording/StreamRecorder.h"
#include "fakes/FakeAudioSource.h"
#include "fakes/FakeVideoSource.h"
#include "platform/engines/MediaEngine.h"
#include "platform/engines/VideoDecoder.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::FakeAudioSource;
using test::FakeVideoSource;

void waitFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Collects the unexpected stop a recorder reports from its own thread.
struct StopCatcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<RecordingError> error;
    int calls = 0;

    void attach(ScreenRecorder& recorder)
    {
        recorder.onUnexpectedStop = [this](const RecordingError& e) {
            std::lock_guard lock(mutex);
            error = e;
            ++calls;
            changed.notify_all();
        };
    }
    bool wait()
    {
        std::unique_lock lock(mutex);
        // Only a guard against a stop that never comes: a sanitized encoder on a busy machine may
        // take a while to fill a file.
        return changed.wait_for(lock, std::chrono::milliseconds(test::kPatience), [this] { return error.has_value(); });
    }
};

class StreamRecorderTest : public ::testing::Test {
protected:
    // The video engine is in, as for every recording after a process's first, whose test holds
    // the engine back itself.
    void SetUp() override { ASSERT_FALSE(mediaEngineFailure()); }

    // A busy machine may drop frames while the encoder catches up; each delivered frame is either
    // in the file or counted as dropped; some always make it into the file.
    static void expectEveryFrameAccountedFor(const nlohmann::json& video, const StreamRecorder& recorder, int delivered)
    {
        const int recorded = std::stoi(video.value("nb_read_frames", "0"));
        EXPECT_EQ(recorded + recorder.framesDropped(), delivered)
            << recorded << " recorded, " << recorder.framesDropped() << " dropped";
        EXPECT_GT(recorded, 0);
    }

    std::unique_ptr<StreamRecorder> make(std::unique_ptr<FakeVideoSource> video, int fps,
        std::unique_ptr<FakeAudioSource> system = nullptr, std::unique_ptr<FakeAudioSource> mic = nullptr,
        std::optional<FrameBudget::Use> queueLimits = std::nullopt)
    {
        videoSource = video.get();
        StreamRecorderParts parts;
        parts.videoSize = video->frameSize();
        parts.video = std::move(video);
        parts.systemAudio = std::move(system);
        parts.microphone = std::move(mic);
        parts.fps = fps;
        parts.file = file;
        parts.backendName = "fake";
        parts.queueLimits = queueLimits;
        auto made = StreamRecorder::make(std::move(parts));
        EXPECT_TRUE(made) << made.error().description();
        return made ? std::move(*made) : nullptr;
    }

    // How long each stretch of a recording around a pause lasted as the recorder took them: it
    // reads the clock within each call, and a busy machine may stretch the time between the
    // test's reading and the recorder's, so the file must follow what the recorder saw.
    struct Stretches {
        double before = 0;
        // Where the recording stopped while paused, the recorder keeps no pause: it was taken
        // between `before` and this much later.
        double beforeSlack = 0;
        double paused = 0;
        double after = 0;
        double recorded() const { return before + after; }
    };

    // Records `before` seconds, pauses for `paused` and, unless `after` is none, resumes for that
    // long; then stops. Nothing when a step failed.
    static std::optional<Stretches> recordAroundAPause(
        StreamRecorder& recorder, double before, double paused, std::optional<double> after)
    {
        if (recorder.start())
            return std::nullopt;
        waitFor(before);
        const double pausing = hostClockNow();
        recorder.pause();
        const double pausedAt = hostClockNow();
        waitFor(paused);
        double resuming = 0;
        double resumedAt = 0;
        if (after) {
            resuming = hostClockNow();
            recorder.resume();
            resumedAt = hostClockNow();
            waitFor(*after);
        }
        const auto stopped = recorder.stop();
        EXPECT_FALSE(stopped) << stopped->description();
        if (stopped || !recorder.stopTime())
            return std::nullopt;
        const RecordingTimeline timeline = recorder.timeline();
        Stretches took;
        if (!after) {
            EXPECT_TRUE(timeline.pauses.empty());
            // The file begins with the first frame, which a busy machine may deliver a little late.
            took.before = pausing - timeline.start;
            took.beforeSlack = pausedAt - pausing;
            return took;
        }
        if (timeline.pauses.size() != 1) {
            ADD_FAILURE() << timeline.pauses.size() << " pauses";
            return std::nullopt;
        }
        const RecordingTimeline::Pause pause = timeline.pauses[0];
        EXPECT_GE(pause.lower, pausing) << "the pause takes the time of its call";
        EXPECT_LE(pause.lower, pausedAt);
        EXPECT_GE(pause.upper, resuming) << "and so does the resume";
        EXPECT_LE(pause.upper, resumedAt);
        took.before = pause.lower - timeline.start;
        took.paused = pause.upper - pause.lower;
        took.after = *recorder.stopTime() - pause.upper;
        return took;
    }

    // A recorder of 320 × 240 frames at 30 a second into the writer `writer` makes.
    std::unique_ptr<StreamRecorder> makeWriting(
        std::function<std::unique_ptr<Mp4Writer>()> writer, std::optional<double> queueWait = std::nullopt)
    {
        auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
        videoSource = source.get();
        StreamRecorderParts parts;
        parts.videoSize = source->frameSize();
        parts.video = std::move(source);
        parts.fps = 30;
        parts.file = file;
        parts.queueWait = queueWait;
        parts.openWriter = [writer](const std::filesystem::path&,
                               const Mp4WriterSettings&) -> Expected<std::unique_ptr<Mp4Writer>, RecordingError> {
            return writer();
        };
        auto made = StreamRecorder::make(std::move(parts));
        EXPECT_TRUE(made) << made.error().description();
        return made ? std::move(*made) : nullptr;
    }

    test::TempDir dir;
    std::filesystem::path file = dir / "recording.mp4";
    FakeVideoSource* videoSource = nullptr;
};

struct Shape {
    const char* name;
    int width;
    int height;
    int fps;
};

class StreamRecorderShapes : public StreamRecorderTest, public ::testing::WithParamInterface<Shape> { };

TEST_P(StreamRecorderShapes, WritesAPlayableH264FileOfTheRightShape)
{
    const Shape shape = GetParam();
    auto source = std::make_unique<FakeVideoSource>(shape.width, shape.height, shape.fps);
    source->frameCount = shape.fps * 3 / 2; // 1.5 s
    auto recorder = make(std::move(source), shape.fps);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->videoSize(), (PixelSize { shape.width, shape.height }));
    const double started = hostClockNow();
    ASSERT_FALSE(recorder->start());
    while (videoSource->delivered < shape.fps * 3 / 2)
        waitFor(0.05);
    waitFor(0.2);
    ASSERT_FALSE(recorder->stop());
    const RecordingTimeline timeline = recorder->timeline();
    ASSERT_TRUE(recorder->stopTime());
    const double stoppedAt = *recorder->stopTime();

    const auto probe = test::probeMedia(file);
    const auto video = test::streamOf(probe, "video");
    ASSERT_TRUE(video.is_object()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("profile", ""), "High");
    EXPECT_EQ(video.value("width", 0), shape.width);
    EXPECT_EQ(video.value("height", 0), shape.height);
    EXPECT_EQ(video.value("pix_fmt", ""), "yuv420p");
    EXPECT_EQ(video.value("color_range", ""), "tv");
    EXPECT_EQ(video.value("color_space", ""), "bt709");
    EXPECT_EQ(video.value("color_transfer", ""), "bt709");
    EXPECT_EQ(video.value("color_primaries", ""), "bt709");
    EXPECT_EQ(video.value("r_frame_rate", ""), std::to_string(shape.fps) + "/1");
    expectEveryFrameAccountedFor(video, *recorder, shape.fps * 3 / 2);
    // The file ends at the stop as the recorder took it, a little after the last frame.
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), stoppedAt - timeline.start, 0.05);
    EXPECT_EQ(test::streamOf(probe, "audio"), nullptr);

    EXPECT_GE(timeline.start, started) << "the file begins at the first frame";
    EXPECT_LT(timeline.start, stoppedAt);
    EXPECT_TRUE(timeline.pauses.empty());
}

INSTANTIATE_TEST_SUITE_P(Shapes, StreamRecorderShapes,
    ::testing::Values(Shape { "small_30", 320, 240, 30 }, Shape { "wide_60", 640, 360, 60 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamRecorderTest, APauseLeavesNoGapInTheFile)
{
    auto recorder = make(std::make_unique<FakeVideoSource>(320, 240, 30), 30);
    ASSERT_TRUE(recorder);
    const auto took = recordAroundAPause(*recorder, 0.6, 0.8, 0.6);
    ASSERT_TRUE(took);

    // The file lasts as long as the recording ran, without the pause; a busy machine may deliver
    // a frame late, but no step between frames holds the paused time.
    const auto probe = test::probeMedia(file);
    const double duration = test::probeNumber(probe["format"], "duration");
    // Pictures sit on the frame grid, where a late one may take the next slot; a quarter of the
    // pause still tells the file apart from one that kept it.
    EXPECT_NEAR(duration, took->recorded(), took->paused / 4)
        << "the paused " << took->paused << " s is not in the file";
    const auto times = test::videoFrameTimes(file);
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.back(), duration);
    // Had the pause stayed in the file, nothing would show in the stretch after it: the frames
    // after the resume follow straight on, however late each came.
    const auto intoThePause = std::count_if(
        times.begin(), times.end(), [&](double t) { return t > took->before && t < took->before + took->paused; });
    EXPECT_GT(intoThePause, 0) << "no jump across the pause";
    const auto before = std::count_if(times.begin(), times.end(), [&](double t) { return t < took->before; });
    EXPECT_GT(before, 0) << "frames from before the pause";
    EXPECT_GT(static_cast<std::ptrdiff_t>(times.size()) - before, 0) << "and from after it";
}

TEST_F(StreamRecorderTest, StoppingWhilePausedEndsTheFileAtThePause)
{
    auto recorder = make(std::make_unique<FakeVideoSource>(320, 240, 30), 30);
    ASSERT_TRUE(recorder);
    const auto took = recordAroundAPause(*recorder, 0.7, 0.8, std::nullopt);
    ASSERT_TRUE(took);
    const double duration = test::probeNumber(test::probeMedia(file)["format"], "duration");
    EXPECT_GE(duration, took->before - 0.05);
    EXPECT_LE(duration, took->before + took->beforeSlack + 0.05);
}

TEST_F(StreamRecorderTest, SoundGoesOnItsOwnTracks)
{
    auto recorder = make(std::make_unique<FakeVideoSource>(320, 240, 30), 30, std::make_unique<FakeAudioSource>(2),
        std::make_unique<FakeAudioSource>(1, 880));
    ASSERT_TRUE(recorder);
    const auto took = recordAroundAPause(*recorder, 0.5, 0.3, 0.7);
    ASSERT_TRUE(took);

    const auto probe = test::probeMedia(file);
    const auto system = test::streamOf(probe, "audio", 0);
    const auto mic = test::streamOf(probe, "audio", 1);
    ASSERT_TRUE(system.is_object() && mic.is_object()) << probe.dump();
    for (const auto& [track, channels] : { std::pair { system, 2 }, std::pair { mic, 1 } }) {
        SCOPED_TRACE(channels);
        EXPECT_EQ(track.value("codec_name", ""), "aac");
        EXPECT_EQ(track.value("sample_rate", ""), "48000");
        EXPECT_EQ(track.value("channels", 0), channels);
        // The sound covers the video without the pause: no hole filled, no overlap.
        EXPECT_NEAR(test::probeNumber(track, "duration"), took->recorded(), 0.1);
    }
    EXPECT_NEAR(test::probeNumber(test::streamOf(probe, "video"), "duration"), took->recorded(), 0.1);
}

TEST_F(StreamRecorderTest, FramesOfAnotherSizeAreScaledToTheVideo)
{
    auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
    source->resizeAfter = 10;
    source->frameCount = 30;
    auto recorder = make(std::move(source), 30);
    ASSERT_TRUE(recorder);
    ASSERT_FALSE(recorder->start());
    while (videoSource->delivered < 30)
        waitFor(0.05);
    ASSERT_FALSE(recorder->stop());
    const auto video = test::streamOf(test::probeMedia(file), "video");
    EXPECT_EQ(video.value("width", 0), 320);
    EXPECT_EQ(video.value("height", 0), 240);
    expectEveryFrameAccountedFor(video, *recorder, 30);
}

TEST_F(StreamRecorderTest, FramesWaitingForTheEncoderStayWithinTheirLimits)
{
    // Noisy 720p frames offered far faster than they are asked for: the queue fills, and what
    // finds no room is dropped and counted instead of piling up in memory.
    constexpr int kFrames = 120;
    const std::size_t captured = std::size_t { 1280 } * 720 * 4;
    const FrameBudget::Use limits { 3, captured * 5 / 2 };
    auto source = std::make_unique<FakeVideoSource>(1280, 720, 240);
    source->frameCount = kFrames;
    source->noisy = true;
    auto recorder = make(std::move(source), 30, nullptr, nullptr, limits);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->queueLimits(), limits);
    ASSERT_FALSE(recorder->start());
    while (videoSource->delivered < kFrames)
        waitFor(0.05);
    ASSERT_FALSE(recorder->stop());

    const FrameBudget::Use peak = recorder->queuePeak();
    EXPECT_GE(peak.frames, 1);
    EXPECT_LE(peak.frames, limits.frames);
    EXPECT_LE(peak.bytes, limits.bytes);
    EXPECT_EQ(recorder->queueNow(), FrameBudget::Use {}) << "every frame gave its room back";
    const auto video = test::streamOf(test::probeMedia(file), "video");
    expectEveryFrameAccountedFor(video, *recorder, kFrames);
    EXPECT_EQ(std::stoll(video.value("nb_read_frames", "0")), recorder->framesWritten());
}

// An encoder that writes nothing; its kinds differ in how they take pictures.
class FakeWriter : public Mp4Writer {
public:
    PictureLayout pictureLayout() const override { return PictureLayout::yuv420p; }
    void writeAudio(std::size_t, const AudioBlock&, double) override { }
    std::optional<RecordingError> finish(double) override { return std::nullopt; }
    void abandon() override { }
    const std::optional<RecordingError>& failure() const override { return failure_; }

private:
    std::optional<RecordingError> failure_;
};

// An encoder on a busy machine: each picture takes a tenth of a second, three frames' time at 30
// a second. It notes when each picture reached it.
class SlowWriter final : public FakeWriter {
public:
    struct Written {
        double fileTime;
        double at; // host clock
    };
    struct Log {
        std::mutex mutex;
        std::vector<Written> written;
        std::size_t count()
        {
            std::lock_guard lock(mutex);
            return written.size();
        }
    };

    explicit SlowWriter(std::shared_ptr<Log> log)
        : log_(std::move(log))
    {
    }
    void writeVideo(VideoPicturePtr, double fileTime) override
    {
        const double at = hostClockNow();
        waitFor(0.1);
        std::lock_guard lock(log_->mutex);
        log_->written.push_back({ fileTime, at });
    }

private:
    std::shared_ptr<Log> log_;
};

TEST_F(StreamRecorderTest, AnEncoderThatFallsBehindGetsFewerFramesNotOlderOnes)
{
    // What a crash loses is what waits between capture and file: bounded in time, not frames.
    auto log = std::make_shared<SlowWriter::Log>();
    const std::unique_ptr<StreamRecorder> made = makeWriting([log] { return std::make_unique<SlowWriter>(log); });
    ASSERT_TRUE(made);
    StreamRecorder& recorder = *made;
    ASSERT_FALSE(recorder.start());
    // Two and a half seconds of the encoder's time, whatever the machine's load.
    while (log->count() < 25)
        waitFor(0.05);
    ASSERT_FALSE(recorder.stop());

    const double start = recorder.timeline().start;
    double longest = 0;
    for (const SlowWriter::Written& w : log->written)
        longest = std::max(longest, w.at - (start + w.fileTime));
    // The wait limit, the picture before it being written, and a busy machine's scheduling.
    EXPECT_LE(longest, FrameBudget::kRecordingWait + 0.1 + 0.5) << log->written.size() << " written";
    EXPECT_LE(recorder.longestWait(), FrameBudget::kRecordingWait + 0.1 + 0.5);
    EXPECT_GT(recorder.framesDropped(), 0);
    EXPECT_EQ(recorder.queueNow(), FrameBudget::Use {}) << "every frame gave its room back";
}

// An encoder held at its first picture until let go, as one on a machine loaded far beyond its
// processors; it counts the pictures that reach it.
class HeldWriter final : public FakeWriter {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int written = 0;
    };

    explicit HeldWriter(std::shared_ptr<Gate> gate)
        : gate_(std::move(gate))
    {
    }
    void writeVideo(VideoPicturePtr, double) override
    {
        std::unique_lock lock(gate_->mutex);
        ++gate_->written;
        gate_->changed.notify_all();
        // The guard only ends a hung test.
        gate_->changed.wait_for(lock, std::chrono::milliseconds(test::kPatience), [this] { return gate_->open; });
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST_F(StreamRecorderTest, AHurriedStopDropsTheFramesStillWaitingForTheEncoder)
{
    auto gate = std::make_shared<HeldWriter::Gate>();
    // Frames may wait as long as they like: only the quit drops them.
    const std::unique_ptr<StreamRecorder> made
        = makeWriting([gate] { return std::make_unique<HeldWriter>(gate); }, 3600);
    ASSERT_TRUE(made);
    StreamRecorder& recorder = *made;
    ASSERT_FALSE(recorder.start());
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(
            lock, std::chrono::milliseconds(test::kPatience), [&] { return gate->written == 1; }));
    }
    // Frames pile up behind the first while the encoder is held.
    const long long before = videoSource->delivered.load();
    while (videoSource->delivered.load() < before + 5)
        waitFor(0.02);

    recorder.hurry();
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    }
    ASSERT_FALSE(recorder.stop());
    EXPECT_EQ(gate->written, 1) << "only the picture the encoder held reached the file";
    EXPECT_EQ(recorder.framesWritten(), 1);
    EXPECT_GE(recorder.framesDropped(), 5);
    // What the saver hears, to tell the user how much was lost.
    EXPECT_EQ(recorder.frameTally(), FrameTally({ recorder.framesWritten(), recorder.framesDropped() }));
    EXPECT_EQ(recorder.queueNow(), FrameBudget::Use {}) << "every frame gave its room back";
}

// The first recording of a process: the writer's engine is still loading when capture begins.
// The test lets the load end, fail, or never end.
TEST_F(StreamRecorderTest, CaptureBeginsWhileTheEngineLoadsAndTheFileStartsWithIt)
{
    struct Engine {
        std::mutex mutex;
        std::function<void()> ready;
        bool fails = false;
        // Ends the load; `ready` is called outside the lock, as the loader's worker would.
        void end(bool failing)
        {
            std::function<void()> call;
            {
                std::lock_guard lock(mutex);
                fails = failing;
                call = std::move(ready);
            }
            if (call)
                call();
        }
    };
    enum class Load { ends, fails, neverEndsAndIsCancelled, neverEndsAndIsStopped };
    struct Row {
        const char* name;
        Load load;
    };
    const Row rows[] = {
        { "ends", Load::ends },
        { "fails", Load::fails },
        { "cancelled_while_loading", Load::neverEndsAndIsCancelled },
        { "stopped_while_loading", Load::neverEndsAndIsStopped },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(file);
        auto engine = std::make_shared<Engine>();
        auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
        videoSource = source.get();
        StreamRecorderParts parts;
        parts.videoSize = source->frameSize();
        parts.video = std::move(source);
        parts.systemAudio = std::make_unique<FakeAudioSource>(2);
        parts.fps = 30;
        parts.file = file;
        parts.writerWaits = [] { return true; };
        parts.whenWriterReady = [engine](std::function<void()> ready) {
            std::lock_guard lock(engine->mutex);
            engine->ready = std::move(ready);
        };
        parts.openWriter
            = [engine](const std::filesystem::path& path,
                  const Mp4WriterSettings& settings) -> Expected<std::unique_ptr<Mp4Writer>, RecordingError> {
            {
                std::lock_guard lock(engine->mutex);
                if (engine->fails)
                    return Unexpected(RecordingError::writeFailed("the video engine couldn't be loaded (test)"));
            }
            return Mp4Writer::open(path, settings);
        };
        auto made = StreamRecorder::make(std::move(parts));
        ASSERT_TRUE(made) << made.error().description();
        std::unique_ptr<StreamRecorder> recorder = std::move(*made);
        StopCatcher stops;
        stops.attach(*recorder);
        StopCatcher openFailures;
        recorder->onOpenFailed = [&openFailures](const RecordingError& e) {
            std::lock_guard lock(openFailures.mutex);
            openFailures.error = e;
            ++openFailures.calls;
            openFailures.changed.notify_all();
        };

        ASSERT_FALSE(recorder->start());
        // Captured while loading, and nothing of the file opened yet.
        while (videoSource->delivered < 10)
            waitFor(0.02);
        EXPECT_FALSE(std::filesystem::exists(file));

        if (row.load == Load::neverEndsAndIsCancelled) {
            // Doesn't wait for the load, and frees what was held.
            recorder->cancel();
            EXPECT_EQ(recorder->queueNow(), FrameBudget::Use {});
            EXPECT_FALSE(std::filesystem::exists(file));
            recorder.reset();
            engine->end(false); // the late answer reaches nothing
            continue;
        }
        if (row.load == Load::fails) {
            engine->end(true);
            ASSERT_TRUE(openFailures.wait());
            EXPECT_EQ(openFailures.error->description(),
                "Couldn't write the video: the video engine couldn't be loaded (test)");
            EXPECT_EQ(openFailures.calls, 1);
            const auto stopped = recorder->stop();
            ASSERT_TRUE(stopped);
            EXPECT_EQ(*stopped, *openFailures.error);
            EXPECT_EQ(recorder->queueNow(), FrameBudget::Use {}) << "what was held is freed";
            EXPECT_EQ(recorder->framesWritten(), 0);
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_EQ(stops.calls, 0);
            continue;
        }
        const double loadEnded = hostClockNow();
        if (row.load == Load::ends) {
            engine->end(false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, test::kPatience));
            const long long delivered = videoSource->delivered;
            while (videoSource->delivered < delivered + 10)
                waitFor(0.02);
        }
        // Stopped while loading: the stop opens the file and keeps what was held.
        ASSERT_FALSE(recorder->stop());
        EXPECT_EQ(openFailures.calls, 0);
        EXPECT_EQ(stops.calls, 0);
        EXPECT_EQ(recorder->queueNow(), FrameBudget::Use {});

        // The file begins with a frame captured before the engine was in, and more than that one
        // frame of the wait is kept.
        const double start = recorder->timeline().start;
        EXPECT_LT(start, loadEnded);
        const std::vector<double> times = test::videoFrameTimes(file);
        const auto waited = std::count_if(times.begin(), times.end(), [&](double t) { return start + t < loadEnded; });
        EXPECT_GE(waited, 2) << times.size() << " frames in the file";
        const auto probe = test::probeMedia(file);
        expectEveryFrameAccountedFor(
            test::streamOf(probe, "video"), *recorder, static_cast<int>(videoSource->delivered.load()));
        EXPECT_FALSE(test::streamOf(probe, "audio").empty()) << "the sound that waited is kept too";
    }
}

TEST_F(StreamRecorderTest, CaptureBuffersGoBackToTheSource)
{
    auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
    source->frameCount = 20;
    auto recorder = make(std::move(source), 30);
    ASSERT_TRUE(recorder);
    ASSERT_FALSE(recorder->start());
    while (videoSource->delivered < 20)
        waitFor(0.05);
    ASSERT_FALSE(recorder->stop());
    // A converted frame's buffer is filled again by a later capture rather than allocated anew.
    EXPECT_GT(videoSource->reused.load(), 0);
    expectEveryFrameAccountedFor(test::streamOf(test::probeMedia(file), "video"), *recorder, 20);
}

TEST_F(StreamRecorderTest, StoppingBeforeAnyFrameRecordsNothing)
{
    auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
    source->frameCount = 0;
    auto recorder = make(std::move(source), 30, std::make_unique<FakeAudioSource>(2));
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the file is made with the recorder";
    ASSERT_FALSE(recorder->start());
    waitFor(0.2);
    const auto error = recorder->stop();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Nothing was recorded");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(StreamRecorderTest, CancellingDeletesTheFile)
{
    for (bool started : { false, true }) {
        SCOPED_TRACE(started);
        auto recorder = make(std::make_unique<FakeVideoSource>(320, 240, 30), 30);
        ASSERT_TRUE(recorder);
        if (started) {
            ASSERT_FALSE(recorder->start());
            waitFor(0.3);
        }
        recorder->cancel();
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(StreamRecorderTest, ASourceStoppingByItselfIsReportedAndWhatWasRecordedIsKept)
{
    auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
    source->failAfter = 15;
    auto recorder = make(std::move(source), 30);
    ASSERT_TRUE(recorder);
    StopCatcher stopped;
    stopped.attach(*recorder);
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(stopped.wait());
    EXPECT_EQ(*stopped.error, RecordingError::captureFailed("the window was closed"));
    ASSERT_FALSE(recorder->stop());
    EXPECT_EQ(stopped.calls, 1);
    const auto video = test::streamOf(test::probeMedia(file), "video");
    expectEveryFrameAccountedFor(video, *recorder, 15);
}

TEST_F(StreamRecorderTest, ACrashKeepsWhatWasRecordedUpToAboutASecondBefore)
{
    auto recorder = make(std::make_unique<FakeVideoSource>(320, 240, 30), 30, std::make_unique<FakeAudioSource>(2));
    ASSERT_TRUE(recorder);
    ASSERT_FALSE(recorder->start());
    // Measured in frames the encoder has taken, not in time: a busy machine's encoder lags.
    constexpr int kTaken = 90;
    while (recorder->framesWritten() < kTaken)
        waitFor(0.05);
    // The file as it stands on disk now is what a crash (kill -9, power kept) would leave. The
    // frames taken span at least this long (more where some were dropped).
    const double crashedAt = (kTaken - 1) / 30.0;
    const auto crashed = dir / "crashed.mp4";
    std::filesystem::copy_file(file, crashed);

    auto decoder = VideoDecoder::open(crashed);
    ASSERT_TRUE(decoder) << decoder.error().description() << ", " << std::filesystem::file_size(crashed) << " bytes";
    std::vector<double> times;
    while (auto frame = decoder->get()->next())
        times.push_back(frame->time);
    EXPECT_FALSE((*decoder)->failure()) << (*decoder)->failure()->description();
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0.0);
    // Fragments of at most half a second; the encoder holds nothing back to look ahead.
    EXPECT_GE(times.back(), crashedAt - 1.0) << times.size() << " frames of " << crashedAt << " s";
    EXPECT_GE((*decoder)->duration(), times.back());
    const auto sound = test::streamOf(test::probeMedia(crashed), "audio");
    ASSERT_TRUE(sound.is_object());
    EXPECT_GE(test::probeNumber(sound, "duration"), crashedAt - 1.0);

    // The recording goes on and ends as a whole file.
    ASSERT_FALSE(recorder->stop());
    EXPECT_GT(test::videoFrameTimes(file).size(), times.size());
}

TEST_F(StreamRecorderTest, StoppingFromInsideTheStopReportIsRefusedNotADeadlock)
{
    auto source = std::make_unique<FakeVideoSource>(320, 240, 30);
    source->failAfter = 5;
    auto recorder = make(std::move(source), 30);
    ASSERT_TRUE(recorder);
    StopCatcher stopped;
    std::optional<RecordingError> inner;
    recorder->onUnexpectedStop = [&](const RecordingError& error) {
        inner = recorder->stop();
        recorder->cancel();
        std::lock_guard lock(stopped.mutex);
        stopped.error = error;
        stopped.changed.notify_all();
    };
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(stopped.wait());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->kind, RecordingError::Kind::writeFailed);
    EXPECT_FALSE(recorder->stop()) << "the proper stop still completes the file";
}

TEST_F(StreamRecorderTest, SourcesThatCannotStartFailTheStart)
{
    struct Row {
        const char* name;
        bool videoFails;
        bool audioFails;
    };
    for (const Row row : { Row { "video", true, false }, Row { "sound", false, true } }) {
        SCOPED_TRACE(row.name);
        auto video = std::make_unique<FakeVideoSource>(320, 240, 30);
        if (row.videoFails)
            video->connectFailure = "the window is gone";
        auto audio = std::make_unique<FakeAudioSource>(2);
        if (row.audioFails)
            audio->connectFailure = "no sound server";
        auto recorder = make(std::move(video), 30, std::move(audio));
        ASSERT_TRUE(recorder);
        const auto error = recorder->start();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), row.videoFails ? "the window is gone" : "no sound server");
        const long long delivered = videoSource->delivered;
        waitFor(0.2);
        EXPECT_EQ(videoSource->delivered, delivered) << "nothing keeps capturing after a failed start";
        recorder->cancel();
    }
}

TEST_F(StreamRecorderTest, AFileThatCannotBeMadeIsAWriteFailure)
{
    StreamRecorderParts parts;
    parts.video = std::make_unique<FakeVideoSource>(320, 240, 30);
    parts.videoSize = { 320, 240 };
    parts.file = dir / "missing-folder" / "recording.mp4";
    auto made = StreamRecorder::make(std::move(parts));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().description(), "Couldn't write the video: No such file or directory");
}

TEST_F(StreamRecorderTest, AFullDiskIsReportedNotSwallowed)
{
    // The file is written a fragment at a time, so the disk turns out full when the first one is
    // cut while recording, or at the stop when the recording is shorter than a fragment.
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    struct Row {
        const char* name;
        long long frames; // -1: until stopped
    };
    for (const Row row : { Row { "while_recording", -1 }, Row { "at_the_stop", 5 } }) {
        SCOPED_TRACE(row.name);
        file = "/dev/full";
        auto source = std::make_unique<FakeVideoSource>(640, 360, 30);
        source->frameCount = row.frames;
        auto recorder = make(std::move(source), 30);
        ASSERT_TRUE(recorder);
        StopCatcher stopped;
        stopped.attach(*recorder);
        ASSERT_FALSE(recorder->start());
        if (row.frames < 0) {
            ASSERT_TRUE(stopped.wait()) << "the recording stops when its first fragment can't be written";
            EXPECT_EQ(stopped.error->description(), "Couldn't write the video: No space left on device");
        } else {
            while (videoSource->delivered < row.frames)
                waitFor(0.05);
        }
        const auto error = recorder->stop();
        ASSERT_TRUE(error) << "a stop that couldn't write the file is no success";
        EXPECT_EQ(error->description(), "Couldn't write the video: No space left on device");
        EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "only regular files are ever deleted";
    }
}

// Lets this process write files of at most `bytes`, as a nearly full disk would, until it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

TEST_F(StreamRecorderTest, AWriteFailingWhileRecordingStopsItAndFailsTheStop)
{
    FileSizeLimit limit(256 * 1024);
    auto source = std::make_unique<FakeVideoSource>(640, 360, 30);
    source->noisy = true;
    auto recorder = make(std::move(source), 30);
    ASSERT_TRUE(recorder);
    StopCatcher stopped;
    stopped.attach(*recorder);
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(stopped.wait()) << "writing fails while recording";
    EXPECT_EQ(stopped.error->description(), "Couldn't write the video: File too large");
    const auto error = recorder->stop();
    ASSERT_TRUE(error) << "a stop after a failed write is no success";
    EXPECT_EQ(error->description(), "Couldn't write the video: File too large");
    EXPECT_EQ(stopped.calls, 1);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
