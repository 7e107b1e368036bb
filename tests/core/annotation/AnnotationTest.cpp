/*
 * Exercises Annotation's geometry and serialisation through table-driven rows. Each row builds an
 * annotation with the mark helper and checks one derived value: bounds, the marker body, the
 * callout bubble, drag handles, a resized copy or a hit test. The JSON tests write an annotation,
 * parse it back and compare the result. Other JSON tests feed hand-made documents to fromJson to
 * pin down which inputs it rejects with json::DecodeError. A final test checks that kind and
 * marker names round-trip through rawValue and fromRaw.
 */
#include "core/annotation/Annotation.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A fixed id keeps the written JSON identical from run to run, so the nine-key string below can be
// compared exactly; parse returns an optional, dereferenced here because this literal is expected
// to parse.
const Uuid kId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Builds a red annotation with the shared id and number 1. Most rows rely on the defaults (no end,
// font size 20, empty text, line width 4), so a row only spells out what its case varies.
Annotation mark(AnnotationKind kind, Point start, std::optional<Point> end = std::nullopt, double fontSize = 20,
    std::string text = "", double lineWidth = 4)
{
    return Annotation::make(kId, kind, start, end, RGBA::red, lineWidth, fontSize, std::move(text), 1);
}

// Despite the name, each field is compared with EXPECT_DOUBLE_EQ, which allows only a few units in
// the last place, so expected values such as 43.2 must come out of the arithmetic almost exactly.
void expectRectNear(const Rect& actual, const Rect& expected)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

TEST(Annotation, AbsentEndIsStart)
{
    const Annotation a = mark(AnnotationKind::counter, { 3, 4 });
    // An end left out at construction takes the start's value, and toJson still writes an end key,
    // which the reader requires (see missing_end below).
    EXPECT_EQ(a.end, (Point { 3, 4 }));
    EXPECT_TRUE(a.toJson().contains("end"));
}

TEST(Annotation, Bounds)
{
    struct Row {
        const char* name;
        Annotation annotation;
        Rect expected;
    };
    // Text width is counted per user-perceived character: at font size 20 each counts 12 wide and
    // the box is 26 high. So Hello gives 5 × 12 = 60, empty text still counts one, e plus a
    // combining accent counts once, a two-symbol flag counts once, and a text's end never changes
    // its box. Counters give a 30-square centred on start. Measures pad their segment's box by 10
    // across and 12 down at font size 10. Markers and callouts join the body or bubble with the
    // other endpoint, e.g. bubble 10..43.2 plus start 0,0.
    const Row rows[] = {
        { "arrow_normalised", mark(AnnotationKind::arrow, { 50, 40 }, Point { 10, 60 }), { 10, 40, 40, 20 } },
        { "ellipse_zero_size", mark(AnnotationKind::ellipse, { 5, 5 }, Point { 5, 5 }), { 5, 5, 0, 0 } },
        { "text_empty_counts_one_character", mark(AnnotationKind::text, { 10, 10 }), { 10, 10, 12, 26 } },
        { "text_hello", mark(AnnotationKind::text, { 10, 10 }, std::nullopt, 20, "Hello"), { 10, 10, 60, 26 } },
        { "text_combining_accent_is_one_character",
            mark(AnnotationKind::text, { 0, 0 }, std::nullopt, 20, "e\u0301e\u0301"), { 0, 0, 24, 26 } },
        { "text_flag_is_one_character", mark(AnnotationKind::text, { 0, 0 }, std::nullopt, 20, "\U0001F1EB\U0001F1F7"),
            { 0, 0, 12, 26 } },
        { "text_end_plays_no_part", mark(AnnotationKind::text, { 10, 10 }, Point { 500, 500 }, 20, "Hello"),
            { 10, 10, 60, 26 } },
        { "counter", mark(AnnotationKind::counter, { 100, 100 }), { 85, 85, 30, 30 } },
        { "measure_horizontal", mark(AnnotationKind::measure, { 0, 0 }, Point { 100, 0 }, 10), { -10, -12, 120, 24 } },
        { "measure_reversed_diagonal", mark(AnnotationKind::measure, { 100, 50 }, Point { 0, 0 }, 10),
            { -10, -12, 120, 74 } },
        { "marker_without_pointer", mark(AnnotationKind::marker, { 50, 50 }), { 35, 34, 30, 32 } },
        { "marker_with_note_pointing_right", mark(AnnotationKind::marker, { 50, 50 }, Point { 200, 50 }, 20, "Fix"),
            { -24, 34, 224, 32 } },
        { "marker_pointer_above_left", mark(AnnotationKind::marker, { 50, 50 }, Point { 0, 0 }), { 0, 0, 65, 66 } },
        { "callout_bubble_right_below", mark(AnnotationKind::callout, { 0, 0 }, Point { 10, 20 }, 10, "Hi"),
            { 0, 0, 43.2, 36.5 } },
        { "callout_start_right_of_bubble", mark(AnnotationKind::callout, { 100, 0 }, Point { 10, 20 }, 10, "Hi"),
            { 10, 0, 90, 36.5 } },
    };
    for (const Row& row : rows) {
        // SCOPED_TRACE tags any failure with the row name, since all rows share one loop.
        SCOPED_TRACE(row.name);
        expectRectNear(row.annotation.bounds(), row.expected);
    }
}

TEST(Annotation, MarkerPointerAndBody)
{
    struct Row {
        const char* name;
        Annotation annotation;
        bool hasPointer;
        bool noteOnLeft;
        Rect body;
    };
    // A marker only gets a pointer when its end is more than 0.5 from the start: 0.5 away counts
    // as none, 0.6 as one. With the note Fix the body widens from 30 to 89. When the pointer heads
    // right, the note moves left so the body's right edge stays at 65 (50 + 15 − 89 = −24). An end
    // only 15 to the right, as at 65,80, keeps the note on the right. markerBody still answers for
    // other kinds, centred on start.
    const Row rows[] = {
        { "end_at_start", mark(AnnotationKind::marker, { 50, 50 }), false, false, { 35, 34, 30, 32 } },
        { "end_exactly_half_away", mark(AnnotationKind::marker, { 50, 50 }, Point { 50.5, 50 }), false, false,
            { 35, 34, 30, 32 } },
        { "end_just_beyond_half", mark(AnnotationKind::marker, { 50, 50 }, Point { 50.6, 50 }), true, false,
            { 35, 34, 30, 32 } },
        { "note_left_of_rightward_pointer", mark(AnnotationKind::marker, { 50, 50 }, Point { 200, 50 }, 20, "Fix"),
            true, true, { -24, 34, 89, 32 } },
        { "note_right_of_leftward_pointer", mark(AnnotationKind::marker, { 50, 50 }, Point { 0, 50 }, 20, "Fix"), true,
            false, { 35, 34, 89, 32 } },
        { "pointer_right_but_within_radius", mark(AnnotationKind::marker, { 50, 50 }, Point { 65, 80 }, 20, "Fix"),
            true, false, { 35, 34, 89, 32 } },
        { "other_kinds_never_point", mark(AnnotationKind::arrow, { 0, 0 }, Point { 100, 0 }), false, false,
            { -15, -16, 30, 32 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.annotation.hasPointer(), row.hasPointer);
        EXPECT_EQ(row.annotation.markerNoteOnLeft(), row.noteOnLeft);
        expectRectNear(row.annotation.markerBody(), row.body);
    }
}

TEST(Annotation, CalloutBubbleCountsAtLeastFourCharacters)
{
    struct Row {
        const char* name;
        std::string text;
        double width;
    };
    // At font size 10 the bubble sits at the end point (7,9) and is 16.5 high. Its width counts at
    // least four characters: empty, Hi and Four all give 33.2. A fifth character adds 5.8 for a
    // width of 39, whether it is a letter or an emoji.
    const Row rows[] = {
        { "empty", "", 33.2 },
        { "two_characters", "Hi", 33.2 },
        { "four_characters", "Four", 33.2 },
        { "five_characters", "Hello", 39 },
        { "five_emoji", "\U0001F44D\U0001F44D\U0001F44D\U0001F44D\U0001F44D", 39 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect bubble = mark(AnnotationKind::callout, { 0, 0 }, Point { 7, 9 }, 10, row.text).calloutBubble();
        expectRectNear(bubble, { 7, 9, row.width, 16.5 });
    }
}

TEST(Annotation, Handles)
{
    struct Row {
        const char* name;
        Annotation annotation;
        std::vector<Point> expected;
    };
    // Two-point kinds expose start then end. Box kinds expose the four corners of the normalised
    // box in the order top-left, top-right, bottom-right, bottom-left, whichever way the box was
    // drawn. Text, counters and pointerless markers have no handles, so the vector is empty.
    const Row rows[] = {
        { "arrow", mark(AnnotationKind::arrow, { 1, 2 }, Point { 3, 4 }), { { 1, 2 }, { 3, 4 } } },
        { "callout", mark(AnnotationKind::callout, { 1, 2 }, Point { 30, 40 }), { { 1, 2 }, { 30, 40 } } },
        { "measure", mark(AnnotationKind::measure, { 5, 5 }, Point { 0, 0 }), { { 5, 5 }, { 0, 0 } } },
        { "rectangle_reversed", mark(AnnotationKind::rectangle, { 10, 10 }, Point { 0, 0 }),
            { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "spotlight", mark(AnnotationKind::spotlight, { 0, 10 }, Point { 10, 0 }),
            { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "marker_with_pointer", mark(AnnotationKind::marker, { 50, 50 }, Point { 200, 50 }),
            { { 50, 50 }, { 200, 50 } } },
        { "marker_without_pointer", mark(AnnotationKind::marker, { 50, 50 }), {} },
        { "text", mark(AnnotationKind::text, { 1, 1 }, Point { 9, 9 }), {} },
        { "counter", mark(AnnotationKind::counter, { 1, 1 }, Point { 9, 9 }), {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.annotation.handles(), row.expected);
    }
}

TEST(Annotation, Resized)
{
    struct Row {
        const char* name;
        Annotation annotation;
        int handle;
        Point to;
        Point start;
        Point end;
    };
    // For box kinds the handle index picks a corner in handles() order. The dragged point becomes
    // end and the opposite corner becomes start, with no re-normalising: dragging top-right (10,0)
    // of 0..10 to (20,−3) gives start (0,10). Indexes outside 0..3 leave the box as it was.
    // Two-point kinds move start for index 0 and end for any other index; text, counters and
    // pointerless markers ignore the drag.
    const Row rows[] = {
        { "rectangle_top_left_of_reversed_box", mark(AnnotationKind::rectangle, { 10, 10 }, Point { 0, 0 }), 0,
            { -5, -5 }, { 10, 10 }, { -5, -5 } },
        { "rectangle_top_right", mark(AnnotationKind::rectangle, { 0, 0 }, Point { 10, 10 }), 1, { 20, -3 }, { 0, 10 },
            { 20, -3 } },
        { "blur_bottom_left_dragged_across", mark(AnnotationKind::blur, { 0, 0 }, Point { 10, 10 }), 3, { 30, 30 },
            { 10, 0 }, { 30, 30 } },
        { "box_index_four_ignored", mark(AnnotationKind::pixelate, { 0, 0 }, Point { 10, 10 }), 4, { 99, 99 }, { 0, 0 },
            { 10, 10 } },
        { "box_negative_index_ignored", mark(AnnotationKind::ellipse, { 0, 0 }, Point { 10, 10 }), -1, { 99, 99 },
            { 0, 0 }, { 10, 10 } },
        { "line_start", mark(AnnotationKind::line, { 0, 0 }, Point { 10, 10 }), 0, { 5, 6 }, { 5, 6 }, { 10, 10 } },
        { "line_any_other_index_moves_end", mark(AnnotationKind::line, { 0, 0 }, Point { 10, 10 }), 7, { 5, 6 },
            { 0, 0 }, { 5, 6 } },
        { "callout_end", mark(AnnotationKind::callout, { 0, 0 }, Point { 10, 10 }), 1, { 40, 40 }, { 0, 0 },
            { 40, 40 } },
        { "marker_with_pointer_end", mark(AnnotationKind::marker, { 50, 50 }, Point { 200, 50 }), 1, { 0, 0 },
            { 50, 50 }, { 0, 0 } },
        { "marker_without_pointer_unchanged", mark(AnnotationKind::marker, { 50, 50 }), 1, { 0, 0 }, { 50, 50 },
            { 50, 50 } },
        { "text_unchanged", mark(AnnotationKind::text, { 1, 1 }), 0, { 9, 9 }, { 1, 1 }, { 1, 1 } },
        { "counter_unchanged", mark(AnnotationKind::counter, { 1, 1 }), 0, { 9, 9 }, { 1, 1 }, { 1, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Annotation resized = row.annotation.resized(row.handle, row.to);
        EXPECT_EQ(resized.start, row.start);
        EXPECT_EQ(resized.end, row.end);
        EXPECT_EQ(resized.id, row.annotation.id);
    }
}

TEST(Annotation, TranslateMovesBothEnds)
{
    Annotation a = mark(AnnotationKind::arrow, { 1, 2 }, Point { 3, 4 });
    // translate changes the annotation in place, unlike resized, which returns a copy.
    a.translate(10, -2);
    EXPECT_EQ(a.start, (Point { 11, 0 }));
    EXPECT_EQ(a.end, (Point { 13, 2 }));
}

TEST(Annotation, DistanceToSegment)
{
    // distance measures to the nearest point of the segment. A zero-length segment gives plain
    // point distance (3-4-5), and points beyond either end measure to that end, so −3,4 and 13,4
    // both give 5.
    EXPECT_DOUBLE_EQ(Annotation::distance({ 3, 4 }, { 0, 0 }, { 0, 0 }), 5);
    EXPECT_DOUBLE_EQ(Annotation::distance({ 5, 3 }, { 0, 0 }, { 10, 0 }), 3);
    EXPECT_DOUBLE_EQ(Annotation::distance({ -3, 4 }, { 0, 0 }, { 10, 0 }), 5);
    EXPECT_DOUBLE_EQ(Annotation::distance({ 13, 4 }, { 0, 0 }, { 10, 0 }), 5);
}

TEST(Annotation, Hit)
{
    struct Row {
        const char* name;
        Annotation annotation;
        Point p;
        double tolerance;
        bool expected;
    };
    const Annotation line = mark(AnnotationKind::line, { 0, 0 }, Point { 10, 0 }, 20, "", 4);
    const Annotation spotlight = mark(AnnotationKind::spotlight, { 0, 0 }, Point { 100, 100 });
    const Annotation markerWithPointer = mark(AnnotationKind::marker, { 50, 50 }, Point { 200, 50 }, 20);
    // This bubble spans 100..133.2 by 100..116.5, so its centre is (116.6, 108.25). The tail row
    // probes the midpoint between start and that centre, (58.3, 54.125), which shows the tail runs
    // from start to the bubble centre.
    const Annotation callout = mark(AnnotationKind::callout, { 0, 0 }, Point { 100, 100 }, 10, "Hi");
    // Lines hit within half the line width plus the tolerance, also past their ends: with width 4,
    // (12,0) is 2 away and hits, while (13,0) is 3 away and needs tolerance 1. Spotlights hit only
    // on a band around their edge, never the interior. Rectangles count their interior and
    // ellipses their bounding box. Counters reach 15 plus tolerance from start. Markers with a
    // pointer also hit near the pointer line: 4.5 off hits, 4.6 does not. Text hits its box edges
    // inclusively, so 70,36 hits and 71,36 does not.
    const Row rows[] = {
        { "line_beside_within_half_width", line, { 5, 2 }, 0, true },
        { "line_past_end_within_half_width", line, { 12, 0 }, 0, true },
        { "line_just_too_far", line, { 13, 0 }, 0, false },
        { "line_tolerance_widens", line, { 13, 0 }, 1, true },
        { "zero_length_line", mark(AnnotationKind::line, { 5, 5 }, Point { 5, 5 }, 20, "", 4), { 5, 8 }, 1, true },
        { "zero_length_line_outside", mark(AnnotationKind::line, { 5, 5 }, Point { 5, 5 }, 20, "", 4), { 5, 8.1 }, 1,
            false },
        { "spotlight_inner_band", spotlight, { 2, 50 }, 1, true },
        { "spotlight_outer_band_edge", spotlight, { -4, 50 }, 1, true },
        { "spotlight_interior", spotlight, { 50, 50 }, 1, false },
        { "spotlight_outside", spotlight, { -5, 50 }, 1, false },
        { "spotlight_large_tolerance_widens_band", spotlight, { 9, 50 }, 10, true },
        { "rectangle_interior", mark(AnnotationKind::rectangle, { 0, 0 }, Point { 100, 100 }), { 50, 50 }, 0, true },
        { "ellipse_box_corner", mark(AnnotationKind::ellipse, { 0, 0 }, Point { 100, 100 }), { 1, 1 }, 0, true },
        { "counter_edge_with_tolerance", mark(AnnotationKind::counter, { 100, 100 }), { 117, 100 }, 2, true },
        { "counter_beyond_tolerance", mark(AnnotationKind::counter, { 100, 100 }), { 117.5, 100 }, 2, false },
        { "marker_body", markerWithPointer, { 40, 40 }, 0, true },
        { "marker_pointer_line", markerWithPointer, { 150, 54.5 }, 0, true },
        { "marker_beside_pointer_line", markerWithPointer, { 150, 54.6 }, 0, false },
        { "marker_without_pointer_uses_bounds", mark(AnnotationKind::marker, { 50, 50 }), { 35, 34 }, 0, true },
        { "callout_bubble", callout, { 110, 105 }, 0, true },
        { "callout_tail_to_bubble_centre", callout, { 58.3, 54.125 }, 0, true },
        { "callout_off_tail", callout, { 50, 60 }, 0, false },
        { "text_box", mark(AnnotationKind::text, { 10, 10 }, std::nullopt, 20, "Hello"), { 70, 36 }, 0, true },
        { "text_beyond_box", mark(AnnotationKind::text, { 10, 10 }, std::nullopt, 20, "Hello"), { 71, 36 }, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.annotation.hit(row.p, row.tolerance), row.expected);
    }
}

TEST(AnnotationJson, WritesNineKeysInOrderAndRoundTrips)
{
    // Every field gets a distinct value, so a dropped or swapped field shows in the comparison.
    const Annotation a = Annotation::make(
        kId, AnnotationKind::counter, { 1.5, 2 }, Point { 3, 4 }, { 0.1, 0.2, 0.3, 1 }, 4, 20, "x", 7);
    // The id comes out upper-case, keys follow a fixed order, and whole numbers are written
    // without a fraction (2, not 2.0). Marker and ignoresCanvasGrowth do not appear while they are
    // unset.
    EXPECT_EQ(json::write(a.toJson()),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"counter","start":{"x":1.5,"y":2},)"
        R"("end":{"x":3,"y":4},"color":{"r":0.1,"g":0.2,"b":0.3,"a":1},"lineWidth":4,"fontSize":20,)"
        R"("text":"x","number":7})");
    EXPECT_EQ(Annotation::fromJson(json::Json::parse(json::write(a.toJson()))), a);

    Annotation full = a;
    full.kind = AnnotationKind::marker;
    full.marker = MarkerType::idea;
    full.ignoresCanvasGrowth = false;
    // Once set, the two optional fields are written and read back, which makes the result differ
    // from a.
    const json::OrderedJson written = full.toJson();
    EXPECT_EQ(written["marker"], "idea");
    EXPECT_EQ(written["ignoresCanvasGrowth"], false);
    const Annotation back = Annotation::fromJson(json::Json::parse(json::write(written)));
    EXPECT_EQ(back, full);
    EXPECT_NE(back, a);
}

// Replaces the first occurrence only. The EXPECT_NE fails the test when the pattern is missing, so
// a typo cannot leave a row testing the untouched valid document.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(AnnotationJson, ReadsStrictly)
{
    // valid stops before the closing brace, so rows can append extra keys or just the brace. Its
    // last character is the 0 of number, which the substr rows swap for 0.0, 0.5 or "0".
    const std::string valid = R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"arrow","start":{"x":0,"y":0},)"
                              R"("end":{"x":1,"y":1},"color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":4,"fontSize":20,)"
                              R"("text":"","number":0)";
    struct Row {
        const char* name;
        std::string json;
        bool reads;
    };
    // Reading accepts lower-case ids, unknown keys, null optional keys and a whole number written
    // as 0.0. It rejects unknown or wrongly cased kind and marker names, a flag given as a string,
    // ids with a wrong separator or braces, a missing text or end, a fractional or quoted number,
    // and anything but an object.
    const Row rows[] = {
        { "valid_lower_case_id", valid + "}", true },
        { "unknown_key_ignored", valid + R"(,"shape":"star"})", true },
        { "optional_keys_null", valid + R"(,"marker":null,"ignoresCanvasGrowth":null})", true },
        { "known_marker", valid + R"(,"marker":"like"})", true },
        { "whole_double_number", valid.substr(0, valid.size() - 1) + R"(0.0})", true },
        { "unknown_kind", replaced(valid, "\"arrow\"", "\"star\"") + "}", false },
        { "kind_wrong_case", replaced(valid, "\"arrow\"", "\"Arrow\"") + "}", false },
        { "unknown_marker", valid + R"(,"marker":"bug"})", false },
        { "marker_wrong_case", valid + R"(,"marker":"Issue"})", false },
        { "flag_as_string", valid + R"(,"ignoresCanvasGrowth":"true"})", false },
        { "bad_id", replaced(valid, "e621e1f8-", "e621e1f8+") + "}", false },
        { "id_braced",
            replaced(valid, "\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"", "\"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}\"")
                + "}",
            false },
        { "missing_text",
            R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"arrow","start":{"x":0,"y":0},)"
            R"("end":{"x":1,"y":1},"color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":4,"fontSize":20,)"
            R"("number":0})",
            false },
        { "missing_end",
            R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","kind":"arrow","start":{"x":0,"y":0},)"
            R"("color":{"r":1,"g":0,"b":0,"a":1},"lineWidth":4,"fontSize":20,"text":"","number":0})",
            false },
        { "fractional_number", valid.substr(0, valid.size() - 1) + R"(0.5})", false },
        { "number_as_string", valid.substr(0, valid.size() - 1) + R"("0"})", false },
        { "not_an_object", "[]", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = json::parse(row.json);
        // Every row must be well-formed JSON so that any failure comes from fromJson, not the
        // parser; the ASSERT ends the test if a row does not parse.
        ASSERT_TRUE(parsed) << row.json;
        if (row.reads)
            EXPECT_NO_THROW(Annotation::fromJson(*parsed));
        else
            EXPECT_THROW(Annotation::fromJson(*parsed), json::DecodeError);
    }
}

TEST(AnnotationKinds, RawValuesAndRedactions)
{
    // Each kind must round-trip through its raw name, and only pixelate and blur count as
    // redactions.
    for (AnnotationKind kind : kAllAnnotationKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        EXPECT_EQ(fromRaw<AnnotationKind>(rawValue(kind)), kind);
        EXPECT_EQ(isRedaction(kind), kind == AnnotationKind::pixelate || kind == AnnotationKind::blur);
    }
    // fromRaw matches case exactly and gives an empty result for Arrow.
    EXPECT_FALSE(fromRaw<AnnotationKind>("Arrow"));
    EXPECT_EQ(rawValue(AnnotationKind::callout), "callout");
    // Every marker type round-trips and has a fully opaque colour.
    for (MarkerType type : kAllMarkerTypes) {
        EXPECT_EQ(fromRaw<MarkerType>(rawValue(type)), type);
        EXPECT_EQ(color(type).a, 1);
    }
    EXPECT_EQ(color(MarkerType::question).hexString(), "#FF9500");
    EXPECT_EQ(emoji(MarkerType::question), "\u26A0\uFE0F");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
