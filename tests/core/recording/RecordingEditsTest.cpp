/*
 * Tests RecordingEdits, the trim, style and zoom edits of a recording. The tests cover JSON
 * decoding and encoding, clamping the trim to a duration, and rebuilding zoom segments from clicks
 * when the style asks for auto zoom.
 */
#include "core/recording/RecordingEdits.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(RecordingEdits, DecodesTheMinimalDocument)
{
    const auto edits = RecordingEdits::decode(R"({"trimStart":0,"style":{},"zooms":[],"zoomsEdited":false})");
    ASSERT_TRUE(edits.hasValue()) << edits.error();
    // An empty style object decodes to the plain style, and a missing trimEnd stays unset.
    EXPECT_EQ(*edits, RecordingEdits {});
    EXPECT_FALSE(edits->trimEnd.has_value());
    EXPECT_EQ(edits->style, RecordingStyle::plain());
}

TEST(RecordingEdits, DecodingIsStrictOutsideTheStyle)
{
    const char* const zoom = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2,"scale":2})";
    struct Row {
        const char* name;
        std::string text;
        bool decodes;
    };
    // Outside the style, trimStart, style, zooms and zoomsEdited must be present with the right
    // types, and trimEnd may be absent or null. Unknown keys such as other are ignored. An empty
    // style is accepted but a value it does not know, such as resolution 1440, is not, and a zoom
    // with id x is refused where a UUID passes.
    const Row rows[] = {
        { "with_trim_end_and_zoom",
            std::string(R"({"trimStart":1.5,"trimEnd":8,"style":{"autoZoom":true},"zooms":[)") + zoom
                + R"(],"zoomsEdited":true,"other":1})",
            true },
        { "null_trim_end", R"({"trimStart":0,"trimEnd":null,"style":{},"zooms":[],"zoomsEdited":false})", true },
        { "missing_zooms_edited", R"({"trimStart":0,"style":{},"zooms":[]})", false },
        { "missing_trim_start", R"({"style":{},"zooms":[],"zoomsEdited":false})", false },
        { "missing_style", R"({"trimStart":0,"zooms":[],"zoomsEdited":false})", false },
        { "null_style", R"({"trimStart":0,"style":null,"zooms":[],"zoomsEdited":false})", false },
        { "missing_zooms", R"({"trimStart":0,"style":{},"zoomsEdited":false})", false },
        { "trim_end_as_string", R"({"trimStart":0,"trimEnd":"8","style":{},"zooms":[],"zoomsEdited":false})", false },
        { "bad_style_value", R"({"trimStart":0,"style":{"resolution":1440},"zooms":[],"zoomsEdited":false})", false },
        { "bad_zoom_segment",
            R"({"trimStart":0,"style":{},"zooms":[{"id":"x","start":1,"end":2,"scale":2}],"zoomsEdited":false})",
            false },
        { "zooms_edited_as_number", R"({"trimStart":0,"style":{},"zooms":[],"zoomsEdited":0})", false },
        { "not_json", "{", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto edits = RecordingEdits::decode(row.text);
        EXPECT_EQ(edits.hasValue(), row.decodes) << (edits.hasValue() ? "" : edits.error());
    }
}

TEST(RecordingEdits, EncodesInOrderAndRoundTrips)
{
    RecordingEdits edits;
    const std::string plainStyle = *json::tryWrite(RecordingStyle::plain().toJson());
    // Keys come out in the order trimStart, style, zooms, zoomsEdited, and trimEnd is left out
    // while unset.
    EXPECT_EQ(edits.encoded(), R"({"trimStart":0,"style":)" + plainStyle + R"(,"zooms":[],"zoomsEdited":false})");

    edits.trimStart = 1.25;
    edits.trimEnd = 9.5;
    edits.style.autoZoom = true;
    edits.zooms = { ZoomSegment { Uuid::generate(), 1, 3, 2, 0.5, std::nullopt } };
    edits.zoomsEdited = true;
    const auto text = edits.encoded();
    ASSERT_TRUE(text.has_value());
    // The first 32 characters are exactly trimStart then trimEnd, so a set trimEnd is written
    // between trimStart and style.
    EXPECT_EQ(text->substr(0, 32), R"({"trimStart":1.25,"trimEnd":9.5,)");
    const auto decoded = RecordingEdits::decode(*text);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error();
    EXPECT_EQ(*decoded, edits);
}

TEST(RecordingEdits, TrimRange)
{
    struct Row {
        const char* name;
        double trimStart;
        std::optional<double> trimEnd;
        double duration;
        double start;
        double end;
    };
    // trimRange clamps start to between 0 and the duration, with NaN read as 0. It clamps end to
    // between start and the duration, with no trimEnd meaning the duration. So trimStart 4 and
    // trimEnd 2 give 4 to 4.
    const Row rows[] = {
        { "negative_start", -3, std::nullopt, 10, 0, 10 },
        { "start_past_the_end", 12, std::nullopt, 10, 10, 10 },
        { "end_before_start", 4, 2, 10, 4, 4 },
        { "end_past_the_duration", 3, 15, 10, 3, 10 },
        { "inside", 2, 7, 10, 2, 7 },
        { "nan_start", std::nan(""), std::nullopt, 10, 0, 10 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEdits edits;
        edits.trimStart = row.trimStart;
        edits.trimEnd = row.trimEnd;
        const auto [start, end] = edits.trimRange(row.duration);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

TEST(RecordingEdits, RegenerateZooms)
{
    const std::vector<CursorTrack::Click> clicks
        = { { 1.0, 0, 0 }, { 2.0, 0, 0 }, { 10.0, 0, 0 }, { -1, 0, 0 }, { 25, 0, 0 } };

    RecordingEdits off;
    off.zooms = { ZoomSegment { Uuid::generate(), 1, 2, 2, std::nullopt, std::nullopt } };
    off.zoomsEdited = true;
    // With auto zoom off, regenerating clears the zooms and the edited flag.
    off.regenerateZooms(clicks, 20);
    EXPECT_TRUE(off.zooms.empty());
    EXPECT_FALSE(off.zoomsEdited);

    RecordingEdits on;
    on.style.autoZoom = true;
    on.style.zoomDepth = 2;
    on.zoomsEdited = true;
    // Clicks at −1 and 25, outside the 20 s, yield no segment. Each other click makes a window
    // from 0.6 s before to 1.4 s after it: 1.0 gives 0.4 to 2.4 and 2.0 gives 1.4 to 3.4, which
    // merge into 0.4 to 3.4, while 10.0 alone gives 9.4 to 11.4. The scale follows zoomDepth and
    // no focus is set.
    on.regenerateZooms(clicks, 20);
    EXPECT_FALSE(on.zoomsEdited);
    ASSERT_EQ(on.zooms.size(), 2u);
    EXPECT_NEAR(on.zooms[0].start, 0.4, 1e-9);
    EXPECT_NEAR(on.zooms[0].end, 3.4, 1e-9);
    EXPECT_NEAR(on.zooms[1].start, 9.4, 1e-9);
    EXPECT_NEAR(on.zooms[1].end, 11.4, 1e-9);
    for (const ZoomSegment& z : on.zooms) {
        EXPECT_EQ(z.scale, 2);
        EXPECT_FALSE(z.focusX.has_value());
    }

    RecordingEdits shortOne;
    shortOne.style.autoZoom = true;
    // A click at 0.2 in a 1 s recording gives −0.4 to 1.6, clamped to 0 to 1.
    shortOne.regenerateZooms({ { 0.2, 0, 0 } }, 1);
    ASSERT_EQ(shortOne.zooms.size(), 1u);
    EXPECT_EQ(shortOne.zooms[0].start, 0);
    EXPECT_EQ(shortOne.zooms[0].end, 1);

    RecordingEdits none;
    none.style.autoZoom = true;
    none.regenerateZooms({}, 10);
    EXPECT_TRUE(none.zooms.empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
