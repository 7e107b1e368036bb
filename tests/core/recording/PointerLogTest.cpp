/*
 * Tests PointerLog, a line-by-line text log of pointer positions, clicks, cursor shapes with their
 * pictures, shape changes, a scale and a recording timeline. written() builds each log line with
 * PointerLog's writers while making the same calls on a CursorTrackBuilder. read() can then be
 * checked against the builder it should rebuild. Reading keeps every whole line up to the first
 * one it cannot use, and it refuses text whose header is missing or does not match.
 */
#include "core/recording/PointerLog.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Pixel bytes run value, value + 1 and on, wrapping at 256, so pictures of one size with other
// values differ.
RgbaImage picture(int width, int height, std::uint8_t value)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(value + i);
    return image;
}

// A log as the logger writes it, line by line, and the builder it describes.
struct Written {
    std::string text;
    CursorTrackBuilder builder;
    std::vector<RgbaImage> images;
    RecordingTimeline timeline { 10.0, { { 11.0, 12.5 } } };
};

Written written()
{
    Written log;
    log.text = PointerLog::header() + PointerLog::scale(2);
    const CursorTrack::Shape arrow { 12, 20, 1, 1 };
    const CursorTrack::Shape hand { 16.5, 16, 6, 0.25 };
    log.text += PointerLog::shape(0, arrow, picture(48, 80, 3));
    log.builder.addShape(arrow);
    log.images.push_back(picture(48, 80, 3));
    log.text += PointerLog::shapeChange(10.0, 0);
    log.builder.changeShape(10.0, 0);
    // 40 positions 0.1 s apart from host time 10.0, with fractional coordinates that must survive
    // the text form.
    for (int i = 0; i < 40; ++i) {
        const double host = 10.0 + i * 0.1;
        log.text += PointerLog::position(host, 100 + i * 3.25, 50.5 - i);
        log.builder.addPosition(host, 100 + i * 3.25, 50.5 - i);
    }
    log.text += PointerLog::click(10.7, 120.125, 40);
    log.builder.addClick(10.7, 120.125, 40);
    log.text += PointerLog::shape(1, hand, picture(66, 64, 9));
    log.builder.addShape(hand);
    log.images.push_back(picture(66, 64, 9));
    log.text += PointerLog::shapeChange(13.0, 1);
    log.builder.changeShape(13.0, 1);
    // A timeline with no pairs is logged first, so the reader must keep the later one.
    log.text += PointerLog::timeline({ 10.0, {} });
    log.text += PointerLog::timeline(log.timeline);
    return log;
}

TEST(PointerLog, ReadsBackWhatWasWritten)
{
    const Written log = written();
    const Expected<PointerLog::Contents, std::string> read = PointerLog::read(log.text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->builder.samples, log.builder.samples);
    EXPECT_EQ(read->builder.clicks, log.builder.clicks);
    EXPECT_EQ(read->builder.shapes, log.builder.shapes);
    EXPECT_EQ(read->builder.shapeChanges, log.builder.shapeChanges);
    EXPECT_EQ(read->images, log.images);
    EXPECT_EQ(read->scale, 2);
    EXPECT_EQ(read->timeline, log.timeline); // the last one logged
    // track() builds from the read builder with the read timeline and scale, so it must match a
    // build from the originals.
    EXPECT_EQ(read->track(), log.builder.build(log.timeline, 2));
}

TEST(PointerLog, AnIncompleteLogIsReadUpToItsLastWholeLine)
{
    const Written log = written();
    // Searching back from size − 2 skips the final line end, so lastLine is where the last line
    // starts.
    const std::size_t lastLine = log.text.rfind('\n', log.text.size() - 2) + 1;
    const std::size_t firstClick = log.text.find("[\"c\"");
    const std::size_t secondShape = log.text.find("[\"s\",1");
    struct Row {
        const char* name;
        std::string text;
        std::size_t samples;
        std::size_t clicks;
        std::size_t shapes;
        bool timeline;
    };
    // Reading stops at the first line it cannot use: garbage before the click, a shape whose
    // picture is too short, or a change to shape 5 when only shape 0 exists. Each keeps the 40
    // positions and shape 0 but loses that line and all after it, the final timeline included. One
    // image is kept for every shape read.
    const Row rows[] = {
        // The earlier timeline line stays.
        { "torn_last_line", log.text.substr(0, log.text.size() - 9), 40, 1, 2, true },
        { "last_line_without_its_end", log.text.substr(0, log.text.size() - 1), 40, 1, 2, true },
        { "cut_after_a_whole_line", log.text.substr(0, lastLine), 40, 1, 2, true },
        { "garbage_after_the_positions",
            log.text.substr(0, firstClick) + "\x01\xff garbage\n" + log.text.substr(firstClick), 40, 0, 1, false },
        { "a_shape_whose_picture_is_short",
            log.text.substr(0, secondShape) + "[\"s\",1,8,8,0,0,3,3,\"AAAAAAAAAAAAAAAAAAAAAA==\"]\n", 40, 1, 1, false },
        { "a_change_to_an_unknown_shape", log.text.substr(0, firstClick) + PointerLog::shapeChange(11, 5), 40, 0, 1,
            false },
        { "only_the_header", PointerLog::header(), 0, 0, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Expected<PointerLog::Contents, std::string> read = PointerLog::read(row.text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->builder.samples.size(), row.samples);
        EXPECT_EQ(read->builder.clicks.size(), row.clicks);
        EXPECT_EQ(read->builder.shapes.size(), row.shapes);
        EXPECT_EQ(read->images.size(), row.shapes);
        EXPECT_EQ(read->timeline.has_value(), row.timeline);
    }
}

TEST(PointerLog, RefusesWhatIsNoPointerLogOfOurs)
{
    // Empty text, a header without a line end, lines without a header, another version and a
    // version given as a string are all refused rather than read as empty.
    for (const char* text : { "", "{\"pointerLog\":1}", "[\"p\",1,2,3]\n", "{\"pointerLog\":2}\n[\"p\",1,2,3]\n",
             "{\"pointerLog\":\"1\"}\n", "not json\n" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PointerLog::read(text));
    }
}

TEST(PointerLog, WithoutATimelineTheVideoIsTakenToStartAtTheFirstThingLogged)
{
    PointerLog::Contents contents;
    contents.builder.addPosition(20.0, 1, 1);
    contents.builder.addPosition(21.5, 2, 2);
    contents.builder.addClick(21.0, 3, 3);
    const CursorTrack track = contents.track();
    ASSERT_EQ(track.samples.size(), 2u);
    // With no timeline, the earliest time logged, 20.0, becomes 0. So 21.5 maps to 1.5 and the
    // click at 21.0 maps to 1.0.
    EXPECT_DOUBLE_EQ(track.samples[0].t, 0);
    EXPECT_DOUBLE_EQ(track.samples[1].t, 1.5);
    ASSERT_EQ(track.clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(track.clicks[0].t, 1.0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
