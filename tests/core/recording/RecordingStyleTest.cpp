/*
 * Exercises RecordingStyle as a value, a JSON document and a pair of lookup tables, plus
 * CursorStyle::sigma. plain() is checked field by field against the default-constructed style. Its
 * JSON form is checked for key order and for surviving a round trip through text. Decoding fills
 * missing or null keys from plain(), and values of the wrong type throw json::DecodeError.
 * decode() reports the same results as a value or an error instead of throwing. The format and
 * resolution tables map to pixel sizes, labels and raw names.
 */
#include "core/recording/RecordingStyle.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Parses the text and decodes it with fromJson, so a parse or decode failure reaches the caller as
// an exception.
RecordingStyle decodeStyle(const char* text)
{
    return RecordingStyle::fromJson(json::Json::parse(text));
}

TEST(RecordingStyle, PlainValues)
{
    const RecordingStyle& plain = RecordingStyle::plain();
    // plain() equals a default-constructed style, so a default value changed in one place shows up
    // here.
    EXPECT_EQ(plain, RecordingStyle {});
    EXPECT_FALSE(plain.backgroundOn);
    EXPECT_EQ(plain.background.padding, 48);
    EXPECT_EQ(plain.background.cornerRadius, 12);
    // Copying the default padding and radius back in proves the plain background differs from
    // Presentation::defaultValue() in those two fields only.
    Presentation rest = plain.background;
    rest.padding = Presentation::defaultValue().padding;
    rest.cornerRadius = Presentation::defaultValue().cornerRadius;
    EXPECT_EQ(rest, Presentation::defaultValue());
    EXPECT_EQ(plain.format, RecordingStyle::Format::original);
    EXPECT_EQ(plain.resolution, RecordingStyle::Resolution::p1080);
    EXPECT_EQ(plain.cursor, CursorStyle {});
    EXPECT_EQ(plain.zoomDepth, 1.8);
    EXPECT_EQ(plain.zoomSpeed, 0.8);
    EXPECT_EQ(plain.motionBlur, 0);
}

TEST(RecordingStyle, WritesAllTenKeysInOrder)
{
    // Only the head and tail are compared, since the background object between them is long; the
    // tail fixes the order of every key after background.
    const std::string text = json::write(RecordingStyle::plain().toJson());
    const std::string head = R"({"backgroundOn":false,"background":{)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail
        = R"(,"format":"original","resolution":1080,"fillFrame":false,"cursor":{"show":true,"clicks":true,"size":1,)"
          R"("smoothing":0,"hideWhenIdle":false},"autoZoom":false,"zoomDepth":1.8,"zoomSpeed":0.8,"motionBlur":0})";
    // Guards the substr below: a shorter text would make the start index wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(RecordingStyle, RoundTrips)
{
    // Every field gets a value unlike plain(), so a key that toJson drops or fromJson ignores
    // breaks the equality.
    RecordingStyle style;
    style.backgroundOn = true;
    style.background.backdrop = Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::aurora));
    style.background.frame = Presentation::Frame::window;
    style.format = RecordingStyle::Format::portrait;
    style.resolution = RecordingStyle::Resolution::p2160;
    style.fillFrame = true;
    // Each of the five cursor values differs from the plain cursor written in the tail above.
    style.cursor = { false, false, 2.5, 0.7, true };
    style.autoZoom = true;
    style.zoomDepth = 2.25;
    style.zoomSpeed = 1.1;
    style.motionBlur = 0.35;
    // Goes through written text rather than the Json object, so number formatting must also
    // survive.
    EXPECT_EQ(RecordingStyle::fromJson(json::Json::parse(json::write(style.toJson()))), style);
    EXPECT_EQ(RecordingStyle::fromJson(json::Json::parse(json::write(RecordingStyle::plain().toJson()))),
        RecordingStyle::plain());
}

// Missing keys, null values and unknown keys keep the plain value, while an empty background
// object yields Presentation::defaultValue(), not plain's background with padding 48.
TEST(RecordingStyle, TolerantDecoding)
{
    RecordingStyle on = RecordingStyle::plain();
    on.backgroundOn = true;
    RecordingStyle defaultLook = RecordingStyle::plain();
    defaultLook.background = Presentation::defaultValue();
    RecordingStyle deep = RecordingStyle::plain();
    deep.zoomDepth = 7;
    RecordingStyle idleCursor = RecordingStyle::plain();
    idleCursor.cursor.hideWhenIdle = true;
    RecordingStyle square = RecordingStyle::plain();
    square.format = RecordingStyle::Format::square;
    square.resolution = RecordingStyle::Resolution::p720;
    struct Row {
        const char* name;
        const char* text;
        RecordingStyle expected;
    };
    const Row rows[] = {
        { "empty_object", "{}", RecordingStyle::plain() },
        { "empty_cursor", R"({"cursor":{}})", RecordingStyle::plain() },
        { "one_key", R"({"backgroundOn":true})", on },
        { "empty_background_is_the_default_look", R"({"background":{}})", defaultLook },
        { "null_background_keeps_plain", R"({"background":null})", RecordingStyle::plain() },
        { "null_number_keeps_plain", R"({"zoomDepth":null})", RecordingStyle::plain() },
        { "values_are_not_clamped", R"({"zoomDepth":7})", deep },
        { "partial_cursor", R"({"cursor":{"hideWhenIdle":true,"size":null}})", idleCursor },
        { "raw_values", R"({"format":"square","resolution":720,"extra":"ignored"})", square },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both decoding paths must agree on every row.
        EXPECT_EQ(decodeStyle(row.text), row.expected);
        const auto decoded = RecordingStyle::decode(row.text);
        ASSERT_TRUE(decoded.hasValue()) << decoded.error();
        EXPECT_EQ(*decoded, row.expected);
    }
    // Malformed JSON and an unknown format raw value come back as a failed result rather than an
    // exception.
    EXPECT_FALSE(RecordingStyle::decode("not json").hasValue());
    EXPECT_FALSE(RecordingStyle::decode(R"({"format":"16:9"})").hasValue());
    // Makes sure the empty-background row really expects something other than plain().
    EXPECT_NE(defaultLook, RecordingStyle::plain());
}

// Types must match exactly. A string resolution, a number for a bool and an array for cursor are
// all rejected, as are a label in place of a raw name, a resolution outside the table and a
// top-level array.
TEST(RecordingStyle, WrongFormsFail)
{
    const char* const rows[] = {
        R"({"format":"16:9"})",
        R"({"format":"Landscape"})",
        R"({"resolution":1440})",
        R"({"resolution":"1080"})",
        R"({"zoomDepth":"2"})",
        R"({"backgroundOn":1})",
        R"({"cursor":{"show":"yes"}})",
        R"({"cursor":[]})",
        R"({"background":{"padding":"wide"}})",
        R"([])",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodeStyle(text), json::DecodeError);
    }
}

// The resolution sets the short side: landscape is 16:9, vertical 9:16 and square 1:1, and
// portrait is 4:5, so 1080 wide gives 1080 × 5 / 4 = 1350 high. original has no fixed size or
// ratio.
TEST(RecordingStyle, FormatTables)
{
    using F = RecordingStyle::Format;
    using R = RecordingStyle::Resolution;
    struct Row {
        F format;
        R resolution;
        int width;
        int height;
    };
    const Row rows[] = {
        { F::landscape, R::p720, 1280, 720 },
        { F::landscape, R::p1080, 1920, 1080 },
        { F::landscape, R::p2160, 3840, 2160 },
        { F::square, R::p720, 720, 720 },
        { F::square, R::p1080, 1080, 1080 },
        { F::square, R::p2160, 2160, 2160 },
        { F::vertical, R::p720, 720, 1280 },
        { F::vertical, R::p1080, 1080, 1920 },
        { F::vertical, R::p2160, 2160, 3840 },
        { F::portrait, R::p720, 720, 900 },
        { F::portrait, R::p1080, 1080, 1350 },
        { F::portrait, R::p2160, 2160, 2700 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.format)) + " " + std::string(label(row.resolution)));
        EXPECT_EQ(
            RecordingStyle::size(row.format, row.resolution), (RecordingStyle::PixelSize { row.width, row.height }));
    }
    EXPECT_FALSE(RecordingStyle::size(F::original, R::p2160).has_value());

    EXPECT_EQ(label(F::original), "Original");
    EXPECT_EQ(label(F::vertical), "9:16");
    EXPECT_EQ(hint(F::portrait), "Portrait, for the Instagram feed");
    EXPECT_EQ(ratio(F::portrait), (std::pair { 4, 5 }));
    EXPECT_FALSE(ratio(F::original).has_value());
    EXPECT_EQ(label(R::p2160), "4K");
    // fromRaw accepts the raw name only, never the display label.
    EXPECT_EQ(fromRaw<F>("vertical"), F::vertical);
    EXPECT_FALSE(fromRaw<F>("9:16").has_value());
}

TEST(CursorStyle, Sigma)
{
    struct Row {
        double smoothing;
        double sigma;
    };
    // The rows fit smoothing clamped to 0…1 and scaled by 0.25, e.g. 0.5 → 0.125 and 4 → 1 → 0.25.
    const Row rows[] = { { -1, 0 }, { 0, 0 }, { 0.5, 0.125 }, { 1, 0.25 }, { 4, 0.25 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.smoothing);
        CursorStyle style;
        style.smoothing = row.smoothing;
        EXPECT_DOUBLE_EQ(style.sigma(), row.sigma);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
