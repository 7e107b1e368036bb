/*
 * Checks ShaderBackground: its four kinds with their raw names, labels and three default colours,
 * how stored colours are filled up to three from those defaults, clamping of the four controls,
 * shader time and animation from motion, the linear-gradient fallback, and JSON reading and
 * writing. The constructor keeps colours and controls as given, while resolvedColors and clamped
 * apply the defaults and limits. Many tests therefore compare a stored object with its resolved or
 * clamped form. The JSON tests go through json::write and json::Json::parse, and every refused
 * form must surface as json::DecodeError.
 */
#include "core/background/ShaderBackground.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Kind = ShaderBackground::Kind;

// Walks allKinds in order against a table, so adding a kind without a row fails the size check
// first. Each row checks the raw round trip, the label and that every default colour is opaque.
TEST(ShaderBackgroundKind, LabelsRawValuesAndDefaultColours)
{
    struct Row {
        Kind kind;
        const char* raw;
        const char* label;
        std::vector<std::uint32_t> colors;
    };
    const std::vector<Row> rows = {
        { Kind::flow, "flow", "Flow", { 0x1E1B4B, 0x7C3AED, 0x38BDF8 } },
        { Kind::aurora, "aurora", "Aurora", { 0x030712, 0x10B981, 0x8B5CF6 } },
        { Kind::chrome, "chrome", "Chrome", { 0x1F2937, 0xF3F4F6, 0x93C5FD } },
        { Kind::halftone, "halftone", "Halftone", { 0xFFF7ED, 0xF97316, 0xDB2777 } },
    };
    ASSERT_EQ(ShaderBackground::allKinds.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(ShaderBackground::allKinds[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        EXPECT_EQ(fromRaw<Kind>(row.raw), row.kind);
        EXPECT_EQ(label(row.kind), row.label);
        const std::vector<RGBA> colors = defaultColors(row.kind);
        ASSERT_EQ(colors.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(colors[k], RGBA::fromHex(row.colors[k]));
            EXPECT_EQ(colors[k].a, 1);
        }
    }
    // Pins fromHex itself to explicit byte-over-255 channels, so a mistake shared by the table and
    // fromHex would not pass unnoticed.
    EXPECT_EQ(defaultColors(Kind::flow)[0], (RGBA { 30 / 255.0, 27 / 255.0, 75 / 255.0, 1 }));
    // Raw values match exactly: the capitalised label form is not accepted.
    EXPECT_EQ(fromRaw<Kind>("Flow"), std::nullopt);
}

TEST(ShaderBackground, ConstructorTakesKindDefaultsForAbsentColours)
{
    const ShaderBackground plain(Kind::chrome);
    EXPECT_EQ(plain.colors, defaultColors(Kind::chrome));
    EXPECT_EQ(plain.scale, 0.3);
    EXPECT_EQ(plain.detail, 0.35);
    EXPECT_EQ(plain.variation, 0);
    EXPECT_EQ(plain.motion, 0.3);
    // An explicitly empty list is kept as given; drawing still resolves the defaults.
    const ShaderBackground empty(Kind::chrome, std::vector<RGBA> {});
    EXPECT_TRUE(empty.colors.empty());
    EXPECT_EQ(empty.resolvedColors(), defaultColors(Kind::chrome));
    // Equality compares the stored list, not the resolved one, so an absent list and an empty list
    // make different backgrounds.
    EXPECT_NE(empty, plain);
}

TEST(ShaderBackground, ResolvedColours)
{
    const RGBA a { 0.1, 0.2, 0.3, 1 };
    const RGBA b { 0.4, 0.5, 0.6, 0.5 };
    const std::vector<RGBA> aurora = defaultColors(Kind::aurora);
    struct Row {
        const char* name;
        std::vector<RGBA> stored;
        std::vector<RGBA> expected;
    };
    // Stored colours are used position by position, and the remaining slots up to three come from
    // the kind's defaults at the same index. Stored colours past the third are dropped, as the
    // five-colour row shows.
    const std::vector<Row> rows = {
        { "none_stored", {}, aurora },
        { "one_stored", { a }, { a, aurora[1], aurora[2] } },
        { "two_stored", { a, b }, { a, b, aurora[2] } },
        { "five_stored_first_three", { b, a, b, a, a }, { b, a, b } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShaderBackground(Kind::aurora, row.stored).resolvedColors(), row.expected);
    }
}

TEST(ShaderBackground, ClampedCopy)
{
    const RGBA a { 0.1, 0.2, 0.3, 1 };
    // The arguments are kind, colours, scale, detail, variation and motion, as the expectations
    // confirm: -0.2 becomes 0, 1.4 and 2 become 1, and 0.5 passes through.
    const ShaderBackground wild(Kind::halftone, std::vector<RGBA> { a }, -0.2, 1.4, 0.5, 2);
    const ShaderBackground clamped = wild.clamped();
    EXPECT_EQ(clamped.kind, Kind::halftone);
    // The clamped copy stores resolved colours, so the single stored colour grows to three.
    EXPECT_EQ(clamped.colors, wild.resolvedColors());
    EXPECT_EQ(clamped.scale, 0);
    EXPECT_EQ(clamped.detail, 1);
    EXPECT_EQ(clamped.variation, 0.5);
    EXPECT_EQ(clamped.motion, 1);
    // Stored values stay as given.
    EXPECT_EQ(wild.scale, -0.2);
    EXPECT_EQ(wild.colors.size(), 1u);
}

TEST(ShaderBackground, ShaderTimeAndAnimation)
{
    struct Row {
        const char* name;
        double motion;
        double seconds;
        double time;
        bool animated;
    };
    // The rows fit seconds times four times motion, with motion held to 0...1. For example, 0.5 at
    // 10 s gives 20, motion 3 acts as 1 and gives 40, and negative motion gives 0. isAnimated is
    // true only above 0.001, yet time is still computed at the threshold (0.004).
    const std::vector<Row> rows = {
        { "half_speed", 0.5, 10, 20, true },
        { "negative_motion_still", -1, 10, 0, false },
        { "over_one_capped", 3, 10, 40, true },
        { "zero_still", 0, 10, 0, false },
        { "threshold_not_animated", 0.001, 1, 0.004, false },
        { "just_over_threshold", 0.0011, 1, 0.0044, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderBackground shader(Kind::flow);
        shader.motion = row.motion;
        EXPECT_NEAR(shader.shaderTime(row.seconds), row.time, 1e-12);
        EXPECT_EQ(shader.isAnimated(), row.animated);
    }
}

TEST(ShaderBackground, FallbackIsA45DegreeGradientOfTheResolvedColours)
{
    // An empty stored list still yields three stops from the flow defaults, evenly placed at 0,
    // 0.5 and 1.
    const GradientFill fallback = ShaderBackground(Kind::flow, std::vector<RGBA> {}).fallback();
    EXPECT_EQ(fallback.kind, GradientFill::Kind::linear);
    EXPECT_EQ(fallback.angle, 45);
    EXPECT_EQ(fallback.center, (Point { 0.5, 0.5 }));
    EXPECT_FALSE(fallback.mesh.has_value());
    EXPECT_EQ(fallback.stops,
        (std::vector<GradientFill::Stop> {
            { RGBA::fromHex(0x1E1B4B), 0 }, { RGBA::fromHex(0x7C3AED), 0.5 }, { RGBA::fromHex(0x38BDF8), 1 } }));
}

TEST(ShaderBackgroundJson, EncodesAllSixKeysInOrder)
{
    // Out-of-range values such as motion 2 are written as stored, not clamped, and whole numbers
    // appear without a fraction.
    const ShaderBackground shader(Kind::chrome, std::vector<RGBA> { { 1, 0.5, 0, 1 } }, 0.25, 1, 0, 2);
    EXPECT_EQ(json::write(shader.toJson()),
        R"({"kind":"chrome","colors":[{"r":1,"g":0.5,"b":0,"a":1}],"scale":0.25,"detail":1,"variation":0,"motion":2})");
    const std::string text = json::write(shader.toJson());
    // Reading the written text back must give an equal background, colours included.
    EXPECT_EQ(ShaderBackground::fromJson(json::Json::parse(text)), shader);
}

TEST(ShaderBackgroundJson, ReadsTolerantly)
{
    // Missing or null keys take the same defaults as the one-argument constructor, and unknown
    // keys are ignored.
    const ShaderBackground auroraDefaults(Kind::aurora);
    ShaderBackground partial(Kind::flow);
    partial.detail = 0.9;
    // An empty colours array stays empty rather than being replaced by defaults, matching the
    // constructor.
    ShaderBackground emptyColors(Kind::halftone, std::vector<RGBA> {});
    struct Row {
        const char* name;
        const char* text;
        ShaderBackground expected;
    };
    const std::vector<Row> rows = {
        { "only_kind", R"({"kind":"aurora"})", auroraDefaults },
        { "nulls_take_defaults",
            R"({"kind":"aurora","colors":null,"scale":null,"detail":null,"variation":null,"motion":null})",
            auroraDefaults },
        { "some_keys", R"({"kind":"flow","detail":0.9,"extra":"ignored"})", partial },
        { "empty_colour_list_kept", R"({"kind":"halftone","colors":[]})", emptyColors },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShaderBackground::fromJson(json::Json::parse(row.text)), row.expected);
    }
    // Reading only the kind and writing back gives all six keys.
    EXPECT_EQ(json::write(ShaderBackground::fromJson(json::Json::parse(R"({"kind":"aurora"})")).toJson()),
        json::write(auroraDefaults.toJson()));
}

TEST(ShaderBackgroundJson, RefusesWrongForms)
{
    // Each form must throw rather than fall back to a default. The kind is required and must be a
    // known raw value. Numbers must be JSON numbers, colours an array of objects with all four
    // channels, and the root an object.
    const std::vector<std::pair<const char*, const char*>> rows = {
        { "missing_kind", R"({"scale":0.5})" },
        { "null_kind", R"({"kind":null})" },
        { "unknown_kind", R"({"kind":"plasma"})" },
        { "scale_as_text", R"({"kind":"flow","scale":"0.5"})" },
        { "motion_as_bool", R"({"kind":"flow","motion":true})" },
        { "colors_not_array", R"({"kind":"flow","colors":{"r":1}})" },
        { "colour_missing_channel", R"({"kind":"flow","colors":[{"r":1,"g":1,"b":1}]})" },
        { "not_an_object", R"("flow")" },
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ShaderBackground::fromJson(json::Json::parse(text)), json::DecodeError);
    }
    // JSON text cannot hold an infinite number, so it is set on the parsed value directly to check
    // that non-finite controls are refused too.
    json::Json infinite = json::Json::parse(R"({"kind":"flow"})");
    infinite["variation"] = HUGE_VAL;
    EXPECT_THROW(ShaderBackground::fromJson(infinite), json::DecodeError);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
