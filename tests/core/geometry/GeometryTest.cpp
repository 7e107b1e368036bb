/*
 * Tests the Rect and Point types: building from corners, rounding outwards, union, inset,
 * edge-inclusive hit tests and the JSON form with its required keys.
 */
#include "core/geometry/Geometry.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(Rect, SpanningNormalisesAnyCornerOrder)
{
    // Any two opposite corners give the same rectangle with positive size; equal corners give a
    // zero-sized one.
    const Rect expected { 2, 3, 8, 4 };
    EXPECT_EQ(Rect::spanning({ 2, 3 }, { 10, 7 }), expected);
    EXPECT_EQ(Rect::spanning({ 10, 7 }, { 2, 3 }), expected);
    EXPECT_EQ(Rect::spanning({ 2, 7 }, { 10, 3 }), expected);
    EXPECT_EQ(Rect::spanning({ 10, 3 }, { 2, 7 }), expected);
    EXPECT_EQ(Rect::spanning({ 5, 5 }, { 5, 5 }), (Rect { 5, 5, 0, 0 }));
}

TEST(Rect, Operations)
{
    struct Row {
        const char* name;
        Rect actual;
        Rect expected;
    };
    // integral grows the rectangle to whole numbers: 0.5…1.5 becomes 0…2, and −0.5…0.5 by
    // 2.25…3.25 becomes −1…1 by 2…4. A zero-sized rectangle at the origin still counts in a union,
    // and insetBy never clamps, so too large an inset leaves a negative size.
    const Row rows[] = {
        { "integral_half_offsets", Rect { 0.5, 0.5, 1, 1 }.integral(), { 0, 0, 2, 2 } },
        { "integral_negative", Rect { -0.5, 2.25, 1, 1 }.integral(), { -1, 2, 2, 2 } },
        { "union_with_zero_sized_origin", Rect { 10, 10, 5, 5 }.unioned({ 0, 0, 0, 0 }), { 0, 0, 15, 15 } },
        { "inset_shrinks", Rect { 0, 0, 10, 10 }.insetBy(2, 3), { 2, 3, 6, 4 } },
        { "negative_inset_grows", Rect { 0, 0, 10, 10 }.insetBy(-1, -1), { -1, -1, 12, 12 } },
        { "inset_past_zero_is_not_clamped", Rect { 0, 0, 2, 2 }.insetBy(3, 3), { 3, 3, -4, -4 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST(Rect, ContainsAndIntersectsAreEdgeInclusive)
{
    const Rect r { 0, 0, 10, 10 };
    // Points on the edge count as inside.
    EXPECT_TRUE(r.contains({ 10, 5 }));
    EXPECT_TRUE(r.contains({ 0, 0 }));
    EXPECT_FALSE(r.contains({ 10.01, 5 }));
    // The second argument widens the test on every side: (12, −2) is within 2 of the corner, while
    // 12.5 is 2.5 away.
    EXPECT_TRUE(r.contains({ 12, -2 }, 2));
    EXPECT_FALSE(r.contains({ 12.5, 0 }, 2));
    // Rectangles that only touch at an edge or a corner still intersect.
    EXPECT_TRUE(r.intersects({ 10, 10, 5, 5 }));
    EXPECT_TRUE(r.intersects({ -5, 4, 5, 1 }));
    EXPECT_FALSE(r.intersects({ 10.5, 0, 5, 5 }));
}

TEST(GeometryJson, RoundTripsAndRequiresEveryKey)
{
    const Rect rect { 1.5, -2, 30, 40.25 };
    // Keys are written in the order x, y, width, height, and whole numbers carry .0.
    EXPECT_EQ(rect.toJson().dump(), R"({"x":1.5,"y":-2.0,"width":30.0,"height":40.25})");
    EXPECT_EQ(Rect::fromJson(json::Json::parse(rect.toJson().dump())), rect);
    // Key order does not matter and unknown keys are ignored.
    EXPECT_EQ(Point::fromJson(json::Json::parse(R"({"y":2,"x":1,"extra":true})")), (Point { 1, 2 }));
    // A missing key, a value of the wrong type or a non-object each throw DecodeError.
    EXPECT_THROW(Point::fromJson(json::Json::parse(R"({"x":1})")), json::DecodeError);
    EXPECT_THROW(Rect::fromJson(json::Json::parse(R"({"x":1,"y":2,"width":"3","height":4})")), json::DecodeError);
    EXPECT_THROW(Point::fromJson(json::Json::parse("[1,2]")), json::DecodeError);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
