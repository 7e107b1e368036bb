/*
 * Exercises the recording exporter end to end on synthetic recordings built in temporary folders.
 * writeVideo encodes a known picture: coloured quarters, a white marker and a per-picture grey
 * corner block, with an optional sine tone. Project stores that video with a cursor track and
 * pointer images through RecordingProject::save. Each test runs render, renderGIF or composition
 * on such a project and reads the result back by probing the container and decoding frames. Pixels
 * are then compared with the source picture, or with the renderer's own drawing of the same time,
 * through frameAt, pixel, near and unlike.
 */
#include "ZorvApp/recordingeditor/RecordingExporter.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/recording/RecordingScene.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/engines/VideoDecoder.h"
#include "platform/recording/GifFile.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/VideoEngine.h"
#include "support/qt/LogLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// A flat grey per picture in the top-left 32 × 32 block tells which picture an exported frame
// shows, despite compression.
int blockGrey(long long index)
{
    // Computes (index * 6) % 228 before adding, so the grey stays within 16..243. Neighbouring
    // pictures differ by 6, which a tolerance of 4 tells apart. Example: index 17 gives 102 + 16 =
    // 118, and index 59 gives 354 % 228 = 126, so 142. The values repeat every 38 pictures.
    return static_cast<int>(16 + index * 6 % 228);
}

// Channels are held in r, g, b order whatever byte order the image uses; callers swap them when
// they write BGRX.
struct Rgb {
    std::uint8_t r, g, b;
};

// Four coloured quarters with a white 20 × 20 marker around the centre of the red one, and the
// picture's grey block in the corner.
Rgb quartersAt(int x, int y, int width, int height, long long index)
{
    // Checked first, so the corner block covers the quarter colours and the marker wherever they
    // overlap.
    if (x < 32 && y < 32) {
        const auto grey = static_cast<std::uint8_t>(blockGrey(index));
        return { grey, grey, grey };
    }
    // The marker is centred at a quarter of the width and height, inside the red quarter. With
    // |dx| and |dy| below 10 it spans mx - 9 to mx + 9: for 640 × 360 that is x 151..169 around
    // (160, 90).
    const int mx = width / 4;
    const int my = height / 4;
    if (std::abs(x - mx) < 10 && std::abs(y - my) < 10)
        return { 255, 255, 255 };
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!right && !bottom)
        return { 200, 0, 0 };
    if (right && !bottom)
        return { 0, 200, 0 };
    // By this point the picture is in the bottom half, so the left side is blue and the right side
    // yellow.
    if (!right)
        return { 0, 0, 200 };
    return { 200, 200, 0 };
}

// The defaults give 60 pictures at 30 a second, 2.0 s of 320 × 240 video, with sound.
struct Source {
    int width = 320;
    int height = 240;
    int fps = 30;
    long long frames = 60;
    bool sound = true;
    std::optional<double> end; // the last picture lasts until then
};

// The ASSERTs here only leave this helper when they fail, so a caller such as Project's
// constructor carries on with a missing or partial raw.mp4.
void writeVideo(const fs::path& file, const Source& source)
{
    Mp4WriterSettings settings;
    settings.video = { source.width, source.height };
    settings.encoding = VideoEncoding::choose(source.width, source.height, source.fps);
    if (source.sound)
        settings.audioTracks = { 2 };
    auto opened = Mp4Writer::open(file, settings);
    ASSERT_TRUE(opened) << opened.error().description();
    Mp4Writer& writer = *opened.value();
    const auto converter = test::frameConverter({ source.width, source.height }, writer.pictureLayout());
    for (long long i = 0; i < source.frames; ++i) {
        // Four bytes per pixel with no row padding; the buffer is zero-filled by resize, so the
        // unused fourth byte stays 0.
        VideoFrame frame { source.width, source.height, static_cast<std::size_t>(source.width) * 4, {}, 0 };
        frame.bgrx.resize(frame.stride * static_cast<std::size_t>(source.height));
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                const Rgb c = quartersAt(x, y, source.width, source.height, i);
                std::uint8_t* p = frame.bgrx.data() + frame.stride * static_cast<std::size_t>(y) + x * 4;
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        // Picture i is stamped at i / fps seconds, e.g. picture 15 at 0.5 s for 30 fps, which is
        // what frameAt and the trim checks rely on.
        writer.writeVideo(converter->convert(frame).value(), static_cast<double>(i) / source.fps);
    }
    // Without an explicit end, the video ends one frame period after the last picture starts: 60 /
    // 30 = 2.0 s. With Source::end the last picture is held up to that time.
    const double end = source.end.value_or(static_cast<double>(source.frames) / source.fps);
    if (source.sound) {
        AudioBlock block { 2, {}, 0 };
        // Generates end × sample rate sample instants, truncated, of a 440 Hz tone at amplitude
        // 0.3; each value is pushed twice, one per channel of the two-channel track.
        for (long long i = 0; i < static_cast<long long>(end * kRecordingSampleRate); ++i) {
            const auto v
                = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / kRecordingSampleRate));
            block.samples.push_back(v);
            block.samples.push_back(v);
        }
        // The whole tone goes out as one block on track 0 starting at time 0.
        writer.writeAudio(0, block, 0);
    }
    // finish reports an error on failure, so an empty result means the file was written.
    ASSERT_FALSE(writer.finish(end));
}

// A 32 × 32 magenta pointer image, drawn at 32 points with its hotspot in the middle.
RgbaImage magentaSquare()
{
    // Sets red, blue and alpha to 255 in every 4-byte pixel and leaves green as blank made it; the
    // tests look for (255, 0, 255) where the pointer is drawn.
    RgbaImage image = RgbaImage::blank(32, 32);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 255;
        image.pixels[i + 2] = 255;
        image.pixels[i + 3] = 255;
    }
    return image;
}

// A recording project in a temporary folder.
struct Project {
    test::TempDir dir;
    RecordingProject project;
    fs::path out;

    // withVideo false leaves the folder without raw.mp4, which the failure tests use for a missing
    // or damaged recording.
    explicit Project(const Source& source, const CursorTrack& track = {}, bool withVideo = true)
    {
        const fs::path folder = dir / "20261215-010000-ABCDEF";
        fs::create_directories(folder);
        fs::create_directories(dir / "out");
        out = dir / "out";
        // The folder is set before anything is written, because the failure tests later locate
        // raw.mp4 through project.file.
        project.folder = QString::fromStdString(folder.string());
        if (withVideo)
            writeVideo(folder / "raw.mp4", source);
        RecordingProject::Info info;
        info.fps = source.fps;
        info.showsCursor = true;
        info.showsClicks = true;
        std::vector<RgbaImage> images;
        // One pointer image per shape, so images[i] belongs to track.shapes[i]; a track without
        // shapes saves no images.
        for (std::size_t i = 0; i < track.shapes.size(); ++i)
            images.push_back(magentaSquare());
        // save returns an error on failure; EXPECT keeps the test running so the failure shows up
        // again in the export checks.
        EXPECT_FALSE(project.save(info, track, images));
    }

    // Resolves a file name inside the out folder, which starts empty so that filesIn can detect
    // stray partial files.
    QString target(const std::string& name) const { return QString::fromStdString((out / name).string()); }
};

std::vector<std::string> filesIn(const fs::path& folder)
{
    return test::filesIn(folder);
}

// The decoded frames of a video, with their times.
std::vector<DecodedFrame> decoded(const QString& file)
{
    // On an open failure the test is marked failed and an empty list comes back, so callers ASSERT
    // on size or emptiness before indexing.
    auto decoder = VideoDecoder::open(file.toStdString());
    EXPECT_TRUE(decoder);
    std::vector<DecodedFrame> frames;
    if (!decoder)
        return frames;
    // Reads until next() yields nothing, keeping the frames in decode order with their
    // presentation times.
    while (auto frame = decoder.value()->next())
        frames.push_back(std::move(*frame));
    return frames;
}

// The frame on screen at `t`.
const DecodedFrame& frameAt(const std::vector<DecodedFrame>& frames, double t)
{
    // Walks forward while the next frame starts at or before t, so the result is the last frame
    // already shown at t, or the first one if t precedes them all. The frames must not be empty.
    // The 1e-6 slack absorbs rounding: at 30 fps, t = 0.5 picks frame 15 even when its time is
    // stored as 0.4999999.
    std::size_t i = 0;
    while (i + 1 < frames.size() && frames[i + 1].time <= t + 1e-6)
        ++i;
    return frames[i];
}

Rgb pixel(const DecodedFrame& frame, int x, int y)
{
    // Takes the first three bytes of the 4-byte pixel as r, g, b; x and y must lie inside the
    // decoded image.
    const std::uint8_t* p = frame.image.row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

bool near(Rgb p, Rgb want, int tolerance = 24)
{
    // The uint8_t channels promote to int, so the differences can be negative and need abs; each
    // channel must be within the tolerance on its own.
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance
        && std::abs(p.b - want.b) <= tolerance;
}

// Whether the picture is nearly one colour within two pixels of (x, y).
bool flatAround(const QImage& image, int x, int y)
{
    // The window is the 5 × 5 square around (x, y), clipped at the image edges. The area counts as
    // flat when every channel's range in it is at most 12.
    int low[3] = { 255, 255, 255 };
    int high[3] = { 0, 0, 0 };
    for (int v = std::max(y - 2, 0); v <= std::min(y + 2, image.height() - 1); ++v)
        for (int u = std::max(x - 2, 0); u <= std::min(x + 2, image.width() - 1); ++u) {
            const QRgb p = image.pixel(u, v);
            const int channels[3] = { qRed(p), qGreen(p), qBlue(p) };
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], channels[c]);
                high[c] = std::max(high[c], channels[c]);
            }
        }
    return high[0] - low[0] <= 12 && high[1] - low[1] <= 12 && high[2] - low[2] <= 12;
}

// How many pixels of an exported frame are further from the drawn picture than the tolerance at
// each place.
int unlike(const DecodedFrame& frame, const QImage& drawn, const std::function<int(int, int)>& tolerance)
{
    // Iterates over the drawn image's size, so the frame must be at least that large. A tolerance
    // of 255 can never be exceeded, which excludes that pixel.
    int far = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb want = drawn.pixel(x, y);
            if (!near(pixel(frame, x, y),
                    { static_cast<std::uint8_t>(qRed(want)), static_cast<std::uint8_t>(qGreen(want)),
                        static_cast<std::uint8_t>(qBlue(want)) },
                    tolerance(x, y)))
                ++far;
        }
    return far;
}

TEST(RecordingExporter, Mp4ReadsBackWithItsSizeLengthFramesCodecAndSound)
{
    Project p(Source {});
    ExportProgress progress;
    std::vector<double> reported;
    progress.onProgress = [&](double fraction) { reported.push_back(fraction); };
    // Collects the log lines written while it exists; the render is expected to add exactly one
    // summary line.
    test::LogLines log;
    const QString target = p.target("out.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, RecordingEdits {}, target, &progress));

    const auto probe = test::probeMedia(target.toStdString());
    const auto video = test::streamOf(probe, "video");
    const auto audio = test::streamOf(probe, "audio");
    ASSERT_TRUE(video.is_object()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "h264");
    EXPECT_EQ(video.value("profile", ""), "High");
    EXPECT_EQ(video.value("width", 0), 320);
    EXPECT_EQ(video.value("height", 0), 240);
    EXPECT_EQ(video.value("color_primaries", ""), "bt709");
    // The frame count is compared as text, since the probe reports it as a string.
    EXPECT_EQ(video.value("nb_read_frames", ""), "60");
    EXPECT_NEAR(test::probeNumber(video, "duration"), 2.0, 0.05);
    ASSERT_TRUE(audio.is_object()) << probe.dump();
    EXPECT_EQ(audio.value("codec_name", ""), "aac");
    EXPECT_NEAR(test::probeNumber(audio, "duration"), 2.0, 0.05);

    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Zorvik: rendered 2.0s of 320x240 video in ")) << log.lines[0].toStdString();
    EXPECT_EQ(progress.fraction.load(), 1.0);
    // One progress report per picture, 60 here, in non-decreasing order, ending with the shared
    // fraction at exactly 1.0.
    ASSERT_EQ(reported.size(), 60u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(filesIn(p.out), std::vector<std::string> { "out.mp4" });

    // Each exported frame is the source's picture of its time.
    const auto frames = decoded(target);
    ASSERT_EQ(frames.size(), 60u);
    // The first, a middle and the last picture, with expected greys 16, 118 and 142. A tolerance
    // of 4 fails if a neighbour, 6 greys away, is shown instead.
    for (long long i : { 0LL, 17LL, 59LL })
        EXPECT_TRUE(near(pixel(frames[static_cast<std::size_t>(i)], 8, 8),
            { static_cast<std::uint8_t>(blockGrey(i)), static_cast<std::uint8_t>(blockGrey(i)),
                static_cast<std::uint8_t>(blockGrey(i)) },
            4))
            << i;
}

TEST(RecordingExporter, TrimmedSpans)
{
    // The 2.0 s default recording with sound, so each trim checks video and audio lengths
    // together.
    Project p(Source { 320, 240, 30, 60, true, std::nullopt });
    struct Row {
        const char* name;
        double trimStart;
        std::optional<double> trimEnd;
        double length;
        long long firstPicture;
    };
    // Worked cases: a negative start is clamped to 0 and gives the full 2.0 s from picture 0. The
    // span 0.5 to 1.5 gives 1.0 s starting at picture 15 (0.5 × 30). An end of 9.0 is clamped to
    // 2.0, so a start of 1.0 leaves 1.0 s beginning at picture 30.
    const Row rows[] = {
        { "negative_start_is_the_whole", -2, std::nullopt, 2.0, 0 },
        { "middle_second", 0.5, 1.5, 1.0, 15 },
        { "end_beyond_the_recording", 1.0, 9.0, 1.0, 30 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEdits edits;
        edits.trimStart = row.trimStart;
        edits.trimEnd = row.trimEnd;
        const QString target = p.target(std::string(row.name) + ".mp4");
        ASSERT_FALSE(RecordingExporter::render(p.project, edits, target));
        const auto probe = test::probeMedia(target.toStdString());
        EXPECT_NEAR(test::probeNumber(test::streamOf(probe, "video"), "duration"), row.length, 0.05);
        EXPECT_NEAR(test::probeNumber(test::streamOf(probe, "audio"), "duration"), row.length, 0.05);
        const auto frames = decoded(target);
        ASSERT_FALSE(frames.empty());
        // For picture 15 this is 90 + 16 = 106 grey; the first exported frame must match it within
        // 4.
        const auto grey = static_cast<std::uint8_t>(blockGrey(row.firstPicture));
        EXPECT_TRUE(near(pixel(frames.front(), 8, 8), { grey, grey, grey }, 4));
    }

    // An end before the start leaves nothing to export.
    RecordingEdits backwards;
    backwards.trimStart = 1.5;
    backwards.trimEnd = 1.0;
    const auto error = RecordingExporter::render(p.project, backwards, p.target("empty.mp4"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, RecordingError::Kind::noFrames);
    // The failed export must not leave an empty or partial file at the target.
    EXPECT_FALSE(fs::exists(p.out / "empty.mp4"));
}

TEST(RecordingExporter, ZoomEnlargesTheFocusAndThePointerFollowsItsSmoothedPath)
{
    // The pointer sweeps across the lower half while the view zooms onto the red quarter.
    CursorTrack track;
    // Samples every 0.1 s for 2 s, at y 280 in the lower half of a 360-high picture; odd samples
    // jump 40 px right, so the raw path zigzags.
    for (int i = 0; i <= 20; ++i)
        track.samples.push_back({ i / 10.0, 100.0 + 20 * i + (i % 2) * 40, 280 });
    track.shapes = { { 32, 32, 16, 16 } };
    const Source source { 640, 360, 30, 60, false, std::nullopt };
    Project p(source, track);
    RecordingEdits edits;
    edits.style.cursor.smoothing = 1;
    edits.style.cursor.clicks = false;
    edits.style.zoomSpeed = 0.2;
    // A 2× zoom from 1.0 s to 2.0 s, focused at a quarter of the width and height, which is where
    // the marker sits at (160, 90).
    edits.zooms = { ZoomSegment { Uuid::generate(), 1.0, 2.0, 2, 0.25, 0.25 } };
    const QString target = p.target("zoom.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, edits, target));
    const auto frames = decoded(target);
    ASSERT_EQ(frames.size(), 60u);

    // Before the zoom: the quarters as recorded, the marker 20 pixels wide at (160, 90).
    const DecodedFrame& before = frameAt(frames, 0.5);
    EXPECT_TRUE(near(pixel(before, 310, 170), { 200, 0, 0 }));
    EXPECT_TRUE(near(pixel(before, 630, 350), { 200, 200, 0 }));
    EXPECT_TRUE(near(pixel(before, 160, 90), { 255, 255, 255 }));
    EXPECT_TRUE(near(pixel(before, 160, 104), { 200, 0, 0 }));
    // Fully zoomed: the red quarter fills the frame and the marker, doubled, sits in the middle.
    const DecodedFrame& zoomed = frameAt(frames, 1.5);
    // At 2× about (160, 90) the frame centre (320, 180) shows source (160, 90). So (310, 170)
    // shows (155, 85) and (320, 195) shows (160, 97.5), both inside the marker. (320, 215) shows
    // (160, 107.5), just below it, which is red, and (630, 350) shows (315, 175), still red.
    EXPECT_TRUE(near(pixel(zoomed, 310, 170), { 255, 255, 255 }));
    EXPECT_TRUE(near(pixel(zoomed, 320, 195), { 255, 255, 255 }));
    EXPECT_TRUE(near(pixel(zoomed, 630, 350), { 200, 0, 0 }));
    EXPECT_TRUE(near(pixel(zoomed, 320, 215), { 200, 0, 0 }));

    // The pointer is where the smoothed path puts it, not where the raw samples jitter.
    const RecordingScene scene(track, edits, source.width, source.height, source.fps, std::nullopt, {});
    const auto at = scene.pointer(0.5);
    ASSERT_TRUE(at);
    const auto raw = track.position(0.5);
    // At 0.5 s the raw sample is i = 5, x = 100 + 100 + 40 = 240. A smoothed position over 12 px
    // away means a hit at it cannot come from the raw path.
    ASSERT_GT(std::abs(at->x - raw->x), 12);
    EXPECT_TRUE(near(pixel(before, static_cast<int>(std::lround(at->x)), 280), { 255, 0, 255 }, 40));
    // 30 px right of the pointer the picture must be the blue lower-left quarter again, so the
    // pointer image is drawn narrower than that.
    EXPECT_TRUE(near(pixel(before, static_cast<int>(std::lround(at->x)) + 30, 280), { 0, 0, 200 }));
}

// The plain look draws the pointer straight over the decoded pictures; the result must be the
// frame the full drawing makes of the same picture, pointer and click ring in place, and the
// pixels away from the pointer untouched.
TEST(RecordingExporter, PlainLookMatchesTheFullDrawing)
{
    CursorTrack track;
    for (int i = 0; i <= 20; ++i)
        track.samples.push_back({ i / 10.0, 60.0 + 12 * i, 150 });
    // One click at 1.0 s at (280, 200), away from the pointer's row at y 150, so the ring can be
    // measured apart from the pointer.
    track.clicks = { { 1.0, 280, 200 } };
    track.shapes = { { 32, 32, 16, 16 } };
    Project p(Source { 320, 240, 30, 60, false, std::nullopt }, track);
    RecordingEdits edits;
    edits.style.cursor.clicks = true;
    const auto composition = RecordingExporter::composition(p.project, edits);
    ASSERT_TRUE(composition);
    const auto& renderer = *composition.value().renderer;
    // With no background, zoom or other effects, the renderer takes the pointer-only path; the
    // exported frames are then compared against its full render of the same pictures.
    ASSERT_TRUE(renderer.drawsOnlyPointer());
    const QString target = p.target("plain.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, edits, target));
    const auto exported = decoded(target);
    const auto raw = decoded(p.project.file("raw.mp4"));
    ASSERT_EQ(exported.size(), 60u);

    for (const double t : { 0.5, 1.1, 1.9 }) {
        SCOPED_TRACE(t);
        const DecodedFrame& source = frameAt(raw, t);
        // The raw picture is wrapped and converted to RGB32 before the full drawing at time t; the
        // result is optional and must exist.
        const auto drawn = renderer.render(wrapImage(source.image, true).convertToFormat(QImage::Format_RGB32), t);
        ASSERT_TRUE(drawn);
        const DecodedFrame& frame = frameAt(exported, t);
        const QRect pointer = renderer.pointerArea(t);
        ASSERT_FALSE(pointer.isEmpty());
        // Pixels within 2 px of the pointer area get 40 levels of slack for edge blending, and all
        // others 24.
        const int far = unlike(
            frame, *drawn, [&](int x, int y) { return pointer.adjusted(-2, -2, 2, 2).contains(x, y) ? 40 : 24; });
        // At most 0.5 % of the 76,800 pixels, i.e. 384, may differ.
        EXPECT_LE(far, 320 * 240 / 200) << "pixels unlike the full drawing";
        const auto at = renderer.scene().pointer(t);
        ASSERT_TRUE(at);
        EXPECT_TRUE(near(pixel(frame, static_cast<int>(std::lround(at->x)), 150), { 255, 0, 255 }, 40));
        // The corner block shows this picture, not another.
        EXPECT_TRUE(near(pixel(frame, 8, 8), pixel(source, 8, 8), 4));
    }
    // The click ring darkens the picture around the click while it lasts.
    const auto rings = renderer.scene().rings(1.1);
    ASSERT_EQ(rings.size(), 1u);
    const DecodedFrame& ringed = frameAt(exported, 1.1);
    const DecodedFrame& plain = frameAt(raw, 1.1);
    const auto shown = renderer.scene().pointer(1.1);
    ASSERT_TRUE(shown);
    // A 48 × 48 box around the shown pointer is left out, so the darkening measured comes from the
    // ring alone.
    const QRect pointer(static_cast<int>(shown->x) - 24, static_cast<int>(shown->y) - 24, 48, 48);
    long long darker = 0;
    long long inside = 0;
    // Only the inner 0.4 of the ring's diameter is sampled. A pixel counts as darker when its r +
    // g + b sum dropped by more than 20 from the raw frame.
    const double radius = rings[0].diameter * 0.4;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (std::hypot(x - rings[0].x, y - rings[0].y) < radius && !pointer.contains(x, y)) {
                ++inside;
                const Rgb a = pixel(ringed, x, y);
                const Rgb b = pixel(plain, x, y);
                darker += a.r + a.g + a.b + 20 < b.r + b.g + b.b;
            }
    // At least 21 pixels must be sampled, and more than three quarters of them must be darker.
    ASSERT_GT(inside, 20);
    EXPECT_GT(darker, inside * 3 / 4);
}

// The edited look's export (decoding into reused memory, canvases drawn over again) shows what
// each frame drawn afresh from the plainly decoded picture shows, within the encoder's loss.
TEST(RecordingExporter, EditedLookMatchesEachFrameDrawnAfresh)
{
    CursorTrack track;
    for (int i = 0; i <= 20; ++i)
        track.samples.push_back({ i / 10.0, 60.0 + 10 * i, 80 + 4.0 * i });
    // The click at 0.9 s falls inside the zoom from 0.6 to 1.6 s, so the ring is drawn through the
    // zoomed view.
    track.clicks = { { 0.9, 150, 116 } };
    track.shapes = { { 32, 32, 16, 16 } };
    Project p(Source { 320, 240, 30, 60, false, std::nullopt }, track);
    RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.background.padding = 20;
    edits.style.background.cornerRadius = 12;
    edits.style.cursor.clicks = true;
    edits.zooms = { ZoomSegment { Uuid::generate(), 0.6, 1.6, 2, 0.3, 0.3 } };
    const auto composition = RecordingExporter::composition(p.project, edits);
    ASSERT_TRUE(composition);
    const auto& renderer = *composition.value().renderer;
    // Background, padding, corner radius and zoom make the renderer draw the whole canvas rather
    // than only the pointer.
    ASSERT_FALSE(renderer.drawsOnlyPointer());
    const QString target = p.target("edited.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, edits, target));
    const auto exported = decoded(target);
    const auto raw = decoded(p.project.file("raw.mp4"));
    ASSERT_FALSE(exported.empty());
    const QSize canvas = renderer.canvasSize();

    // Sample times cover before the zoom, its ramp in, its middle, and after it ends.
    for (const double t : { 0.2, 0.7, 1.0, 1.3, 1.9 }) {
        SCOPED_TRACE(t);
        const DecodedFrame& source = frameAt(raw, t);
        const auto drawn
            = renderer.render(wrapImage(source.image, true).convertToFormat(QImage::Format_ARGB32_Premultiplied), t);
        ASSERT_TRUE(drawn);
        const DecodedFrame& frame = frameAt(exported, t);
        ASSERT_EQ(frame.image.width, canvas.width());
        ASSERT_EQ(frame.image.height, canvas.height());
        // Sharp edges between saturated colours lose their chroma to the encoder (4:2:0): the
        // pixels near them are left out.
        const int far = unlike(frame, *drawn, [&](int x, int y) { return flatAround(*drawn, x, y) ? 24 : 255; });
        // The limit is 0.5 % of the canvas area, measured on the canvas size because the
        // background makes it larger than 320 × 240.
        EXPECT_LE(far, canvas.width() * canvas.height() / 200) << "pixels unlike the frame drawn afresh";
    }
}

TEST(RecordingExporter, FormatAndBackgroundSetTheCanvas)
{
    // 15 pictures, i.e. 0.5 s, are enough to check the canvas size and background.
    Project p(Source { 320, 240, 30, 15, false, std::nullopt });
    RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.format = RecordingStyle::Format::square;
    edits.style.resolution = RecordingStyle::Resolution::p720;
    const QString target = p.target("square.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, edits, target));
    const auto video = test::streamOf(test::probeMedia(target.toStdString()), "video");
    EXPECT_EQ(video.value("width", 0), 720);
    EXPECT_EQ(video.value("height", 0), 720);
    const auto frames = decoded(target);
    ASSERT_FALSE(frames.empty());
    // The corner is background, not the video's red.
    EXPECT_FALSE(near(pixel(frames.front(), 4, 4), { 200, 0, 0 }));
}

TEST(RecordingExporter, AStillRecordingBecomesOneVideoSample)
{
    // One picture held until 2.0 s, so the expected output is a single sample that lasts the full
    // 2 s.
    Project p(Source { 320, 240, 30, 1, false, 2.0 });
    const QString target = p.target("still.mp4");
    ASSERT_FALSE(RecordingExporter::render(p.project, RecordingEdits {}, target));
    const auto video = test::streamOf(test::probeMedia(target.toStdString()), "video");
    EXPECT_EQ(video.value("nb_read_frames", ""), "1");
    EXPECT_NEAR(test::probeNumber(video, "duration"), 2.0, 0.05);
}

TEST(RecordingExporter, GifOfTheTrimmedSpan)
{
    // A 1 s source at full HD, which the GIF export scales to a 1000-pixel-wide picture.
    Project p(Source { 1920, 1080, 30, 30, false, std::nullopt });
    test::LogLines log;
    ExportProgress progress;
    std::vector<double> heard;
    progress.onProgress = [&](double fraction) { heard.push_back(fraction); };
    const QString target = p.target("clip.gif");
    ASSERT_FALSE(RecordingExporter::renderGIF(p.project, RecordingEdits {}, target, &progress));
    // The palette and the encoding after the last picture move the bar too: it is full only at
    // the end, not once the pictures are drawn.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 1.0);
    // More than 15 reports for 15 pictures, with 1.0 reported exactly once as the last one.
    EXPECT_GT(heard.size(), 15u);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 1.0), 1);
    const auto gif = test::GifFile::read(target.toStdString());
    ASSERT_TRUE(gif.valid);
    EXPECT_EQ(gif.width, 1000);
    EXPECT_EQ(gif.height, 564);
    EXPECT_EQ(gif.loopCount, 0);
    // GIF delays are in hundredths of a second: 15 frames of 7 make 1.05 s, close to the 1.0 s
    // span at 15 pictures a second.
    EXPECT_EQ(gif.delays, std::vector<int>(15, 7));
    EXPECT_EQ(progress.fraction.load(), 1.0);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Zorvik: rendered 1.0s GIF (1000x564) in ")) << log.lines[0].toStdString();

    RecordingEdits tiny;
    tiny.trimStart = 0.5;
    // A 0.01 s span is still at least one picture, so the GIF gets one frame.
    tiny.trimEnd = 0.51;
    ASSERT_FALSE(RecordingExporter::renderGIF(p.project, tiny, p.target("tiny.gif")));
    EXPECT_EQ(test::GifFile::read((p.out / "tiny.gif")).delays.size(), 1u);

    // A zero-length span gives noFrames, and none.gif is never created, as the folder listing
    // below confirms.
    RecordingEdits none;
    none.trimStart = 0.5;
    none.trimEnd = 0.5;
    const auto error = RecordingExporter::renderGIF(p.project, none, p.target("none.gif"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, RecordingError::Kind::noFrames);
    EXPECT_EQ(filesIn(p.out), (std::vector<std::string> { "clip.gif", "tiny.gif" }));
}

TEST(RecordingExporter, FailedOrCancelledExportsLeaveTheTargetAsItWas)
{
    using Export = std::function<std::optional<RecordingError>(
        const RecordingProject&, const RecordingEdits&, const QString&, ExportProgress*)>;
    // Both exporters share one signature, so the table below runs for each of them.
    const Export mp4 = &RecordingExporter::render;
    const Export gif = &RecordingExporter::renderGIF;
    // 90 pictures with sound (3 s), long enough for a cancel at 0.3 to land mid-render.
    Project good(Source { 320, 240, 30, 90, true, std::nullopt });
    Project missing(Source {}, {}, false);
    Project junk(Source {}, {}, false);
    // A text file named raw.mp4; the table expects writeFailed for it, not noFrames.
    test::writeFile(fs::path(junk.project.file("raw.mp4").toStdString()), "this is not a video");
    struct Row {
        const char* name;
        const Project& project;
        std::string target;
        double cancelAt; // the fraction at which Cancel is pressed; above 1 for never
        RecordingError::Kind kind;
        bool gifOnly = false;
    };
    // A cancelAt of 2 never triggers, since reported fractions stay at or below 1. missing_folder
    // writes into a subfolder that does not exist, and only a bare "x" target gets a prior user
    // file.
    const Row rows[] = {
        { "no_raw_video", missing, "x", 2, RecordingError::Kind::noFrames },
        { "damaged_raw_video", junk, "x", 2, RecordingError::Kind::writeFailed },
        { "missing_folder", good, "gone/x", 2, RecordingError::Kind::writeFailed },
        { "cancelled_halfway", good, "x", 0.3, RecordingError::Kind::cancelled },
        // The palette and the encoding come after every picture is drawn: the bar covers them,
        // and Cancel still stops them.
        { "cancelled_in_the_last_phase", good, "x", 1.0, RecordingError::Kind::cancelled, true },
    };
    for (const auto& [kind, run] : { std::pair { "mp4", mp4 }, std::pair { "gif", gif } }) {
        for (const Row& row : rows) {
            if (row.gifOnly && std::string_view(kind) != "gif")
                continue;
            SCOPED_TRACE(std::string(kind) + " " + row.name);
            const QString target = row.project.target(row.target + "." + kind);
            const bool exists = row.target == "x";
            if (exists)
                test::writeFile(target.toStdString(), "the user's earlier file");
            ExportProgress progress;
            // Cancels from inside the progress callback once the reported fraction reaches the
            // row's threshold.
            progress.onProgress = [&](double fraction) {
                if (fraction >= row.cancelAt)
                    progress.cancel();
            };
            const auto error = run(row.project.project, RecordingEdits {}, target, &progress);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, row.kind) << error->description();
            if (exists) {
                EXPECT_EQ(test::readFile(target.toStdString()), "the user's earlier file");
                // Only the user's file may remain in the folder, with no temporary or partial
                // output beside it.
                EXPECT_EQ(filesIn(row.project.out).size(), 1u) << "no partial file beside it";
                // Removed so the next row starts from an empty out folder.
                fs::remove(target.toStdString());
            }
        }
    }
}

TEST(RecordingExporter, CompositionTakesTheRecordingsFrameRateAndSize)
{
    // 30 pictures at 60 a second, i.e. 0.5 s, so fps, size and duration all differ from the 30-fps
    // defaults.
    Project sixty(Source { 320, 240, 60, 30, false, std::nullopt });
    auto made = RecordingExporter::composition(sixty.project, RecordingEdits {});
    ASSERT_TRUE(made) << made.error().description();
    EXPECT_EQ(made.value().fps, 60);
    EXPECT_EQ(made.value().sourceSize, QSize(320, 240));
    EXPECT_NEAR(made.value().duration, 0.5, 0.02);
    // The scene's frame period follows the recording's rate: 1/60 s, not 1/30.
    EXPECT_NEAR(made.value().renderer->scene().frameDuration(), 1.0 / 60, 1e-12);

    // Without a readable "info.json" the recording counts as 30 frames a second.
    fs::remove(sixty.project.infoFile().toStdString());
    made = RecordingExporter::composition(sixty.project, RecordingEdits {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made.value().fps, 30);

    // The preview's cap shrinks the canvas and halves the blur sub-frames.
    made = RecordingExporter::composition(sixty.project, RecordingEdits {}, std::nullopt, QSizeF(160, 1200));
    ASSERT_TRUE(made);
    EXPECT_EQ(made.value().renderer->canvasSize(), QSize(160, 120));
    EXPECT_EQ(made.value().renderer->scene().blurSamples(), 4);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
