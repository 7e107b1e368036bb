/*
 * Checks the Base64 and ISO 8601 helpers against fixed examples. Encoding and decoding must undo
 * each other, and malformed Base64 must fail rather than be repaired. Dates are written in UTC
 * with whole seconds and read back from UTC or numeric offsets.
 */
#include "core/json/Base64.h"
#include "core/json/Iso8601.h"

#include <gtest/gtest.h>

namespace zorv::json {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono;

TEST(Base64, RoundTripsRfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain);
    }
    // Each byte value from 0 to 255 appears once, so the round trip also covers bytes that are
    // control characters or not valid text.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    EXPECT_EQ(base64Decode(base64Encode(allBytes)), allBytes);
}

TEST(Base64, DecodingIsStrict)
{
    // Each input fails for its own reason: missing or excess padding, a trailing newline, an inner
    // space, data after padding, padding in the middle, or a character outside the alphabet.
    for (const char* bad : { "Zg", "Zg=", "Z===", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm=v", "Zm9*" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

TEST(Iso8601, WritesUtcWithWholeSeconds)
{
    const Date date = sys_days { 2026y / December / 14 } + 17h + 16min + 30s + 750ms;
    EXPECT_EQ(formatISO8601(date), "2026-12-14T17:16:30Z");
    EXPECT_EQ(formatISO8601(Date {}), "1970-01-01T00:00:00Z");
    // Half a second before the epoch writes 23:59:59, not 00:00:00, so the fraction is dropped
    // toward the earlier second.
    EXPECT_EQ(formatISO8601(sys_days { 1969y / December / 31 } + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59Z");
}

TEST(Iso8601, ReadsUtcAndOffsets)
{
    const Date utc = sys_days { 2024y / February / 29 } + 8h + 5min + 1s;
    EXPECT_EQ(parseISO8601("2024-02-29T08:05:01Z"), utc);
    // An offset gives local time ahead of UTC: 10:05:01 at +02:00 is 08:05:01 UTC, and 03:35:01 at
    // -04:30 adds four and a half hours back to the same instant.
    EXPECT_EQ(parseISO8601("2024-02-29T10:05:01+02:00"), utc);
    EXPECT_EQ(parseISO8601("2024-02-29T03:35:01-04:30"), utc);
    for (const char* bad : { "", "2023-02-29T08:05:01Z", "2024-02-29 08:05:01Z", "2024-02-29T08:05:01",
             "2024-02-29T08:05:01.5Z", "2024-02-29T24:00:00Z", "2024-2-29T08:05:01Z", "2024-02-29T08:05:01Zjunk",
             "9999-12-31T23:59:59Z", "0001-01-01T00:00:00Z" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseISO8601(bad).has_value());
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv::json
