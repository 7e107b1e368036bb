#include "display/support/DisplayTools.h"
#include "platform/recording/MediaSource.h"
#include "platform/recording/ScreenRecorder.h"
#include "platform/recording/StreamRecorder.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A flat green window with a red square that moves on every repaint.
class Scene : public QWidget {
public:
    Scene()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(200, 150, 320, 200);
    }
    int step = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(10, 200, 90));
        painter.fillRect((step * 7) % 280, 80, 40, 40, QColor(230, 30, 30));
    }
};

// Keeps the event loop (and the scene's motion) running for `seconds`.
void animate(Scene& scene, double seconds)
{
    const double until = hostClockNow() + seconds;
    while (hostClockNow() < until) {
        ++scene.step;
        scene.update();
        QTest::qWait(30);
    }
}

// Keeps the scene moving until the recorder has handed its first frame to the file: the file
// begins there, however late a busy machine grabs it, so the seconds a test records count from
// then. False when no frame came.
bool animateUntilTheFileBegins(Scene& scene, const ScreenRecorder& recorder)
{
    const auto* stream = dynamic_cast<const StreamRecorder*>(&recorder);
    return stream
        && QTest::qWaitFor(
            [&] {
                ++scene.step;
                scene.update();
                return stream->framesWritten() > 0;
            },
            test::kPatience);
}

// The colour of the video's frame at `seconds` near one pixel (a 4:2:0 picture is cut at even
// places), decoded by ffmpeg.
std::array<int, 3> pixelAt(const std::filesystem::path& file, double seconds, int x, int y)
{
    const std::string raw = test::commandOutput("ffmpeg -v error -ss " + std::to_string(seconds) + " -i "
        + test::shellQuoted(file.string()) + " -frames:v 1 -vf crop=2:2:" + std::to_string(x / 2 * 2) + ":"
        + std::to_string(y / 2 * 2) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    if (raw.size() < 3)
        return { -1, -1, -1 };
    return { static_cast<unsigned char>(raw[0]), static_cast<unsigned char>(raw[1]),
        static_cast<unsigned char>(raw[2]) };
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// A 440 Hz tone played into the session's default output until destroyed (a minute at most). A
// short playback buffer lets it sound within a moment of being asked instead of after the
// server's default two seconds of pre-buffering.
class Tone {
public:
    Tone()
    {
        const std::string pid = test::commandOutput("(ffmpeg -v error -f lavfi -i sine=frequency=440:duration=60 -f "
                                                    "pulse -buffer_duration 100 default >/dev/null 2>&1 & echo $!)");
        pid_ = std::atoi(pid.c_str());
    }
    ~Tone()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    Tone(const Tone&) = delete;
    Tone& operator=(const Tone&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// Listens to the default output's monitor until something louder than -30 dBFS is heard, for up
// to 20 seconds: the tone is then really playing, wherever the player and server are in their
// start-up on a busy machine.
bool monitorCarriesSound()
{
    FILE* pipe = popen("timeout 20 parec --latency-msec=10 -d @DEFAULT_MONITOR@ --format=s16le --channels=1 "
                       "--rate=48000 --raw 2>/dev/null",
        "r");
    if (!pipe)
        return false;
    bool heard = false;
    std::int16_t samples[480];
    std::size_t n = 0;
    while (!heard && (n = std::fread(samples, sizeof samples[0], std::size(samples), pipe)) > 0)
        for (std::size_t i = 0; i < n && !heard; ++i)
            heard = std::abs(static_cast<int>(samples[i])) > 1036; // -30 dBFS
    pclose(pipe);
    return heard;
}

// How many seconds of audio track `track` lie below -30 dB, in stretches of 50 ms or more.
double silentSeconds(const std::filesystem::path& file, int track, double length)
{
    const std::string found = test::commandOutput("ffmpeg -v info -i " + test::shellQuoted(file.string())
        + " -map 0:a:" + std::to_string(track) + " -af silencedetect=noise=-30dB:d=0.05 -f null - 2>&1");
    double silent = 0;
    double since = -1; // where the silence running now began; negative while there is sound
    for (std::size_t at = 0; (at = found.find("silence_", at)) != std::string::npos; ++at) {
        if (found.compare(at, 15, "silence_start: ") == 0)
            since = std::stod(found.substr(at + 15));
        else if (found.compare(at, 13, "silence_end: ") == 0 && since >= 0) {
            silent += std::stod(found.substr(at + 13)) - since;
            since = -1;
        }
    }
    return since >= 0 ? silent + length - since : silent;
}

class ScreenRecordingDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene, test::kPatience));
        // The window manager may place the window after it shows, later on a busy machine: the
        // test aims where the server has it once the application knows that place too.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return test::windowOrigin(static_cast<std::uint32_t>(scene.winId())) == scene.mapToGlobal(QPoint(0, 0));
            },
            test::kDisplayPatience));
        origin = scene.mapToGlobal(QPoint(0, 0));
    }

    std::unique_ptr<ScreenRecorder> make(const StreamTarget& target, RecordingOptions options = {})
    {
        auto made = makeScreenRecorder({ target, options, file });
        EXPECT_TRUE(made) << made.error().description();
        if (!made)
            return nullptr;
        EXPECT_EQ((*made)->backendName(), "x11");
        return std::move(*made);
    }

    Scene scene;
    QPoint origin;
    test::TempDir dir;
    std::filesystem::path file = dir / "screen.mp4";
};

TEST_F(ScreenRecordingDisplayTest, RecordsTwoSecondsOfAnAreaOfTheScreen)
{
    const Rect area { static_cast<double>(origin.x() - 40), static_cast<double>(origin.y() - 30), 400.5, 260 };
    auto recorder = make(StreamTarget::areaOf({ 0, 0, 1920, 1080 }, 1, area));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->videoSize(), (PixelSize { 400, 260 }));
    const auto* stream = dynamic_cast<const StreamRecorder*>(recorder.get());
    ASSERT_TRUE(stream);
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(animateUntilTheFileBegins(scene, *recorder));
    animate(scene, 2.0);
    // On until the file has the frames checked below, however few a busy machine grabs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ++scene.step;
            scene.update();
            return stream->framesWritten() >= 10;
        },
        test::kPatience));
    const auto stopped = recorder->stop();
    ASSERT_FALSE(stopped) << stopped->description();
    ASSERT_TRUE(stream->stopTime());

    const auto probe = test::probeMedia(file);
    const auto video = test::streamOf(probe, "video");
    ASSERT_TRUE(video.is_object()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("width", 0), 400);
    EXPECT_EQ(video.value("height", 0), 260);
    EXPECT_EQ(video.value("color_primaries", ""), "bt709");
    // From the first frame to the stop as the recorder took it, however late a busy machine
    // grabbed that frame.
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), *stream->stopTime() - recorder->timeline().start, 0.25);
    // Frames all along, not one picture held: their pacing is the benchmark's to measure.
    EXPECT_GE(std::stoi(video.value("nb_read_frames", "0")), 10);
    // The scene is where it was on screen: 40 and 30 pixels into the video.
    const auto inside = pixelAt(file, 1.0, 40 + 10, 30 + 10);
    EXPECT_TRUE(near(inside, { 10, 200, 90 }, 16))
        << "green expected inside the window, not " << inside[0] << "," << inside[1] << "," << inside[2];
    EXPECT_TRUE(near(pixelAt(file, 1.0, 5, 5), { 10, 200, 90 }, 16) == false) << "the desktop shows around it";
}

TEST_F(ScreenRecordingDisplayTest, RecordsOneWindowAtItsOwnSize)
{
    RecordingOptions options;
    options.fps = 60;
    auto recorder = make(StreamTarget::windowOf(static_cast<std::uint32_t>(scene.winId()), 1), options);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->videoSize(), (PixelSize { 320, 200 }));
    ASSERT_FALSE(recorder->start());
    // Another window laid over the recorded one stays out of the recording.
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    cover.setStyleSheet("background: rgb(20, 20, 220)");
    cover.setGeometry(origin.x(), origin.y(), 100, 100);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover, test::kPatience));
    ASSERT_TRUE(animateUntilTheFileBegins(scene, *recorder));
    animate(scene, 1.0);
    ASSERT_FALSE(recorder->stop());
    const auto video = test::streamOf(test::probeMedia(file), "video");
    EXPECT_EQ(video.value("width", 0), 320);
    EXPECT_EQ(video.value("r_frame_rate", ""), "60/1");
    const auto covered = pixelAt(file, 0.8, 20, 20);
    EXPECT_TRUE(near(covered, { 10, 200, 90 }, 16)) << covered[0] << "," << covered[1] << "," << covered[2];
}

TEST_F(ScreenRecordingDisplayTest, AClosedWindowStopsTheRecordingWithAReason)
{
    auto doomed = std::make_unique<Scene>();
    doomed->move(700, 500);
    doomed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(doomed.get(), test::kPatience));
    auto recorder = make(StreamTarget::windowOf(static_cast<std::uint32_t>(doomed->winId()), 1));
    ASSERT_TRUE(recorder);
    std::atomic<bool> stopped { false };
    std::string reason;
    recorder->onUnexpectedStop = [&](const RecordingError& error) {
        reason = error.description();
        stopped = true; // published after the reason
    };
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(animateUntilTheFileBegins(*doomed, *recorder));
    animate(*doomed, 0.5);
    doomed.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.load(); }, test::kPatience));
    EXPECT_EQ(reason, "the recorded window was closed");
    EXPECT_FALSE(recorder->stop()) << "what was recorded is kept";
    EXPECT_GT(test::probeNumber(test::probeMedia(file)["format"], "duration"), 0.3);
}

TEST_F(ScreenRecordingDisplayTest, RecordsTheComputersSoundAndTheMicrophoneOnTracksOfTheirOwn)
{
    if (test::commandOutput("pactl info 2>/dev/null").find("Default Sink") == std::string::npos)
        GTEST_SKIP() << "no sound server in this session";
    // The tone plays from before the start until after the stop.
    Tone tone;
    ASSERT_TRUE(tone.started());
    ASSERT_TRUE(monitorCarriesSound()) << "the tone never reached the default output";

    RecordingOptions options;
    options.systemAudio = true;
    options.microphone = true; // the session's default input: the same monitor, as one channel
    auto recorder = make(StreamTarget::areaOf({ 0, 0, 1920, 1080 }, 1, { 0, 0, 320, 240 }), options);
    ASSERT_TRUE(recorder);
    ASSERT_FALSE(recorder->start());
    ASSERT_TRUE(animateUntilTheFileBegins(scene, *recorder));
    animate(scene, 2.0);
    ASSERT_FALSE(recorder->stop());

    const auto probe = test::probeMedia(file);
    // Each track lasts as long as the picture.
    const double length = test::probeNumber(test::streamOf(probe, "video"), "duration");
    EXPECT_GE(length, 1.7);
    const auto sound = test::streamOf(probe, "audio");
    ASSERT_TRUE(sound.is_object()) << probe.dump();
    EXPECT_EQ(sound.value("codec_name", ""), "aac");
    EXPECT_EQ(sound.value("channels", 0), 2);
    EXPECT_NEAR(test::probeNumber(sound, "duration"), length, 0.1);
    const auto mic = test::streamOf(probe, "audio", 1);
    ASSERT_TRUE(mic.is_object()) << "the microphone has a track of its own";
    EXPECT_EQ(mic.value("channels", 0), 1);
    EXPECT_NEAR(test::probeNumber(mic, "duration"), length, 0.1);
    const std::string levels = test::commandOutput(
        "ffmpeg -v info -i " + test::shellQuoted(file.string()) + " -map 0:a -af volumedetect -f null - 2>&1");
    const auto at = levels.find("max_volume: ");
    ASSERT_NE(at, std::string::npos) << levels;
    EXPECT_GT(std::stod(levels.substr(at + 12)), -30.0) << "the tone is in the track, not silence";
    // The tone sounded all along: each track carries it nearly from end to end (a moment may go
    // while the sound streams connect after the first frame).
    for (int track : { 0, 1 }) {
        SCOPED_TRACE("audio track " + std::to_string(track));
        EXPECT_LT(silentSeconds(file, track, length), 0.5);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
