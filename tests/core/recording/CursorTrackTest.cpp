/*
 * Tests CursorTrack: position samples, clicks, cursor shape images, timed changes between shapes,
 * and a scale. Position, idle-time, shape and nearby-click queries are checked on empty,
 * single-sample, repeated-time and out-of-order tracks. withShapesKept is checked for renumbering.
 * The JSON form is checked for key order, round trips, refusal of non-finite values, strict
 * decoding, and the value-count and nesting limits.
 */
#include "core/recording/CursorTrack.h"
#include "support/JsonPadding.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Position = CursorTrack::Position;

// Only samples are set, so the shape and click queries see the defaults.
CursorTrack trackWithSamples(std::vector<CursorTrack::Sample> samples)
{
    CursorTrack track;
    track.samples = std::move(samples);
    return track;
}

TEST(CursorTrack, EmptyTrackAnswersNothing)
{
    const CursorTrack track;
    for (double t : { -1.0, 0.0, 5.0 }) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(track.position(t).has_value());
        // An empty track reports an idle time of zero rather than no value.
        EXPECT_EQ(track.idleTime(t), 0);
        EXPECT_FALSE(track.shape(t).has_value());
        EXPECT_TRUE(track.clicksNear(t, 10).empty());
    }
}

TEST(CursorTrack, PositionInterpolatesAndHoldsTheEnds)
{
    const CursorTrack track = trackWithSamples({ { 0, 0, 0 }, { 1, 100, 50 }, { 3, 100, 250 } });
    const CursorTrack single = trackWithSamples({ { 2, 7, 8 } });
    const CursorTrack sameTime = trackWithSamples({ { 0, 0, 0 }, { 1, 10, 10 }, { 1, 20, 20 }, { 2, 30, 30 } });
    struct Row {
        const char* name;
        const CursorTrack& track;
        double t;
        Position expected;
    };
    // Between samples, position is linear. A quarter of the way from 0,0 to 100,50 is 25,12.5, and
    // t 2 is halfway from 1 to 3, so y is 150. Outside the samples the nearest end is held. Where
    // two samples share t 1, the later one, 20,20, is returned without dividing by the zero span.
    const Row rows[] = {
        { "quarter_way", track, 0.25, { 25, 12.5 } },
        { "before_first_holds_first", track, -1, { 0, 0 } },
        { "after_last_holds_last", track, 7, { 100, 250 } },
        { "exactly_on_a_sample", track, 1, { 100, 50 } },
        { "second_segment", track, 2, { 100, 150 } },
        { "single_sample_everywhere", single, 100, { 7, 8 } },
        { "single_sample_before", single, -100, { 7, 8 } },
        { "equal_times_do_not_divide_by_zero", sameTime, 1, { 20, 20 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = row.track.position(row.t);
        ASSERT_TRUE(p.has_value());
        EXPECT_DOUBLE_EQ(p->x, row.expected.x);
        EXPECT_DOUBLE_EQ(p->y, row.expected.y);
    }
}

TEST(CursorTrack, OutOfOrderTimesStayInsideTheList)
{
    // A hand-edited file whose first and last times are in order and the ones between are not,
    // so that times inside the track reach the search. Any answer will do as long as it comes
    // from the list: every sample has x == y, so does every blend of two, and no two
    // neighbours are equal, so the pointer never stands still inside the track.
    CursorTrack track
        = trackWithSamples({ { 0, 1, 1 }, { 5, 2, 2 }, { 1, 3, 3 }, { 9, 4, 4 }, { 2, 5, 5 }, { 10, 6, 6 } });
    track.shapes.resize(6);
    track.shapeChanges = { { 0, 0 }, { 5, 1 }, { 1, 2 }, { 9, 3 }, { 2, 4 }, { 10, 5 } };
    for (double t = -2; t < 12; t += 0.25) {
        SCOPED_TRACE(t);
        const auto position = track.position(t);
        ASSERT_TRUE(position);
        EXPECT_EQ(position->x, position->y);
        EXPECT_GE(position->x, 1);
        EXPECT_LE(position->x, 6);
        // The last sample is at 10, so idle time stays zero before it and grows as t − 10 after
        // it.
        EXPECT_EQ(track.idleTime(t), t >= 10 ? t - 10 : 0);
        const auto shape = track.shape(t);
        ASSERT_TRUE(shape);
        EXPECT_GE(*shape, 0);
        EXPECT_LE(*shape, 5);
    }
    // A time that is not a number fails every comparison and so runs the search to its end.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(track.position(nan));
    EXPECT_EQ(track.idleTime(nan), 0);
    const auto shape = track.shape(nan);
    ASSERT_TRUE(shape);
    EXPECT_GE(*shape, 0);
    EXPECT_LE(*shape, 5);
}

TEST(CursorTrack, ShapeFollowsTheLastChange)
{
    CursorTrack changes;
    changes.shapes.resize(3);
    changes.shapeChanges = { { 0.5, 2 }, { 3, 0 } };
    CursorTrack oneShape;
    oneShape.shapes.resize(1);
    CursorTrack dangling;
    dangling.shapeChanges = { { 0, 7 } };
    struct Row {
        const char* name;
        const CursorTrack& track;
        double t;
        std::optional<int> expected;
    };
    // Before the first change, that change's shape is shown, and each change takes effect at its
    // own time. Shapes with no changes give index 0. An index is returned even when no shape has
    // it, as with 7.
    const Row rows[] = {
        { "before_first_change_shows_first_image", changes, 0.1, 2 },
        { "between_changes", changes, 1, 2 },
        { "exactly_at_a_change", changes, 3, 0 },
        { "after_last_change", changes, 30, 0 },
        { "one_shape_without_changes", oneShape, 12, 0 },
        { "index_is_not_checked_against_shapes", dangling, 1, 7 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.track.shape(row.t), row.expected);
    }
}

TEST(CursorTrack, ClicksNearIncludeTheClickMomentAndExcludeTheWindowEdge)
{
    CursorTrack track;
    track.clicks = { { 4.5, 1, 1 }, { 4.6, 2, 2 }, { 5.0, 3, 3 }, { 5.1, 4, 4 } };
    // The window reaches 0.5 back from 5 and is open at that end. So 4.5 is out, 4.6 and 5.0 are
    // in, and 5.1, which comes after the query time, is out.
    const auto near = track.clicksNear(5, 0.5);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0], (CursorTrack::Click { 4.6, 2, 2 }));
    EXPECT_EQ(near[1], (CursorTrack::Click { 5.0, 3, 3 }));
}

TEST(CursorTrack, IdleTimeCountsFromWhereThePointerStopped)
{
    const CursorTrack track = trackWithSamples({ { 0, 10, 10 }, { 2, 10, 10 }, { 2.5, 20, 20 } });
    const CursorTrack vertical = trackWithSamples({ { 0, 10, 10 }, { 2, 10, 30 }, { 3, 10, 30 } });
    struct Row {
        const char* name;
        const CursorTrack& track;
        double t;
        double expected;
    };
    // Idle time runs from the start of the still run that holds at t. At 1 that run began at 0,
    // giving 1. At 3 the pointer has held 20,20 since 2.5, giving 0.5. A still run needs both x
    // and y unchanged, so moving from 10,10 to 10,30 counts as motion.
    const Row rows[] = {
        { "before_first_sample", track, -1, 0 },
        { "inside_a_still_run", track, 1, 1 },
        { "while_moving", track, 2.2, 0 },
        { "after_the_last_sample", track, 3, 0.5 },
        { "at_the_last_sample", track, 2.5, 0 },
        { "moving_vertically_is_not_idle", vertical, 1, 0 },
        { "still_after_a_vertical_move", vertical, 2.5, 0.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.track.idleTime(row.t), row.expected);
    }
}

TEST(CursorTrack, DroppingShapesRenumbersTheChangesAndKeepsTheRest)
{
    CursorTrack track = trackWithSamples({ { 0, 1, 2 }, { 1, 3, 4 } });
    track.clicks = { { 0.5, 3, 3 } };
    track.scale = 2;
    track.shapes = { { 10, 10, 0, 0 }, { 20, 20, 1, 1 }, { 30, 30, 2, 2 } };
    // Keeping shapes 0 and 2 renumbers them 0 and 1. The changes at 1 and 3 point at the dropped
    // shape and the change at 5 points at no shape, so those three go, and the change at 2 becomes
    // index 1.
    track.shapeChanges = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 1 }, { 4, 0 }, { 5, 7 } };

    const CursorTrack withoutMiddle = track.withShapesKept({ true, false, true });
    EXPECT_EQ(withoutMiddle.samples, track.samples);
    EXPECT_EQ(withoutMiddle.clicks, track.clicks);
    EXPECT_EQ(withoutMiddle.scale, 2);
    EXPECT_EQ(withoutMiddle.shapes, (std::vector<CursorTrack::Shape> { { 10, 10, 0, 0 }, { 30, 30, 2, 2 } }));
    // The change to the dropped shape goes, so the shape before it lasts; the out-of-range one too.
    EXPECT_EQ(withoutMiddle.shapeChanges, (std::vector<CursorTrack::ShapeChange> { { 0, 0 }, { 2, 1 }, { 4, 0 } }));

    // An empty keep list keeps no shape, so every change goes while the samples stay.
    const CursorTrack none = track.withShapesKept({});
    EXPECT_TRUE(none.shapes.empty());
    EXPECT_TRUE(none.shapeChanges.empty());
    EXPECT_EQ(none.samples, track.samples);

    const CursorTrack all = track.withShapesKept({ true, true, true });
    EXPECT_EQ(all.shapes, track.shapes);
    // Keeping all three shapes still drops the change to index 7, leaving five of the six.
    EXPECT_EQ(all.shapeChanges.size(), 5u);
}

TEST(CursorTrackJson, WritesKeysInOrderWithoutPrettyPrinting)
{
    CursorTrack track;
    track.samples = { { 0, 640, 360 } };
    track.shapes = { { 17, 23, 4, 4 } };
    track.shapeChanges = { { 0, 0 } };
    track.scale = 2;
    // The expected text has no spaces, lists the keys in a fixed order, and still writes the empty
    // clicks array.
    EXPECT_EQ(track.encoded(),
        R"({"samples":[{"t":0,"x":640,"y":360}],"clicks":[],"shapes":[{"width":17,"height":23,"hotspotX":4,)"
        R"("hotspotY":4}],"shapeChanges":[{"t":0,"shape":0}],"scale":2})");
}

TEST(CursorTrackJson, RoundTrips)
{
    CursorTrack track;
    track.samples = { { 0, 1.5, -2 }, { 0.016, 3.25, 4 } };
    track.clicks = { { 0.01, 5, 6 } };
    track.shapes = { { 17, 23, 4, 4 }, { 32, 32, 16, 16 } };
    // Shape indices beyond 32 bits, both positive and negative, must come back unchanged after
    // encoding and decoding.
    track.shapeChanges
        = { { 0, 0 }, { 0.2, 1 }, { 0.5, std::int64_t { 1 } << 40 }, { 0.7, -(std::int64_t { 1 } << 35) } };
    track.scale = 1.5;
    const auto text = track.encoded();
    ASSERT_TRUE(text.has_value());
    const auto decoded = CursorTrack::decode(*text);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error();
    EXPECT_EQ(*decoded, track);
}

TEST(CursorTrackJson, NonFiniteValuesAreNotWritten)
{
    CursorTrack track;
    // A NaN scale makes encoded return no text rather than write the value.
    track.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(track.encoded().has_value());
}

TEST(CursorTrackJson, DecodingIsStrict)
{
    const std::string valid
        = R"({"samples":[{"t":0,"x":640,"y":360}],"clicks":[{"t":1,"x":2,"y":3}],)"
          R"("shapes":[{"width":17,"height":23,"hotspotX":4,"hotspotY":4}],"shapeChanges":[{"t":0,"shape":0}],"scale":2)";
    struct Row {
        const char* name;
        std::string text;
        bool decodes;
    };
    // Decoding ignores unknown keys and accepts a whole-valued double or a value above 32 bits as
    // a shape index. It refuses a missing or null field, a fractional index, a string coordinate,
    // a non-array list, a missing hotspot, a top-level array and cut-off text.
    const Row rows[] = {
        { "complete", valid + "}", true },
        { "extra_key_ignored", valid + R"(,"extra":[1,2])" + "}", true },
        { "whole_shape_written_as_double",
            R"({"samples":[],"clicks":[],"shapes":[],"shapeChanges":[{"t":0,"shape":2.0}],"scale":1})", true },
        { "missing_scale", R"({"samples":[],"clicks":[],"shapes":[],"shapeChanges":[]})", false },
        { "null_scale", R"({"samples":[],"clicks":[],"shapes":[],"shapeChanges":[],"scale":null})", false },
        { "shape_beyond_32_bits",
            R"({"samples":[],"clicks":[],"shapes":[],"shapeChanges":[{"t":0,"shape":4294967296}],"scale":1})", true },
        { "fractional_shape",
            R"({"samples":[],"clicks":[],"shapes":[],"shapeChanges":[{"t":0,"shape":1.5}],"scale":1})", false },
        { "missing_sample_key", R"({"samples":[{"t":0,"x":1}],"clicks":[],"shapes":[],"shapeChanges":[],"scale":1})",
            false },
        { "string_coordinate",
            R"({"samples":[{"t":0,"x":"1","y":2}],"clicks":[],"shapes":[],"shapeChanges":[],"scale":1})", false },
        { "samples_not_an_array", R"({"samples":{},"clicks":[],"shapes":[],"shapeChanges":[],"scale":1})", false },
        { "missing_hotspot",
            R"({"samples":[],"clicks":[],"shapes":[{"width":1,"height":1,"hotspotX":0}],"shapeChanges":[],"scale":1})",
            false },
        { "not_an_object", "[]", false },
        { "not_json", "{\"samples\":", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = CursorTrack::decode(row.text);
        EXPECT_EQ(decoded.hasValue(), row.decodes);
    }
}

TEST(CursorTrackJson, ATrackBeyondItsLimitsIsRefusedUnparsed)
{
    const std::string track
        = R"({"samples":[{"t":0,"x":1,"y":2}],"clicks":[],"shapes":[],"shapeChanges":[],"scale":1})";
    // paddedToValues grows the text to exactly maxValues JSON values, shapeOf confirms that count,
    // and the padded text must still decode to its one sample.
    const std::size_t most = CursorTrack::limits.maxValues;
    const std::string atTheLimit = test::paddedToValues(track, most);
    ASSERT_EQ(json::shapeOf(atTheLimit, 100, most + 10).values, most);
    const auto decoded = CursorTrack::decode(atTheLimit);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->samples, (std::vector<CursorTrack::Sample> { { 0, 1, 2 } }));

    const std::string nested = R"({"samples":)" + std::string(20, '[') + std::string(20, ']') + "}";
    // Both one value over the limit and twenty nested arrays are refused with json::kTooLarge.
    for (const std::string& text : { test::paddedToValues(track, most + 1), nested }) {
        const auto refused = CursorTrack::decode(text);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), json::kTooLarge);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
