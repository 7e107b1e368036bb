/*
 * Checks CursorLogger against a FakeGlobalInput whose pointer position, image, window frames and
 * presses the test sets directly. Between start and stop the logger runs its own thread. That
 * thread samples the pointer, records clicks and shape switches into a builder, and maps screen
 * points into video pixels through a CaptureMapping. When given a path, it also writes the log to
 * disk as it goes. Tests therefore poll with `eventually` before asserting, and read snapshots
 * through log(). Further tests cover choosing the global-input backend from an override and the
 * session, and the null backend, which reports why it can do nothing.
 */
#include "platform/recording/CursorLogger.h"

#include "core/recording/PointerLog.h"
#include "fakes/FakeGlobalInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::FakeGlobalInput;

// Waits until the logger's own thread has logged what the test expects; the limit only guards
// against waiting for good, and a busy machine may keep that thread off a processor for seconds.
bool eventually(const std::function<bool()>& done)
{
    // test::kPatience, in milliseconds, is the deadline.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatience);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // `done` is checked before the first sleep, so a condition that already holds returns at
        // once; after that it is polled every 2 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The logger is handed a shared pointer to the same fake that the test keeps driving.
struct CursorLoggerTest : ::testing::Test {
    std::shared_ptr<FakeGlobalInput> input = std::make_shared<FakeGlobalInput>();
};

TEST(GlobalInputChoice, FollowsTheOverrideElseTheSession)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> override;
        bool hasX11Display;
        GlobalInputBackend expected;
    };
    // An override of "null" or "x11" wins over the session, even x11 without a display. Any other
    // override, such as "wayland", is ignored, and the choice falls back to whether an X11 display
    // exists. Every choice carries a reason.
    const Row rows[] = {
        { "x11_session", std::nullopt, true, GlobalInputBackend::x11 },
        { "no_display", std::nullopt, false, GlobalInputBackend::null },
        { "override_null_on_x11", "null", true, GlobalInputBackend::null },
        { "override_x11_without_display", "x11", false, GlobalInputBackend::x11 },
        { "unknown_override_ignored", "wayland", true, GlobalInputBackend::x11 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GlobalInputChoice choice = chooseGlobalInputBackend(row.override, row.hasX11Display);
        EXPECT_EQ(choice.backend, row.expected);
        EXPECT_FALSE(choice.why.empty());
    }
}

TEST(GlobalInputChoice, TheNullBackendKnowsNothingAndSaysWhy)
{
    // The reason given here comes back as watch()'s error.
    auto input = makeNullGlobalInput("no X11 here");
    EXPECT_EQ(input->backendName(), "null");
    EXPECT_FALSE(input->pointerPosition());
    EXPECT_FALSE(input->pointerImage());
    EXPECT_FALSE(input->windowFrame(7));
    auto watched = input->watch({});
    ASSERT_FALSE(watched);
    EXPECT_EQ(watched.error(), "no X11 here");
}

TEST_F(CursorLoggerTest, MapsPositionsAndClicksIntoVideoPixels)
{
    struct Row {
        const char* name;
        Rect area;
        double videoWidth, videoHeight;
        Point pointer;
        Point expected;
    };
    // Double density: the scale is 800/400 = 2, so the pointer at (300, 200), less the origin
    // (100, 50), is (200, 150), which maps to (400, 300). Points outside the area give negative
    // values and are not clamped. A zero-sized side maps with scale one: width 0 leaves x = 130 −
    // 100 = 30, while y = (80 − 50) × 600/300 = 60.
    const Row rows[] = {
        { "double_density", { 100, 50, 400, 300 }, 800, 600, { 300, 200 }, { 400, 300 } },
        { "outside_is_kept", { 100, 50, 400, 300 }, 400, 300, { 20, 10 }, { -80, -40 } },
        { "zero_width_uses_one", { 100, 50, 0, 300 }, 640, 600, { 130, 80 }, { 30, 60 } },
        { "zero_height_uses_one", { 0, 0, 200, 0 }, 400, 480, { 10, 7 }, { 20, 7 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto pointer = std::make_shared<FakeGlobalInput>();
        pointer->setPosition(row.pointer);
        CursorLogger logger(pointer, CaptureMapping { row.area, row.videoWidth, row.videoHeight }, std::nullopt);
        const double before = hostClockNow();
        EXPECT_FALSE(logger.start());
        // Waits for two samples and an active watch, so the presses below reach a logger that is
        // already listening.
        ASSERT_TRUE(eventually([&] { return logger.log().builder.samples.size() >= 2 && pointer->watching(); }));
        pointer->press(1);
        pointer->press(2); // middle presses are not clicks
        // Buttons 1 and 3 count as clicks, so two are expected.
        pointer->press(3);
        logger.stop();
        const double after = hostClockNow();
        const CursorLogger::Log log = logger.log();
        for (const auto& sample : log.builder.samples) {
            EXPECT_EQ(sample.x, row.expected.x);
            EXPECT_EQ(sample.y, row.expected.y);
            // Every sample's host time lies between clock readings taken just before start and
            // just after stop.
            EXPECT_GE(sample.host, before);
            EXPECT_LE(sample.host, after);
        }
        ASSERT_EQ(log.builder.clicks.size(), 2u);
        EXPECT_EQ(log.builder.clicks[0].x, row.expected.x);
        EXPECT_EQ(log.builder.clicks[1].y, row.expected.y);
        EXPECT_LE(log.builder.clicks[0].host, log.builder.clicks[1].host);
    }
}

TEST_F(CursorLoggerTest, KeepsEachShapeOnceAndLogsEverySwitch)
{
    input->setPosition(Point { 1, 1 });
    const PointerImage arrow = FakeGlobalInput::square(3, 200, 0, "left_ptr");
    const PointerImage beam = FakeGlobalInput::square(3, 10, 1, "xterm");
    input->setImage(arrow, false);
    CursorLogger logger(input, CaptureMapping { { 0, 0, 100, 100 }, 100, 100 }, std::nullopt);
    logger.start();
    // The image present at start gives the first shape change.
    ASSERT_TRUE(eventually([&] { return logger.log().builder.shapeChanges.size() == 1 && input->watching(); }));
    for (int round = 0; round < 2; ++round) {
        input->setImage(beam);
        // Each switch adds one change: 2 and 3 in the first round, 4 and 5 in the second. A
        // picture seen before is reused by its index, so only two images are stored.
        ASSERT_TRUE(eventually([&] { return logger.log().builder.shapeChanges.size() == 2u + round * 2; }));
        input->setImage(arrow);
        ASSERT_TRUE(eventually([&] { return logger.log().builder.shapeChanges.size() == 3u + round * 2; }));
    }
    logger.stop();
    const CursorLogger::Log log = logger.log();
    ASSERT_EQ(log.images.size(), 2u);
    ASSERT_EQ(log.builder.shapes.size(), 2u);
    EXPECT_EQ(log.images[0].name, "left_ptr");
    EXPECT_EQ(log.images[1].name, "xterm");
    // The shape records a 3 by 3 square while its stored picture is 12 by 12; the test pins both.
    EXPECT_EQ(log.builder.shapes[1], (CursorTrack::Shape { 3, 3, 1, 1 }));
    EXPECT_EQ(log.images[1].image.width, 12);
    EXPECT_EQ(log.images[1].image.height, 12);
    std::vector<int> order;
    for (const auto& change : log.builder.shapeChanges)
        order.push_back(change.shape);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 0, 1, 0 }));
}

TEST_F(CursorLoggerTest, AnUnchangingPointerIsOneShapeAndOneChange)
{
    input->setPosition(Point { 5, 5 });
    input->setImage(FakeGlobalInput::square(2, 90), false);
    CursorLogger logger(input, CaptureMapping { { 0, 0, 10, 10 }, 10, 10 }, std::nullopt);
    logger.start();
    // Several periodic shape samples of the same picture.
    ASSERT_TRUE(eventually([&] { return logger.log().builder.samples.size() >= 20; }));
    input->setImage(FakeGlobalInput::square(2, 90));
    logger.stop();
    const CursorLogger::Log log = logger.log();
    EXPECT_EQ(log.images.size(), 1u);
    EXPECT_EQ(log.builder.shapeChanges.size(), 1u);
}

TEST_F(CursorLoggerTest, FollowsARecordedWindowAsItMoves)
{
    input->setWindow(42, Rect { 100, 100, 200, 100 });
    input->setPosition(Point { 150, 120 });
    // Window 42's frame is the area, and the 400 by 200 video gives scale 2. The pointer at (150,
    // 120) is 50 to the right of the frame's left edge, which maps to x = 100.
    CursorLogger logger(input, CaptureMapping { { 100, 100, 200, 100 }, 400, 200 }, 42u);
    logger.start();
    ASSERT_TRUE(eventually([&] { return !logger.log().builder.samples.empty(); }));
    EXPECT_EQ(logger.log().builder.samples.back().x, 100);
    // Moved and made twice as wide: the video size stays, so the scale halves.
    input->setWindow(42, Rect { 300, 200, 400, 100 });
    input->setPosition(Point { 350, 220 });
    // The mapping follows the window first. The next wait is for a sample taken under it: the x
    // scale is now 400/400 = 1 and the y scale 200/100 = 2, so (350, 220) gives (50, 40).
    ASSERT_TRUE(eventually([&] { return logger.log().mapping.area.x == 300; }));
    ASSERT_TRUE(eventually([&] {
        const auto samples = logger.log().builder.samples;
        return samples.back().x == 50 && samples.back().y == 40;
    }));
    logger.stop();
}

TEST_F(CursorLoggerTest, WithoutAWatchPositionsAreStillLogged)
{
    input->failWatch("no XInput2");
    input->setPosition(Point { 3, 4 });
    CursorLogger logger(input, CaptureMapping { { 0, 0, 10, 10 }, 10, 10 }, std::nullopt);
    // A failed watch comes back from start as its reason, and positions are still sampled.
    EXPECT_EQ(logger.start(), "no XInput2");
    ASSERT_TRUE(eventually([&] { return !logger.log().builder.samples.empty(); }));
    logger.stop();
}

TEST_F(CursorLoggerTest, StopTwiceAndNothingAfterStop)
{
    input->setPosition(Point { 3, 4 });
    CursorLogger logger(input, CaptureMapping { { 0, 0, 10, 10 }, 10, 10 }, std::nullopt);
    logger.start();
    ASSERT_TRUE(eventually([&] { return !logger.log().builder.samples.empty(); }));
    logger.stop();
    // stop ends the watch. A second stop is allowed, and after it no positions are read and no
    // presses are logged; the 40 ms sleep gives a still-running thread time to show itself.
    EXPECT_FALSE(input->watching());
    const CursorLogger::Log stopped = logger.log();
    const int reads = input->positionReads();
    logger.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    input->press(1);
    EXPECT_EQ(input->positionReads(), reads);
    const CursorLogger::Log later = logger.log();
    EXPECT_EQ(later.builder.samples, stopped.builder.samples);
    EXPECT_EQ(later.builder.clicks, stopped.builder.clicks);
    EXPECT_EQ(later.images, stopped.images);
}

// Reads the whole file as bytes; a missing file gives an empty string, which the parser rejects.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(CursorLoggerTest, WritesItsLogToDiskAsItGoes)
{
    test::TempDir folder;
    const std::filesystem::path path = folder / "pointer.log";
    input->setPosition(Point { 30, 40 });
    input->setImage(FakeGlobalInput::square(16, 200, 2));
    // The scale is 800/400 = 2, and the path makes the logger write to disk as it samples.
    CursorLogger logger(input, CaptureMapping { { 10, 20, 400, 300 }, 800, 600 }, std::nullopt, path);
    ASSERT_FALSE(logger.start());
    ASSERT_TRUE(eventually([&] { return input->watching() && logger.log().images.size() == 1; }));
    input->press(1);
    input->setImage(FakeGlobalInput::square(24, 20, 5));
    logger.noteTimeline({ 5.0, { { 6.0, 7.0 } } });

    // On disk while the logger runs: what a crash would leave.
    std::optional<PointerLog::Contents> running;
    // Reads and parses the file again on each poll until it holds a click, both images and the
    // timeline. A partly written file either fails to parse or lacks one of them, so polling
    // simply goes on.
    ASSERT_TRUE(eventually([&] {
        Expected<PointerLog::Contents, std::string> read = PointerLog::read(fileText(path));
        if (!read || read->builder.clicks.empty() || read->images.size() < 2 || !read->timeline)
            return false;
        running = std::move(*read);
        return true;
    })) << fileText(path).size()
        << " bytes";
    EXPECT_EQ(running->scale, 2);
    EXPECT_EQ(running->timeline, (RecordingTimeline { 5.0, { { 6.0, 7.0 } } }));
    // The click at x = 30, less the area's 10, times 2.
    EXPECT_EQ(running->builder.clicks[0].x, 40);

    // Once stopped, the file holds all of it.
    logger.stop();
    const CursorLogger::Log log = logger.log();
    const Expected<PointerLog::Contents, std::string> stopped = PointerLog::read(fileText(path));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->builder.samples, log.builder.samples);
    EXPECT_EQ(stopped->builder.clicks, log.builder.clicks);
    EXPECT_EQ(stopped->builder.shapes, log.builder.shapes);
    EXPECT_EQ(stopped->builder.shapeChanges, log.builder.shapeChanges);
    ASSERT_EQ(stopped->images.size(), log.images.size());
    // On-disk images hold only the picture, so each one is compared with the logged entry's image.
    for (std::size_t i = 0; i < log.images.size(); ++i)
        EXPECT_EQ(stopped->images[i], log.images[i].image);
}

TEST_F(CursorLoggerTest, ALogFileInTheWayIsNeitherFollowedNorReplaced)
{
    test::TempDir folder;
    const std::filesystem::path elsewhere = folder / "elsewhere";
    {
        // The temporary stream writes the text and closes at the end of the statement.
        std::ofstream(elsewhere) << "someone's file";
    }
    const std::filesystem::path link = folder / "pointer.log";
    // pointer.log is a link to someone else's file. Afterwards the target's text is unchanged and
    // the link is still a link, yet logging goes on.
    std::filesystem::create_symlink(elsewhere, link);
    input->setPosition(Point { 3, 4 });
    CursorLogger logger(input, CaptureMapping { { 0, 0, 10, 10 }, 10, 10 }, std::nullopt, link);
    logger.start();
    ASSERT_TRUE(eventually([&] { return !logger.log().builder.samples.empty(); }));
    logger.stop();
    EXPECT_EQ(fileText(elsewhere), "someone's file");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(CursorLoggerTest, NoPointerNoSamplesNoShapes)
{
    CursorLogger logger(input, CaptureMapping { { 0, 0, 10, 10 }, 10, 10 }, std::nullopt);
    logger.start();
    // No position is ever set, so the fake reports none; three reads show the loop ran several
    // times without logging anything.
    ASSERT_TRUE(eventually([&] { return input->positionReads() >= 3; }));
    input->setImage(PointerImage {}); // an empty picture is no shape
    logger.stop();
    const CursorLogger::Log log = logger.log();
    EXPECT_TRUE(log.builder.samples.empty());
    EXPECT_TRUE(log.images.empty());
    EXPECT_TRUE(log.builder.shapeChanges.empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
