/*
 * Tests HistoryMeta's JSON encoding and decoding, its one-line summary and its search matching.
 * The helpers build a meta with a fixed id, a fixed date and scale 2, and they can add numbered
 * counter annotations and recognized text. kMinimal is the exact pretty-printed encoding of the
 * default meta. The decoding table makes its broken inputs from kMinimal by inserting, replacing
 * or erasing one member. Encoding must sort keys at every level, drop sub-second time and fail on
 * non-finite numbers. Every decoding failure must carry a non-empty message.
 */
#include "core/history/HistoryMeta.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono;

// Whole seconds only, so a meta built with this date survives an encode and decode round trip
// unchanged.
const Date kDate = sys_days { year { 2026 } / 12 / 14 } + hours { 17 } + minutes { 16 } + seconds { 30 };

Annotation counter(std::int64_t number)
{
    // Every call uses the same UUID and differs only in the number passed, so annotations built
    // here differ only by that number.
    return Annotation::make(*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), AnnotationKind::counter, { 10, 20 },
        std::nullopt, RGBA::red, 4, 20, "", number);
}

// With the defaults this builds 1440×900 with no annotations and no recognized text, which is
// exactly the value kMinimal encodes.
HistoryMeta meta(std::int64_t width = 1440, std::int64_t height = 900, std::size_t annotations = 0,
    std::optional<std::string> recognizedText = std::nullopt)
{
    HistoryMeta m { .id = "0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9",
        .createdAt = kDate,
        .scale = 2,
        .pixelWidth = width,
        .pixelHeight = height };
    // Counters are numbered from 1 in order: annotations = 3 adds counters 1, 2 and 3.
    for (std::size_t i = 0; i < annotations; ++i)
        m.annotations.push_back(counter(static_cast<std::int64_t>(i) + 1));
    m.recognizedText = std::move(recognizedText);
    return m;
}

// The exact bytes expected for meta(): two-space indent, " : " between key and value, alphabetical
// keys, and the date in UTC with a trailing Z. The canvas, background, presentation and
// recognizedText keys are omitted because they are unset.
const char* const kMinimal = R"({
  "annotations" : [],
  "createdAt" : "2026-12-14T17:16:30Z",
  "id" : "0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9",
  "pixelHeight" : 900,
  "pixelWidth" : 1440,
  "scale" : 2
})";

TEST(HistoryMeta, EncodesSixSortedKeysWhenOptionalsAreAbsent)
{
    const auto bytes = meta().encoded();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, kMinimal);
}

TEST(HistoryMeta, EncodesEveryFieldSortedAtEveryLevel)
{
    HistoryMeta full = meta(1440, 900, 1, "Total 42");
    // Setting every optional field makes all ten top-level keys appear.
    full.canvas = Rect { -10, 0, 1460, 900 };
    full.background = CanvasBackground::autoEdge;
    full.presentation = Presentation {};
    const auto bytes = full.encoded();
    ASSERT_TRUE(bytes);
    const json::Json written = json::Json::parse(*bytes);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> { "annotations", "background", "canvas", "createdAt", "id", "pixelHeight",
            "pixelWidth", "presentation", "recognizedText", "scale" }));
    EXPECT_EQ(written["background"], "auto");
    // Nested objects are sorted too: the annotation's "color" precedes its "end".
    EXPECT_LT(bytes->find("\"color\""), bytes->find("\"end\""));
    // The first "height" in the raw text comes before the first "width", as alphabetical order
    // requires inside one object.
    EXPECT_LT(bytes->find("\"height\""), bytes->find("\"width\""));
    // The full value round-trips, including autoEdge, which is written as "auto".
    EXPECT_EQ(HistoryMeta::decode(*bytes).value(), full);
}

TEST(HistoryMeta, RoundTripKeepsWholeSeconds)
{
    HistoryMeta m = meta(3, 4, 2, "text");
    // Adding 750 ms would give 17:16:31 if the time were rounded, so getting kDate back shows that
    // it is truncated.
    m.createdAt = kDate + milliseconds { 750 };
    const auto back = HistoryMeta::decode(m.encoded().value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdAt, kDate);
    // Once the date is truncated, every other field must come back equal.
    m.createdAt = kDate;
    EXPECT_EQ(back.value(), m);
}

TEST(HistoryMeta, EncodingRefusesNonFiniteNumbers)
{
    HistoryMeta m = meta();
    // A NaN scale makes encoded() return no value.
    m.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(m.encoded());
}

// Inserts the member right after the opening brace, followed by a comma, so kMinimal's own first
// key still follows it. For example, "a" : 1 gives {\n  "a" : 1,\n  "annotations" ...
std::string withMember(const std::string& member)
{
    std::string text = kMinimal;
    return text.insert(1, "\n  " + member + ",");
}

// The result is a compact dump, so these rows are not in kMinimal's layout.
std::string withValue(const std::string& key, const std::string& valueText)
{
    json::Json value = json::Json::parse(kMinimal);
    value[key] = json::Json::parse(valueText);
    return value.dump();
}

std::string without(const std::string& key)
{
    json::Json value = json::Json::parse(kMinimal);
    value.erase(key);
    return value.dump();
}

TEST(HistoryMeta, Decoding)
{
    struct Row {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    // Unknown keys are ignored and null optionals are accepted. Dates may carry an offset, and a
    // year from 1678 to 2261 decodes while 1000 and 4052 do not. Numbers in the presentation
    // beyond 32 bits are accepted. A required key that is missing, null or of the wrong type
    // fails, as do an unknown or wrongly cased background and a single bad annotation.
    const Row rows[] = {
        { "minimal", kMinimal, true },
        { "unknown_key_ignored", withMember(R"("thumbnail" : "thumb.png")"), true },
        { "recognized_text_null", withMember(R"("recognizedText" : null)"), true },
        { "optionals_null",
            withMember(R"("canvas" : null, "background" : null, "presentation" : null, "recognizedText" : null)"),
            true },
        { "every_background", withMember(R"("background" : "transparent")"), true },
        { "empty_presentation_object", withMember(R"("presentation" : {})"), true },
        { "date_with_offset",
            R"({"annotations":[],"createdAt":"2026-12-14T18:16:30+01:00","id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1,"scale":1})",
            true },
        { "presentation_with_index_beyond_32_bits",
            withMember(R"("presentation" : {"backdrop":{"gradient":{"_0":4294967296}},)"
                       R"("aspect":{"name":"x","width":1,"height":1,"exactWidth":8589934592}})"),
            true },
        { "missing_annotations", without("annotations"), false },
        { "missing_id", without("id"), false },
        { "missing_created_at", without("createdAt"), false },
        { "missing_scale", without("scale"), false },
        { "missing_pixel_width", without("pixelWidth"), false },
        { "missing_pixel_height", without("pixelHeight"), false },
        { "annotations_null", withValue("annotations", "null"), false },
        { "id_null", withValue("id", "null"), false },
        { "id_number", withValue("id", "7"), false },
        { "unknown_background", withMember(R"("background" : "checkerboard")"), false },
        { "background_wrong_case", withMember(R"("background" : "White")"), false },
        { "canvas_missing_width", withMember(R"("canvas" : {"x":0,"y":0,"height":1})"), false },
        { "presentation_with_bad_padding", withMember(R"("presentation" : {"padding":"20"})"), false },
        { "recognized_text_number", withMember(R"("recognizedText" : 3)"), false },
        { "fractional_pixel_width",
            R"({"annotations":[],"createdAt":"2026-12-14T17:16:30Z","id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1.5,"scale":1})",
            false },
        { "scale_as_string",
            R"({"annotations":[],"createdAt":"2026-12-14T17:16:30Z","id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1,"scale":"2"})",
            false },
        { "date_not_iso",
            R"({"annotations":[],"createdAt":"14.12.2026","id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1,"scale":1})",
            false },
        { "date_in_year_4052", withValue("createdAt", R"("4052-12-14T17:16:30Z")"), false },
        { "date_in_year_1000", withValue("createdAt", R"("1000-01-01T00:00:00Z")"), false },
        { "date_in_year_2261", withValue("createdAt", R"("2261-12-31T23:59:59Z")"), true },
        { "date_in_year_1678", withValue("createdAt", R"("1678-01-01T00:00:00+01:00")"), true },
        { "date_as_number",
            R"({"annotations":[],"createdAt":788000000,"id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1,"scale":1})",
            false },
        { "one_bad_annotation_fails_all",
            R"({"annotations":[{"kind":"star"}],"createdAt":"2026-12-14T17:16:30Z",)"
            R"("id":"x","pixelHeight":1,"pixelWidth":1,"scale":1})",
            false },
        { "annotations_not_array",
            R"({"annotations":{},"createdAt":"2026-12-14T17:16:30Z","id":"x",)"
            R"("pixelHeight":1,"pixelWidth":1,"scale":1})",
            false },
        { "top_level_array", "[]", false },
        { "not_json", "meta", false },
        { "empty_bytes", "", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = HistoryMeta::decode(row.bytes);
        // The bytes are printed on failure so the row that failed can be seen.
        EXPECT_EQ(decoded.hasValue(), row.decodes) << row.bytes;
        if (!decoded) {
            // A failed decode must always explain itself.
            EXPECT_FALSE(decoded.error().empty());
        }
    }
}

// A member written as null must decode exactly as if it were absent.
TEST(HistoryMeta, AbsentAndNullOptionalsDecodeAlike)
{
    const auto plain = HistoryMeta::decode(kMinimal);
    const auto nulls = HistoryMeta::decode(withMember(R"("recognizedText" : null, "canvas" : null)"));
    ASSERT_TRUE(plain && nulls);
    EXPECT_EQ(plain.value(), nulls.value());
    EXPECT_EQ(plain->recognizedText, std::nullopt);
    EXPECT_TRUE(plain->annotations.empty());
    // This ties kMinimal to the meta() helper, so the two must be changed together.
    EXPECT_EQ(plain.value(), meta());
}

TEST(HistoryMeta, Summary)
{
    struct Row {
        const char* name;
        HistoryMeta value;
        const char* expected;
    };
    // The format is "W×H", followed by " · N annotation" only when N is at least one, with a
    // plural "s" from two upward. Numbers have no grouping separators. Sizes outside the shown
    // range print as an en dash on both sides, even when only the width or only the height is out
    // of range.
    const Row rows[] = {
        { "no_annotations", meta(1440, 900, 0), "1440×900" },
        { "one_annotation", meta(1440, 900, 1), "1440×900 · 1 annotation" },
        { "three_annotations", meta(2940, 1912, 3), "2940×1912 · 3 annotations" },
        { "no_digit_grouping", meta(12000, 100000, 2), "12000×100000 · 2 annotations" },
        { "absurd_sizes_unknown", meta(9223372036854775807LL, -4, 0), "–×–" },
        { "widest_shown", meta(1000000, 1, 0), "1000000×1" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.summary(), row.expected);
    }
}

TEST(HistoryMeta, Matches)
{
    struct Row {
        const char* name;
        HistoryMeta value;
        const char* query;
        bool expected;
    };
    const HistoryMeta one = meta(1440, 900, 1);
    const HistoryMeta two = meta(1440, 900, 2);
    const HistoryMeta invoice = meta(800, 600, 0, "Invoice\nTOTAL: 42 €");
    // The query is split on whitespace, including the no-break space. Each word must appear as a
    // substring of the summary or of the recognized text, ignoring case; "CAFÉ" matches "café"
    // too, but accents are not folded. An empty or blank query matches everything. The summary and
    // the text are searched separately, so "600invoice" spans the join and fails. The id is never
    // searched.
    const Row rows[] = {
        { "width", one, "1440", true },
        { "size_with_times_sign", one, "1440×900", true },
        { "plural_needs_two_marks", one, "annotations", false },
        { "plural_with_two_marks", two, "annotations", true },
        { "upper_case_query_single", one, "ANNOTATION", true },
        { "upper_case_query_plural", two, "ANNOTATION", true },
        { "empty_query", one, "", true },
        { "blank_query", one, " \t \n", true },
        { "both_words_any_order", invoice, "total invoice", true },
        { "one_word_missing", invoice, "invoice receipt", false },
        { "word_inside_longer_word", invoice, "voic", true },
        { "recognised_text_lower_cased", invoice, "total:", true },
        { "words_across_summary_and_text", invoice, "800 invoice", true },
        { "not_across_the_join", invoice, "600invoice", false },
        { "accents_not_folded", meta(1, 1, 0, "café"), "cafe", false },
        { "accents_as_written", meta(1, 1, 0, "CAFÉ"), "café", true },
        { "id_not_searched", one, "0b1d2a3c", false },
        { "no_recognised_text", one, "invoice", false },
        { "no_break_space_splits", invoice, "invoice\u00A0total", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.matches(row.query), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
