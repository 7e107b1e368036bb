/*
 * Checks the ImageFormat helpers: raw string value, parsing from a raw string, file extension,
 * label, lossiness, JSON reading and writing, and oneXName. One table pins every format's
 * properties together with the order of kAllImageFormats.
 */
#include "core/image/ImageFormat.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ImageFormat, TableOfEveryFormat)
{
    struct Row {
        ImageFormat format;
        const char* raw;
        const char* extension;
        const char* label;
        bool lossy;
    };
    const Row rows[] = {
        { ImageFormat::png, "png", "png", "PNG (lossless)", false },
        { ImageFormat::jpeg, "jpeg", "jpg", "JPEG", true },
        { ImageFormat::heic, "heic", "heic", "HEIC", true },
    };
    // A format added to kAllImageFormats fails here until it also gets a row.
    ASSERT_EQ(std::size(kAllImageFormats), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(kAllImageFormats[i], row.format) << "order of all formats";
        EXPECT_EQ(rawValue(row.format), row.raw);
        // Every raw value must parse back to its own format.
        EXPECT_EQ(fromRaw<ImageFormat>(row.raw), row.format);
        EXPECT_EQ(fileExtension(row.format), row.extension);
        EXPECT_EQ(label(row.format), row.label);
        EXPECT_EQ(isLossy(row.format), row.lossy);
    }
}

// Parsing matches the raw value exactly: no case folding, trimming, leading dot or extension
// alias, and unknown names give no value.
TEST(ImageFormat, RawValuesAreExact)
{
    struct Row {
        const char* name;
        const char* raw;
    };
    const Row rows[] = {
        { "extension_is_not_raw_value", "jpg" },
        { "upper_case", "PNG" },
        { "empty", "" },
        { "trailing_space", "png " },
        { "leading_dot", ".png" },
        { "unknown", "webp" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(fromRaw<ImageFormat>(row.raw).has_value());
    }
}

// A format is written as its raw string and read back from it. Reading any other string, or a
// number, null or object, throws json::DecodeError.
TEST(ImageFormat, JsonIsTheRawValueAndAnythingElseFails)
{
    for (ImageFormat format : kAllImageFormats) {
        SCOPED_TRACE(std::string(rawValue(format)));
        const json::OrderedJson written = toJson(format);
        ASSERT_TRUE(written.is_string());
        EXPECT_EQ(written.get<std::string>(), rawValue(format));
        EXPECT_EQ(imageFormatFromJson(json::Json(written.get<std::string>())), format);
    }
    struct Row {
        const char* name;
        json::Json value;
    };
    const Row bad[] = {
        { "extension", "jpg" },
        { "capitals", "PNG" },
        { "number", 1 },
        { "null", nullptr },
        { "object", json::Json::object() },
    };
    for (const auto& row : bad) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(imageFormatFromJson(row.value), json::DecodeError);
    }
}

// "@1x" is appended to the whole input, even after a dot, and an empty name becomes just "@1x".
TEST(ImageFormat, OneXNameGoesBeforeTheExtension)
{
    struct Row {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Row rows[] = {
        { "numbered_copy", "Screenshot 2", "Screenshot 2@1x" },
        { "default_name", "Screenshot 2025-01-31 at 09.15.00", "Screenshot 2025-01-31 at 09.15.00@1x" },
        { "empty", "", "@1x" },
        { "dots_inside_stay", "a.b", "a.b@1x" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(oneXName(row.input), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
