// Seeded random mutations of small valid files through the readers of files the user opens:
// the same checks as the libFuzzer target (scripts/fuzz.sh), over a fixed, bounded set of
// inputs so that every run repeats them exactly.

#include "fuzz/FileChecks.h"
#include "support/JsonFuzz.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Encodes a 6x4 half-transparent image in the named format, entirely in memory.
std::string encoded(const char* format)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The order matters to the test below: 0 to 4 are images (PNG, JPEG, GIF, BMP, SVG), 5 is a
// project, 6 is recording info, 7 and 8 are cursor tracks in array and object form, and 9 is
// recording edits.
std::vector<std::string> seeds()
{
    const std::string png = encoded("png");
    const std::string base64 = QByteArray::fromStdString(png).toBase64().toStdString();
    return {
        png,
        encoded("jpeg"),
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
            43),
        encoded("bmp"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="6">)"
        R"(<rect width="8" height="6" fill="#2878c8"/><image xlink:href="data:image/png;base64,)"
            + base64 + R"(" width="2" height="2"/></svg>)",
        R"({"imagePNG":")" + base64
            + R"(","meta":{"annotations":[],"createdAt":"2026-12-14T17:16:30Z","id":"b","pixelHeight":4,)"
              R"("pixelWidth":6,"scale":1},"version":1})",
        R"({"fps":30,"showsCursor":true,"showsClicks":true,"created":"2026-12-14T17:16:00Z","duration":12.5})",
        R"({"samples":[[0,10,20],[0.5,30.5,40]],"clicks":[],"shapes":[],"shapeChanges":[],"scale":2})",
        R"({"samples":[{"t":0,"x":10,"y":20},{"t":0.5,"x":30.5,"y":40}],"clicks":[{"t":0.25,"x":30.5,"y":40}],)"
        R"("shapes":[{"width":16,"height":16,"hotspotX":1,"hotspotY":1}],"shapeChanges":[{"t":0,"shape":0}],"scale":2})",
        R"({"trimStart":0.5,"trimEnd":9.25,"style":{},"zooms":[{"id":"0A1B2C3D-0000-4000-8000-000000000001","start":1,)"
        R"("end":2.5,"scale":2,"focusX":0.25,"focusY":0.75}],"zoomsEdited":true})",
    };
}

TEST(FileFuzz, SeedsAreReadAndPassTheChecks)
{
    const std::vector<std::string> all = seeds();
    // Only the first five seeds are images.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ImageFile::decode(QByteArray::fromStdString(all[i])));
    }
    EXPECT_TRUE(ZorvProject::decode(all[5]));
    EXPECT_TRUE(RecordingProject::Info::decode(all[6]));
    // Seed 7, the array form of the track, gets no decode check of its own; it is covered only by
    // checkFiles below.
    EXPECT_TRUE(CursorTrack::decode(all[8]));
    EXPECT_TRUE(RecordingEdits::decode(all[9]));
    for (const std::string& seed : all)
        EXPECT_EQ(fuzz::checkFiles(seed), std::nullopt);
}

TEST(FileFuzz, SeededMutationsStayWithinTheLimits)
{
    const std::vector<std::string> all = seeds();
    // The fixed seed makes every run produce the same mutations; the names are the keys the
    // mutator is given to work with.
    test::JsonFuzz fuzz(20261215,
        { "imagePNG", "meta", "version", "duration", "fps", "created", "width", "height", "samples", "shapes",
            "shapeChanges", "zooms", "trimEnd" });
    int failures = 0;
    // Each input cycles through the seeds by i modulo their count, and the loop stops after five
    // failures to keep the output short.
    for (int i = 0; i < 3000 && failures < 5; ++i) {
        const std::string input = fuzz.mutateText(all[static_cast<std::size_t>(i) % all.size()]);
        if (const auto failure = fuzz::checkFiles(input)) {
            ++failures;
            // The input's size is printed, not the input, which may be large or binary.
            ADD_FAILURE() << *failure << "\ninput size: " << input.size();
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
