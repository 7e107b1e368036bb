/*
 * Tests GradientSpec, which reads tool-argument JSON into a GradientFill and writes one back out.
 * fill reads a description, optionally over a base gradient that supplies whatever is left out,
 * and throws Invalid carrying a user-facing message; dictionary writes a fill as JSON; number
 * accepts only JSON numbers. Small helpers build hex colours, a two-stop linear base, an even mesh
 * grid and a nine-colour list, and the cases pin exact error texts, defaults, angle wrapping, mesh
 * seeding, three-decimal output and round trips.
 */
#include "core/agent/GradientDescriptions.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using json::Json;

// Dereferences the parse result unchecked, so callers must pass valid hex text.
RGBA hex(const char* text)
{
    return *RGBA::fromHexString(text);
}

// A base with a non-default angle and centre, so update cases can tell kept values from defaults.
GradientFill twoColourLinear()
{
    GradientFill fill;
    fill.kind = GradientFill::Kind::linear;
    fill.stops = { { hex("#112233"), 0 }, { hex("#445566"), 1 } };
    fill.angle = 30;
    fill.center = { 0.25, 0.75 };
    return fill;
}

// Builds a (size + 1) by (size + 1) grid of evenly spaced points, row by row, all one colour; size
// 2 gives nine points at 0, 0.5 and 1 on each axis. size must be nonzero, since coordinates divide
// by it.
GradientMesh evenMesh(int size, RGBA color)
{
    GradientMesh mesh;
    mesh.columns = mesh.rows = size + 1;
    for (int r = 0; r <= size; ++r)
        for (int c = 0; c <= size; ++c) {
            mesh.points.push_back({ static_cast<double>(c) / size, static_cast<double>(r) / size });
            mesh.colors.push_back(color);
        }
    return mesh;
}

// Nine copies of one colour as a JSON array, the count a size-2 mesh needs: "#000" gives
// ["#000","#000",…] with nine entries.
std::string nineColours(const char* colour)
{
    std::string list = "[";
    for (int i = 0; i < 9; ++i)
        list += std::string(i ? "," : "") + "\"" + colour + "\"";
    return list + "]";
}

// Each case must be rejected with exactly its message; one that is accepted fails with "accepted".
TEST(GradientSpec, RejectsEveryMistakeWithItsMessage)
{
    struct Case {
        std::string name;
        std::string arguments;
        std::optional<GradientFill> base;
        std::string message;
    };
    // An existing size-2 mesh gradient; the last case resizes it to size 3 to show that new
    // colours are still demanded.
    GradientFill meshBase = twoColourLinear();
    meshBase.kind = GradientFill::Kind::mesh;
    meshBase.mesh = evenMesh(2, hex("#ABCDEF"));
    // stop_colour_before_position shows a stop's colour is checked before its position,
    // nothing_at_all shows a missing type is treated as linear, and the size-3 cases need (3 + 1)²
    // = 16 colours where size 2 needs 9.
    const std::vector<Case> cases = {
        { "conic_type", R"({"type":"conic","colors":["#000","#fff"]})", {},
            R"(type must be "linear", "radial" or "mesh")" },
        { "numeric_type", R"({"type":1})", {}, R"(type must be "linear", "radial" or "mesh")" },
        { "null_type", R"({"type":null,"colors":["#000","#fff"]})", {},
            R"(type must be "linear", "radial" or "mesh")" },
        { "colors_as_text", R"({"colors":"#FF0000"})", {}, R"(colors must be a list of hex colors like "#FF6B6B")" },
        { "five_digit_colour", R"({"colors":["#12345","#000"]})", {},
            R"(colors[0] must be a hex color like "#FF6B6B")" },
        { "second_colour_number", R"({"colors":["#123",5]})", {}, R"(colors[1] must be a hex color like "#FF6B6B")" },
        { "one_colour", R"({"colors":["#123"]})", {}, "colors needs at least 2 colors" },
        { "no_colours", R"({"colors":[]})", {}, "colors needs at least 2 colors" },
        { "stops_not_list", R"({"stops":{"color":"#000","position":0}})", {},
            "stops must be a list of at least 2 { color, position } objects" },
        { "one_stop", R"({"stops":[{"color":"#000","position":0}]})", {},
            "stops must be a list of at least 2 { color, position } objects" },
        { "stop_not_object", R"({"stops":[{"color":"#000","position":0},"#fff"]})", {},
            "stops must be a list of at least 2 { color, position } objects" },
        { "stop_position_too_big", R"({"stops":[{"color":"#000","position":0},{"color":"#fff","position":1.5}]})", {},
            "stops[1].position must be a number from 0 to 1" },
        { "stop_position_text", R"({"stops":[{"color":"#000","position":"0"},{"color":"#fff","position":1}]})", {},
            "stops[0].position must be a number from 0 to 1" },
        { "stop_colour_before_position", R"({"stops":[{"color":"#000","position":0},{"position":7}]})", {},
            R"(stops[1].color must be a hex color like "#FF6B6B")" },
        { "boolean_angle", R"({"colors":["#000","#fff"],"angle":true})", {}, "angle must be a number of degrees" },
        { "text_angle", R"({"colors":["#000","#fff"],"angle":"90"})", {}, "angle must be a number of degrees" },
        { "angle_past_a_thousand_turns", R"({"colors":["#000","#fff"],"angle":1e308})", {},
            "angle must be a number of degrees from -360000 to 360000, like 90" },
        { "negative_angle_past_a_thousand_turns", R"({"colors":["#000","#fff"],"angle":-360000.5})", {},
            "angle must be a number of degrees from -360000 to 360000, like 90" },
        { "center_out_of_range", R"({"type":"radial","colors":["#000","#fff"],"center":{"x":1.2,"y":0}})", {},
            "center must be { \"x\": 0\u20131, \"y\": 0\u20131 }, measured from the top left" },
        { "center_missing_y", R"({"type":"radial","colors":["#000","#fff"],"center":{"x":0.5}})", {},
            "center must be { \"x\": 0\u20131, \"y\": 0\u20131 }, measured from the top left" },
        { "mesh_not_object", R"({"type":"mesh","mesh":[1]})", {}, "mesh must be an object with size and colors" },
        { "linear_without_colours", R"({"type":"linear"})", {}, "a linear gradient needs colors (2 or more) or stops" },
        { "radial_without_colours", R"({"type":"radial","angle":3})", {},
            "a radial gradient needs colors (2 or more) or stops" },
        { "nothing_at_all", "{}", {}, "a linear gradient needs colors (2 or more) or stops" },
        { "mesh_without_anything", R"({"type":"mesh"})", {},
            "a mesh gradient needs mesh.colors (or colors to start from)" },
        { "mesh_size_fraction", R"({"type":"mesh","mesh":{"size":2.5}})", {},
            "mesh.size must be 2 or 3 (cells across)" },
        { "mesh_size_four", R"({"type":"mesh","mesh":{"size":4}})", {}, "mesh.size must be 2 or 3 (cells across)" },
        { "mesh_size_text", R"({"type":"mesh","mesh":{"size":"3"}})", {}, "mesh.size must be 2 or 3 (cells across)" },
        { "mesh_nine_colours_for_size_3", R"({"type":"mesh","mesh":{"size":3,"colors":)" + nineColours("#000") + "}}",
            {}, "mesh.colors needs 16 colors for size 3, row by row from the top left" },
        { "mesh_without_colours", R"({"type":"mesh","mesh":{"size":2}})", {},
            "mesh.colors is needed (9 colors, row by row from the top left)" },
        { "mesh_bad_colour", R"({"type":"mesh","mesh":{"colors":["#000","nope"]}})", {},
            R"(mesh.colors[1] must be a hex color like "#FF6B6B")" },
        { "mesh_colours_text", R"({"type":"mesh","mesh":{"colors":"#000"}})", {},
            R"(mesh.colors must be a list of hex colors like "#FF6B6B")" },
        { "mesh_points_wrong_count", R"({"type":"mesh","mesh":{"colors":)" + nineColours("#000") + R"(,"points":[]}})",
            {}, "mesh.points needs 9 { x, y } points, row by row, or leave it out for an even grid" },
        { "mesh_point_out_of_range",
            R"({"type":"mesh","mesh":{"colors":)" + nineColours("#000")
                + R"(,"points":[{"x":0,"y":0},{"x":0.5,"y":0},{"x":1,"y":0},{"x":0,"y":0.5},{"x":0.5,"y":-1},{"x":1,"y":0.5},{"x":0,"y":1},{"x":0.5,"y":1},{"x":1,"y":1}]}})",
            {}, "mesh.points[4] must be { \"x\": 0\u20131, \"y\": 0\u20131 }, measured from the top left" },
        { "resize_base_mesh_without_colours", R"({"mesh":{"size":3}})", meshBase,
            "mesh.colors is needed (16 colors, row by row from the top left)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Only GradientSpec::Invalid is caught here; any other exception escapes and fails the
            // test as an error.
            GradientSpec::fill(Json::parse(c.arguments), c.base);
            ADD_FAILURE() << "accepted";
        } catch (const GradientSpec::Invalid& invalid) {
            EXPECT_EQ(invalid.description, c.message);
        }
    }
}

// Each description must read to exactly the expected fill, compared with GradientFill's own
// equality.
TEST(GradientSpec, ReadsDescriptions)
{
    struct Case {
        std::string name;
        std::string arguments;
        std::optional<GradientFill> base;
        GradientFill expected;
    };
    // Builds the expected fill for cases that leave out type and center; the expected values show
    // a default centre of (0.5, 0.5), and the cases pass 45 where the angle is omitted.
    const auto linear = [](std::vector<GradientFill::Stop> stops, double angle) {
        GradientFill fill;
        fill.kind = GradientFill::Kind::linear;
        fill.stops = std::move(stops);
        fill.angle = angle;
        fill.center = { 0.5, 0.5 };
        return fill;
    };
    const RGBA black = hex("#000000");
    const RGBA white = hex("#FFFFFF");
    // The radial expectation keeps the 45-degree default and changes only kind and centre.
    GradientFill radial = linear({ { black, 0 }, { white, 1 } }, 45);
    radial.kind = GradientFill::Kind::radial;
    radial.center = { 0.2, 0.9 };
    GradientFill angleOnly = twoColourLinear();
    angleOnly.angle = 90;
    GradientFill meshBase = twoColourLinear();
    meshBase.kind = GradientFill::Kind::mesh;
    meshBase.mesh = evenMesh(2, hex("#ABCDEF"));
    // Moving point 4, the middle of the 3 by 3 grid, makes the base uneven, so the recolour case
    // can prove the points survive.
    meshBase.mesh->move(4, { 0.4, 0.6 });
    GradientFill recoloured = meshBase;
    // Recolouring keeps the moved points and sets all nine colours to red.
    recoloured.mesh->colors.assign(9, hex("#FF0000"));
    // A mesh read from mesh colours alone is expected to carry two stops of that colour and the
    // 45-degree angle as well as the even grid.
    GradientFill explicitMesh = linear({ { hex("#010203"), 0 }, { hex("#010203"), 1 } }, 45);
    explicitMesh.kind = GradientFill::Kind::mesh;
    explicitMesh.mesh = evenMesh(2, hex("#010203"));

    // The cases pin several rules: the type is read without regard to case, colour text is trimmed
    // and may omit "#", -90 becomes 270 and 720 becomes 0, stops keep their given order, and
    // members such as id, name, width and height are ignored.
    const std::vector<Case> cases = {
        { "two_colours_make_linear_45", R"({"colors":["#000","#FFF"]})", {},
            linear({ { black, 0 }, { white, 1 } }, 45) },
        { "three_colours_even", R"({"colors":["#000","#fff","#000"]})", {},
            linear({ { black, 0 }, { white, 0.5 }, { black, 1 } }, 45) },
        { "capital_type", R"({"type":"LINEAR","colors":[" #000\t","ffffff"]})", {},
            linear({ { black, 0 }, { white, 1 } }, 45) },
        { "stops_win_over_colours_and_keep_order",
            R"({"colors":["#fff","#fff"],"stops":[{"color":"#fff","position":0.8},{"color":"#000","position":0.1}]})",
            {}, linear({ { white, 0.8 }, { black, 0.1 } }, 45) },
        { "negative_angle", R"({"colors":["#000","#fff"],"angle":-90})", {},
            linear({ { black, 0 }, { white, 1 } }, 270) },
        { "angle_wraps", R"({"colors":["#000","#fff"],"angle":720})", {}, linear({ { black, 0 }, { white, 1 } }, 0) },
        { "radial_with_center", R"({"type":"radial","colors":["#000","#fff"],"center":{"x":0.2,"y":0.9}})", {},
            radial },
        { "update_angle_only", R"({"angle":90})", twoColourLinear(), angleOnly },
        { "update_ignores_tool_members", R"({"id":"X","name":"N","width":5,"height":"x"})", twoColourLinear(),
            twoColourLinear() },
        { "update_mesh_colours_keep_points", R"({"mesh":{"colors":)" + nineColours("#F00") + "}}", meshBase,
            recoloured },
        { "mesh_from_colours", R"({"type":"mesh","mesh":{"colors":)" + nineColours("#010203") + "}}", {},
            explicitMesh },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GradientSpec::fill(Json::parse(c.arguments), c.base), c.expected);
    }
}

// A mesh made from plain colours keeps those colours as stops and builds its grid with
// meshSeed(2), giving 3 by 3 points.
TEST(GradientSpec, MeshFromTwoColoursIsSeededAndKeepsTheStops)
{
    const GradientFill fill = GradientSpec::fill(Json::parse(R"({"type":"mesh","colors":["#000","#fff"]})"), {});
    ASSERT_TRUE(fill.mesh);
    EXPECT_EQ(fill.mesh->columns, 3);
    EXPECT_EQ(fill.mesh->rows, 3);
    EXPECT_EQ(fill.stops.size(), 2u);
    GradientFill seedSource = fill;
    // Without its mesh, the copy lets meshSeed compute the expected grid from the same stops and
    // settings.
    seedSource.mesh.reset();
    EXPECT_EQ(*fill.mesh, seedSource.meshSeed(2));
}

// Point 0 is sent as (0.3, 0.3) and point 1 as (0.5, 0.2), with the rest on the even grid; the
// reader must pin the corner back to (0, 0) and the top-edge point back to y = 0.
TEST(GradientSpec, MeshPointsKeepCornersAndEdges)
{
    std::string points = "[";
    for (int k = 0; k < 9; ++k) {
        // For k from 1 to 8, x = (k % 3) * 0.5 and y = (k / 3) * 0.5, so k = 5 gives (1, 0.5).
        const double x = k == 0 ? 0.3 : (k % 3) * 0.5;
        const double y = k == 0 ? 0.3 : k == 1 ? 0.2 : (k / 3) * 0.5;
        points
            += std::string(k ? "," : "") + "{\"x\":" + json::formatNumber(x) + ",\"y\":" + json::formatNumber(y) + "}";
    }
    points += "]";
    const GradientFill fill = GradientSpec::fill(
        Json::parse(R"({"type":"mesh","mesh":{"colors":)" + nineColours("#000") + ",\"points\":" + points + "}}"), {});
    ASSERT_TRUE(fill.mesh);
    EXPECT_EQ(fill.mesh->points[0], (Point { 0, 0 })); // a corner stays put
    EXPECT_EQ(fill.mesh->points[1], (Point { 0.5, 0 })); // a top-edge point keeps y = 0
    EXPECT_EQ(fill.mesh->points[4], (Point { 0.5, 0.5 }));
}

// A failed read must leave the base it was given unchanged, even though the arguments also hold a
// valid angle.
TEST(GradientSpec, FailedReadLeavesTheBaseUntouched)
{
    const GradientFill base = twoColourLinear();
    GradientFill copy = base;
    EXPECT_THROW(GradientSpec::fill(Json::parse(R"({"angle":10,"colors":["#000"]})"), copy), GradientSpec::Invalid);
    EXPECT_EQ(copy, base);
}

// On output, positions are clamped and sorted and rounded to three decimals, and colour channels
// are clamped: -0.5 becomes position 0 and 1/3 becomes 0.333, while channels -1, 2 and 0.2 give
// 00, FF and 33. Alpha does not appear, linear output has no centre and radial output has no
// angle.
TEST(GradientSpec, WritesDescriptionsToThreeDecimals)
{
    struct Case {
        std::string name;
        GradientFill fill;
        std::string expected;
    };
    GradientFill linear;
    linear.kind = GradientFill::Kind::linear;
    linear.stops = { { RGBA { 1, 0.5, 0, 1 }, 1.0 / 3 }, { RGBA { -1, 2, 0.2, 0.5 }, -0.5 } };
    linear.angle = 45;
    GradientFill radial;
    radial.kind = GradientFill::Kind::radial;
    radial.stops = { { hex("#102030"), 0 }, { hex("#405060"), 1 } };
    radial.center = { 0.12345, 0.6666 };
    radial.angle = 12;
    GradientFill unseeded;
    unseeded.kind = GradientFill::Kind::mesh;
    unseeded.stops = { { hex("#000000"), 0 }, { hex("#FFFFFF"), 1 } };
    unseeded.angle = 0;
    // Expected text is compared with sorted keys and no pretty-printing, so member order and
    // spacing are fixed.
    const std::vector<Case> cases = {
        { "linear_sorted_and_rounded", linear,
            R"({"angle":45,"stops":[{"color":"#00FF33","position":0},{"color":"#FF8000","position":0.333}],"type":"linear"})" },
        { "radial", radial,
            R"({"center":{"x":0.123,"y":0.667},"stops":[{"color":"#102030","position":0},{"color":"#405060","position":1}],"type":"radial"})" },
        { "mesh_without_mesh_is_seeded", unseeded, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written
            = json::write(GradientSpec::dictionary(c.fill), { .pretty = false, .sortedKeys = true });
        // An empty expected string marks a case checked by structure instead of exact text.
        if (!c.expected.empty()) {
            EXPECT_EQ(written, c.expected);
            continue;
        }
        // A mesh kind without a mesh is written as a seeded size-2 mesh: two members, with nine
        // colours and nine points running from the first stop's black to the last stop's white.
        const Json description = Json::parse(written);
        EXPECT_EQ(description.size(), 2u);
        EXPECT_EQ(description.at("mesh").at("size"), 2);
        EXPECT_EQ(description.at("mesh").at("colors").size(), 9u);
        EXPECT_EQ(description.at("mesh").at("points").size(), 9u);
        EXPECT_EQ(description.at("mesh").at("colors").at(0), "#000000");
        EXPECT_EQ(description.at("mesh").at("colors").at(8), "#FFFFFF");
    }
}

// For each input, a description read, written and read again must produce the same written
// description.
TEST(GradientSpec, WrittenDescriptionsReadBackToTheSameGradient)
{
    const std::vector<std::string> inputs = {
        R"({"type":"linear","stops":[{"color":"#FF6B6B","position":0.25},{"color":"#4D96FF","position":0.75}],"angle":120})",
        R"({"type":"radial","colors":["#123456","#ABCDEF","#000000"],"center":{"x":0.25,"y":0.5}})",
        R"({"type":"mesh","mesh":{"size":3,"colors":["#000","#111","#222","#333","#444","#555","#666","#777","#888","#999","#AAA","#BBB","#CCC","#DDD","#EEE","#FFF"]}})",
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input);
        const GradientFill first = GradientSpec::fill(Json::parse(input), {});
        // Goes through text and back, so number formatting is part of the round trip.
        const Json written = Json::parse(json::write(GradientSpec::dictionary(first)));
        const GradientFill second = GradientSpec::fill(written, {});
        EXPECT_EQ(GradientSpec::dictionary(second), GradientSpec::dictionary(first));
    }
}

// number gives a value only for JSON numbers, with "1e2" read as 100; booleans, strings, null,
// arrays and a null pointer all give nothing.
TEST(GradientSpec, NumberAcceptsOnlyJsonNumbers)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        { "3", 3 },
        { "-2.5", -2.5 },
        { "1e2", 100 },
        { "true", std::nullopt },
        { "\"4\"", std::nullopt },
        { "null", std::nullopt },
        { "[1]", std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const Json value = Json::parse(text);
        EXPECT_EQ(GradientSpec::number(&value), expected);
    }
    EXPECT_EQ(GradientSpec::number(nullptr), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
