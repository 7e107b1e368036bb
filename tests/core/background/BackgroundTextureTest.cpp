/*
 * Checks BackgroundTexture: its kinds, how an amount maps to opacity, the none constant and the
 * strict JSON form. Each kind has a raw string, a label and a pattern spacing, and allKinds must
 * list the kinds in the table's order.
 */
#include "core/background/BackgroundTexture.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Kind = BackgroundTexture::Kind;

TEST(BackgroundTextureKind, LabelsRawValuesAndSpacing)
{
    struct Row {
        Kind kind;
        const char* raw;
        const char* label;
        double spacing;
    };
    const std::vector<Row> rows = {
        { Kind::none, "none", "None", 0 },
        { Kind::grain, "grain", "Grain", 0 },
        { Kind::dots, "dots", "Dots", 16 },
        { Kind::grid, "grid", "Grid", 24 },
        { Kind::lines, "lines", "Lines", 10 },
    };
    // The sizes are asserted first, so allKinds[i] stays in range for every row.
    ASSERT_EQ(BackgroundTexture::allKinds.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(BackgroundTexture::allKinds[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        // rawValue and fromRaw must be inverses for every kind.
        EXPECT_EQ(fromRaw<Kind>(row.raw), row.kind);
        EXPECT_EQ(label(row.kind), row.label);
        // Spacing depends only on the kind, so the 0.7 amount has no effect; none and grain draw
        // no pattern and give 0.
        EXPECT_EQ((BackgroundTexture { row.kind, 0.7 }.spacing()), row.spacing);
    }
}

// Opacity is the amount clamped to 0..1 times 0.35: 0.5 gives 0.175, 3 gives 0.35, and a negative
// or NaN amount gives 0.
TEST(BackgroundTexture, Opacity)
{
    struct Row {
        const char* name;
        double amount;
        double opacity;
    };
    const std::vector<Row> rows = {
        { "negative", -1, 0 },
        { "zero", 0, 0 },
        { "half", 0.5, 0.175 },
        { "full", 1, 0.35 },
        { "over_one", 3, 0.35 },
        { "not_a_number", std::nan(""), 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The tolerance allows for rounding in 0.5 x 0.35.
        EXPECT_NEAR((BackgroundTexture { Kind::grain, row.amount }.opacity()), row.opacity, 1e-15);
    }
}

TEST(BackgroundTexture, NoneIsKindNoneWithAmountPointFour)
{
    EXPECT_EQ(BackgroundTexture::none.kind, Kind::none);
    // The none constant keeps an amount of 0.4 even though its kind draws nothing, and it is
    // written with that amount.
    EXPECT_EQ(BackgroundTexture::none.amount, 0.4);
    EXPECT_EQ(json::write(BackgroundTexture::none.toJson()), R"({"kind":"none","amount":0.4})");
}

// The amount is not clamped when stored, so 1.5 round-trips. Key order in the input does not
// matter and extra keys are ignored. Each malformed input raises json::DecodeError.
TEST(BackgroundTextureJson, RoundTripAndStrictReading)
{
    const BackgroundTexture dots { Kind::dots, 1.5 };
    // Compact output with kind before amount.
    EXPECT_EQ(json::write(dots.toJson()), R"({"kind":"dots","amount":1.5})");
    EXPECT_EQ(BackgroundTexture::fromJson(json::Json::parse(json::write(dots.toJson()))), dots);
    EXPECT_EQ(BackgroundTexture::fromJson(json::Json::parse(R"({"amount":0,"kind":"lines","x":1})")),
        (BackgroundTexture { Kind::lines, 0 }));

    const std::vector<std::pair<const char*, const char*>> bad = {
        { "missing_amount", R"({"kind":"grid"})" },
        { "missing_kind", R"({"amount":0.4})" },
        { "null_amount", R"({"kind":"grid","amount":null})" },
        { "amount_as_text", R"({"kind":"grid","amount":"0.4"})" },
        { "unknown_kind", R"({"kind":"noise","amount":0.4})" },
        { "not_an_object", R"([])" },
    };
    for (const auto& [name, text] : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(BackgroundTexture::fromJson(json::Json::parse(text)), json::DecodeError);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
