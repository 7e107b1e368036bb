/*
 * Tests pure functions that edit a recording timeline's zooms and trim. They cover clamping
 * dragged trim handles and choosing a span for a zoom added by a click. They also cover inserting
 * a zoom in start order and dragging a zoom's body or edges between its neighbours and the
 * recording's ends. Zooms are built from bare start/end spans with fresh ids and scale 2. This
 * lets the drag tests check that an edit changes only the dragged zoom's times and keeps its id
 * and scale.
 */
#include "core/recording/TimelineEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using TimelineEditing::ZoomPart;
using TimelineEditing::ZoomSpan;

// Each call generates a new id and leaves focus unset. Two zooms over the same span therefore
// still compare unequal.
ZoomSegment zoom(double start, double end)
{
    return { Uuid::generate(), start, end, 2, std::nullopt, std::nullopt };
}

struct Span {
    double start;
    double end;
};

std::vector<ZoomSegment> zoomsAt(const std::vector<Span>& spans)
{
    std::vector<ZoomSegment> result;
    for (const Span& span : spans)
        result.push_back(zoom(span.start, span.end));
    return result;
}

TEST(TimelineEditing, TrimHandlesKeepTheirDistanceAndStayInTheRecording)
{
    struct Case {
        std::string name;
        bool startHandle;
        double t;
        double otherHandle;
        double duration;
        double expected;
    };
    const std::vector<Case> cases = {
        { "start_moves_freely", true, 3, 10, 60, 3 },
        { "start_past_the_end_stops_before_it", true, 50, 10, 60, 9.8 },
        { "start_onto_the_end", true, 10, 10, 60, 9.8 },
        { "start_of_a_tiny_range_stays_at_zero", true, 0.05, 0.1, 0.1, 0 },
        { "end_moves_freely", false, 40, 10, 60, 40 },
        { "end_before_the_start_stops_after_it", false, 2, 10, 60, 10.2 },
        { "end_near_the_finish_stays_inside", false, 59.9, 59.9, 60, 60 },
    };
    // The cases keep the handles at least 0.2 s apart. A start dragged to 50 against an end at 10
    // stops at 9.8, and an end dragged to 2 against a start at 10 stops at 10.2. A start is never
    // below zero: with the end at 0.1, the start goes to 0, not -0.1. An end is never past the
    // duration: 59.9 + 0.2 becomes 60.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double result = c.startHandle ? TimelineEditing::draggedTrimStart(c.t, c.otherHandle)
                                            : TimelineEditing::draggedTrimEnd(c.t, c.otherHandle, c.duration);
        EXPECT_NEAR(result, c.expected, 1e-9);
    }
}

TEST(TimelineEditing, AClickAddsAZoomThatFitsBetweenItsNeighbours)
{
    struct Case {
        std::string name;
        std::vector<Span> zooms;
        double t;
        double duration;
        std::optional<ZoomSpan> expected;
    };
    const std::vector<Case> cases = {
        { "empty_track", {}, 10, 60, ZoomSpan { 9.5, 12 } },
        { "near_the_start", {}, 0.2, 60, ZoomSpan { 0, 2.5 } },
        { "near_the_end_moves_back_for_one_second", {}, 59.8, 60, ZoomSpan { 59, 60 } },
        { "stops_at_the_next_zoom", { { 11, 13 } }, 10, 60, ZoomSpan { 9.5, 11 } },
        { "starts_at_the_previous_zoom", { { 5, 9.8 } }, 10, 60, ZoomSpan { 9.8, 12.3 } },
        { "short_gap_is_filled_from_the_previous_end", { { 5, 9.6 }, { 10.3, 12 } }, 9.9, 60, ZoomSpan { 9.6, 10.3 } },
        { "gap_under_half_a_second_adds_nothing", { { 5, 9.8 }, { 10.2, 12 } }, 10, 60, std::nullopt },
        { "recording_under_half_a_second", {}, 0.2, 0.4, std::nullopt },
        { "exactly_half_a_second_is_enough", { { 5, 9.75 }, { 10.25, 12 } }, 10, 60, ZoomSpan { 9.75, 10.25 } },
    };
    // With no neighbours, a click at t gives t - 0.5 to t + 2. The span is clamped to 0 at the
    // start, and near the end it is moved back so it is at least 1 s long (59.8 gives 59 to 60). A
    // previous zoom's end pushes the start later, and the length stays 2.5 s (9.8 to 12.3). The
    // next zoom's start caps the end. If less than 0.5 s remains, no span is returned; exactly 0.5
    // s is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto span = TimelineEditing::newZoomSpan(zoomsAt(c.zooms), c.t, c.duration);
        ASSERT_EQ(span.has_value(), c.expected.has_value());
        if (span) {
            EXPECT_NEAR(span->start, c.expected->start, 1e-9);
            EXPECT_NEAR(span->end, c.expected->end, 1e-9);
        }
    }
}

TEST(TimelineEditing, AnInsertedZoomGoesInStartOrderAheadOfEqualStarts)
{
    std::vector<ZoomSegment> zooms = zoomsAt({ { 1, 2 }, { 5, 6 }, { 9, 10 } });
    const ZoomSegment added = zoom(5, 5.5);
    // The added zoom starts at 5, the same as an existing zoom, and the checks below show it lands
    // before that zoom.
    TimelineEditing::insertZoom(zooms, added);
    ASSERT_EQ(zooms.size(), 4u);
    EXPECT_EQ(zooms[0].start, 1);
    EXPECT_EQ(zooms[1], added);
    EXPECT_EQ(zooms[2].start, 5);
    EXPECT_EQ(zooms[3].start, 9);
}

TEST(TimelineEditing, DraggedZoomsStopAtNeighboursAndTheEnds)
{
    struct Case {
        std::string name;
        std::vector<Span> zooms;
        std::size_t index;
        ZoomPart part;
        double t;
        double grabOffset;
        Span expected;
    };
    const std::vector<Case> cases = {
        { "move_keeps_the_length", { { 10, 12 } }, 0, ZoomPart::body, 20.5, 0.5, { 20, 22 } },
        { "move_stops_at_zero", { { 10, 12 } }, 0, ZoomPart::body, 0.2, 1, { 0, 2 } },
        { "move_stops_at_the_duration", { { 10, 12 } }, 0, ZoomPart::body, 70, 1, { 58, 60 } },
        { "move_stops_touching_the_next", { { 10, 12 }, { 15, 20 } }, 0, ZoomPart::body, 18, 1, { 13, 15 } },
        { "move_stops_touching_the_previous", { { 2, 5 }, { 10, 12 } }, 1, ZoomPart::body, 1, 1, { 5, 7 } },
        { "move_never_jumps_a_neighbour", { { 10, 12 }, { 15, 20 } }, 0, ZoomPart::body, 30, 1, { 13, 15 } },
        { "start_edge_outward_stops_at_the_previous", { { 2, 5 }, { 10, 12 } }, 1, ZoomPart::start, 3, 0, { 5, 12 } },
        { "start_edge_inward_keeps_half_a_second", { { 10, 12 } }, 0, ZoomPart::start, 13, 0, { 11.5, 12 } },
        { "start_edge_stops_at_zero", { { 10, 12 } }, 0, ZoomPart::start, -4, 0, { 0, 12 } },
        { "end_edge_outward_stops_at_the_next", { { 10, 12 }, { 15, 20 } }, 0, ZoomPart::end, 17, 0, { 10, 15 } },
        { "end_edge_inward_keeps_half_a_second", { { 10, 12 } }, 0, ZoomPart::end, 3, 0, { 10, 10.5 } },
        { "end_edge_stops_at_the_duration", { { 10, 12 } }, 0, ZoomPart::end, 99, 0, { 10, 60 } },
        { "touching_neighbour_still_blocks", { { 2, 5 }, { 5, 8 } }, 1, ZoomPart::start, 4, 0, { 5, 8 } },
    };
    // A body drag places the start at t - grabOffset and keeps the length. It stops at 0, at the
    // duration of 60, or touching a neighbour. A drag to 30 past the zoom at 15 still stops at 13
    // to 15 rather than jumping over it. An edge drag stops at a neighbour or an end and keeps at
    // least 0.5 s of length. An edge already touching a neighbour cannot move outward.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZoomSegment> zooms = zoomsAt(c.zooms);
        const std::vector<ZoomSegment> before = zooms;
        TimelineEditing::dragZoom(zooms, c.index, c.part, c.t, c.grabOffset, 60);
        EXPECT_NEAR(zooms[c.index].start, c.expected.start, 1e-9);
        EXPECT_NEAR(zooms[c.index].end, c.expected.end, 1e-9);
        // Along with the loop below, this checks that only the dragged zoom's times change: its id
        // and scale stay, and every other zoom is left equal to before.
        EXPECT_EQ(zooms[c.index].id, before[c.index].id);
        EXPECT_EQ(zooms[c.index].scale, before[c.index].scale);
        for (std::size_t i = 0; i < zooms.size(); ++i) {
            if (i != c.index) {
                EXPECT_EQ(zooms[i], before[i]);
            }
        }
    }
}

TEST(TimelineEditing, DraggingAZoomThatIsGoneChangesNothing)
{
    std::vector<ZoomSegment> zooms = zoomsAt({ { 1, 2 } });
    const auto before = zooms;
    // Index 1 is past the single zoom. The call is expected to leave the vector unchanged rather
    // than fail.
    TimelineEditing::dragZoom(zooms, 1, ZoomPart::body, 5, 0, 60);
    EXPECT_EQ(zooms, before);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
