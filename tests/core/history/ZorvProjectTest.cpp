/*
 * Tests the project file: a JSON object with "imagePNG" as base64, "meta" as a HistoryMeta object
 * and an integer "version". Encoding is compact with sorted keys and version 1. Decoding ends in
 * one of four ways: the project opens, a string error is returned for a damaged file, a ReadError
 * carries a newer version number, or TooLarge is returned for input over ZorvProject::limits.
 * projectText builds raw inputs, so each row can leave out or replace a single member.
 */
#include "core/history/ZorvProject.h"
#include "support/JsonPadding.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono;

// createdAt carries 400 ms, so a round trip comes back floored to the whole second.
HistoryMeta sampleMeta()
{
    HistoryMeta meta { .id = "0B1D2A3C-4E5F-4071-8293-A4B5C6D7E8F9",
        .createdAt = sys_days { year { 2026 } / 1 / 2 } + hours { 3 } + milliseconds { 400 },
        .scale = 2,
        .pixelWidth = 64,
        .pixelHeight = 32 };
    meta.annotations.push_back(
        Annotation::make(Uuid::generate(), AnnotationKind::text, { 1, 2 }, std::nullopt, RGBA::red, 3, 18, "Hello", 0));
    meta.background = CanvasBackground::white;
    return meta;
}

// PNG signature plus four bytes including a zero and 0xFF. The explicit lengths keep the embedded
// NUL bytes, which would otherwise end the literal.
const std::string kPNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\1\2\xff", 4);

// Values are pasted in as raw JSON text, so strings must arrive already quoted, and an empty
// argument leaves that key out. Keys are appended in sorted order, each followed by a comma, and
// the last comma is then overwritten by the closing brace.
std::string projectText(const std::string& version, const std::string& meta, const std::string& image)
{
    std::string out = "{";
    if (!image.empty())
        out += R"("imagePNG":)" + image + ",";
    if (!meta.empty())
        out += R"("meta":)" + meta + ",";
    if (!version.empty())
        out += R"("version":)" + version + ",";
    out.back() = '}';
    return out;
}

const std::string kMeta = R"({"annotations":[],"createdAt":"2026-01-02T03:00:00Z","id":"x","pixelHeight":1,)"
                          R"("pixelWidth":1,"scale":1})";
// Lacks the required "annotations" key, so it never decodes as a meta.
const std::string kMetaWithoutAnnotations
    = R"({"createdAt":"2026-01-02T03:00:00Z","id":"x","pixelHeight":1,"pixelWidth":1,"scale":1})";

TEST(ZorvProject, EncodesCompactSortedWithVersionOne)
{
    const ZorvProject project(sampleMeta(), kPNG);
    EXPECT_EQ(project.version, 1);
    const auto bytes = project.encoded();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find('\n'), std::string::npos);
    // rfind at position 0 succeeds only if the text starts with this prefix; imagePNG sorts first
    // among the three keys.
    EXPECT_EQ(bytes->rfind(R"({"imagePNG":"iVBORw0KGgoAAQL/")", 0), 0u) << *bytes;
    EXPECT_NE(bytes->find(R"("meta":{"annotations":[{"color":)"), std::string::npos);
    // The last 12 characters are exactly "version":1}, so version is the last key.
    EXPECT_EQ(bytes->substr(bytes->size() - 12), R"("version":1})");

    const auto back = ZorvProject::decode(*bytes);
    ASSERT_TRUE(back);
    ZorvProject expected = project;
    // The encoding drops the 400 ms, so the expected value is floored the same way.
    expected.meta.createdAt = floor<seconds>(expected.meta.createdAt);
    EXPECT_EQ(back.value(), expected);
}

TEST(ZorvProject, Decoding)
{
    enum class Outcome { opens, readerError, newerVersion };
    struct Row {
        const char* name;
        std::string bytes;
        Outcome outcome;
        std::int64_t version = 0;
    };
    // Any whole version up to 1 opens, including 0, -4 and 1.0. Larger versions report
    // newerVersion, but only if the meta and the image are valid, and a bad file otherwise. The
    // image must be padded base64 without line breaks; "AAE=" is the two bytes 0 and 1.
    const Row rows[] = {
        { "version_one", projectText("1", kMeta, R"("AAE=")"), Outcome::opens, 1 },
        { "version_zero", projectText("0", kMeta, R"("AAE=")"), Outcome::opens, 0 },
        { "negative_version", projectText("-4", kMeta, R"("AAE=")"), Outcome::opens, -4 },
        { "whole_double_version", projectText("1.0", kMeta, R"("AAE=")"), Outcome::opens, 1 },
        { "empty_image", projectText("1", kMeta, R"("")"), Outcome::opens, 1 },
        { "unknown_key_ignored", R"({"app":"other","imagePNG":"","meta":)" + kMeta + R"(,"version":1})", Outcome::opens,
            1 },
        { "newer_version", projectText("2", kMeta, R"("AAE=")"), Outcome::newerVersion, 2 },
        { "far_newer_version", projectText("9007199254740993", kMeta, R"("AAE=")"), Outcome::newerVersion,
            9007199254740993 },
        { "newer_version_with_bad_meta", projectText("2", kMetaWithoutAnnotations, R"("AAE=")"), Outcome::readerError },
        { "newer_version_without_image", projectText("2", kMeta, ""), Outcome::readerError },
        { "missing_image", projectText("1", kMeta, ""), Outcome::readerError },
        { "missing_meta", projectText("1", "", R"("AAE=")"), Outcome::readerError },
        { "missing_version", projectText("", kMeta, R"("AAE=")"), Outcome::readerError },
        { "fractional_version", projectText("1.5", kMeta, R"("AAE=")"), Outcome::readerError },
        { "version_as_string", projectText(R"("1")", kMeta, R"("AAE=")"), Outcome::readerError },
        { "meta_without_annotations", projectText("1", kMetaWithoutAnnotations, R"("AAE=")"), Outcome::readerError },
        { "bad_base64", projectText("1", kMeta, R"("AAE")"), Outcome::readerError },
        { "base64_with_line_break", projectText("1", kMeta, R"("AAAA\nAAAA")"), Outcome::readerError },
        { "image_as_array", projectText("1", kMeta, "[0,1]"), Outcome::readerError },
        { "not_json", "PNG", Outcome::readerError },
        { "array", "[]", Outcome::readerError },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = ZorvProject::decode(row.bytes);
        switch (row.outcome) {
        case Outcome::opens:
            ASSERT_TRUE(decoded) << row.bytes;
            EXPECT_EQ(decoded->version, row.version);
            break;
        case Outcome::readerError:
            ASSERT_FALSE(decoded);
            // A damaged file must give a non-empty message, not a ReadError or TooLarge.
            ASSERT_TRUE(std::holds_alternative<std::string>(decoded.error()));
            EXPECT_FALSE(std::get<std::string>(decoded.error()).empty());
            break;
        case Outcome::newerVersion:
            ASSERT_FALSE(decoded);
            ASSERT_TRUE(std::holds_alternative<ZorvProject::ReadError>(decoded.error()));
            EXPECT_EQ(std::get<ZorvProject::ReadError>(decoded.error()).newerVersion, row.version);
            break;
        }
    }
}

TEST(ZorvProject, AProjectBeyondItsLimitsIsRefusedUnparsed)
{
    const std::string project = projectText("1", kMeta, R"("AAE=")");
    const std::size_t most = ZorvProject::limits.maxValues;
    // Padded up to exactly the allowed number of values; the shapeOf check confirms the count
    // before decode must still accept it.
    const std::string atTheLimit = test::paddedToValues(project, most);
    ASSERT_EQ(json::shapeOf(atTheLimit, 100, most + 10).values, most);
    EXPECT_TRUE(ZorvProject::decode(atTheLimit));

    // Marks by the hundred thousand, or nesting no capture makes: refused as too large, not as
    // damaged, and never built.
    const std::string mark = sampleMeta().annotations[0].toJson().dump() + ",";
    // What one mark adds (the count starts at one).
    const std::size_t perMark = json::shapeOf(mark, 100, most).values - 1;
    std::string manyMarks;
    // The loop runs most / perMark + 1 times, so the marks alone push the value count past the
    // limit.
    for (std::size_t i = 0; i <= most / perMark; ++i)
        manyMarks += mark;
    // Drops the trailing comma of the last mark.
    manyMarks.pop_back();
    // One hundred levels of empty arrays.
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    // One value over the limit, too many annotations, and too deep nesting must each come back as
    // TooLarge.
    for (const std::string& text : { test::paddedToValues(project, most + 1),
             projectText("1",
                 R"({"annotations":[)" + manyMarks
                     + R"(],"createdAt":"2026-01-02T03:00:00Z","id":"x","pixelHeight":1,"pixelWidth":1,"scale":1})",
                 R"("AAE=")"),
             projectText("1", kMeta, R"("AAE=")").insert(1, R"("deep":)" + nested + ",") }) {
        const auto decoded = ZorvProject::decode(text);
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(std::holds_alternative<ZorvProject::TooLarge>(decoded.error()));
    }
}

TEST(ZorvProject, ImageBytesSurviveUnchanged)
{
    const auto decoded = ZorvProject::decode(projectText("1", kMeta, R"("AAE=")"));
    ASSERT_TRUE(decoded);
    // "AAE=" decodes to the raw bytes 0 and 1 with no re-encoding.
    EXPECT_EQ(decoded->imagePNG, std::string("\0\1", 2));
    // An empty string is a valid, empty image.
    EXPECT_TRUE(ZorvProject::decode(projectText("1", kMeta, R"("")"))->imagePNG.empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
