/*
 * Tests Uuid's text form and generation, and ZoomSegment's JSON encoding, decoding and equality. A
 * ZoomSegment holds an id, start, end, scale and optional focusX and focusY. toJson writes the
 * focus keys only when they are set. fromJson throws json::DecodeError for a missing or mistyped
 * required field or a bad id. Equality compares every field, id and focus included.
 */
#include "core/recording/ZoomSegment.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// parse returns an optional, so this relies on the literal being well formed.
const Uuid kId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(Uuid, TextForm)
{
    // text() prints upper case, while parse() also accepts lower case.
    EXPECT_EQ(kId.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), kId);
    // Rejected forms in order: empty, no hyphens, one digit short, one digit long, a non-hex
    // character, a hyphen out of place, and a wrong separator.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Uuid::parse(bad).has_value());
    }
}

TEST(Uuid, GeneratedIdsAreVersionFourAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid id = Uuid::generate();
        const std::string text = id.text();
        // In the 8-4-4-4-12 form, index 14 is the version digit and index 19 the variant digit.
        // For a random version 4 id, the variant digit must be 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(ZoomSegment, EncodesFocusOnlyWhenPresent)
{
    const ZoomSegment plain { kId, 1.5, 4, 2, std::nullopt, std::nullopt };
    // Keys come out in the order id, start, end, scale. Whole-number doubles print without a
    // decimal point, as in 4 and 2.
    EXPECT_EQ(
        json::write(plain.toJson()), R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1.5,"end":4,"scale":2})");
    const ZoomSegment focused { kId, 1.5, 4, 2, 0.25, 0.75 };
    EXPECT_EQ(json::write(focused.toJson()),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1.5,"end":4,"scale":2,"focusX":0.25,"focusY":0.75})");
}

TEST(ZoomSegment, RoundTripsIncludingItsId)
{
    for (const ZoomSegment& segment : { ZoomSegment { Uuid::generate(), 0.4, 3.4, 1.8, std::nullopt, std::nullopt },
             ZoomSegment { Uuid::generate(), 2, 6, 2.5, 0.1, 0.9 },
             ZoomSegment { Uuid::generate(), 2, 6, 2.5, 0.1, std::nullopt } }) {
        // The third segment checks that focusX can round-trip without focusY.
        EXPECT_EQ(ZoomSegment::fromJson(json::Json::parse(json::write(segment.toJson()))), segment);
    }
}

TEST(ZoomSegment, Decoding)
{
    struct Row {
        const char* name;
        const char* text;
        bool decodes;
        std::optional<double> focusX;
        std::optional<double> focusY;
    };
    // A null focus decodes as absent, and an unknown key such as "x" is ignored. A string where a
    // number is expected, a missing scale, or an id that is not a UUID makes decoding throw.
    const Row rows[] = {
        { "minimal", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2,"scale":2})", true, std::nullopt,
            std::nullopt },
        { "only_focus_x", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2,"scale":2,"focusX":0.5})",
            true, 0.5, std::nullopt },
        { "null_focus_is_absent",
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2,"scale":2,"focusX":null,"focusY":0.1,"x":1})",
            true, std::nullopt, 0.1 },
        { "missing_scale", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2})", false, {}, {} },
        { "start_as_string", R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":"1","end":2,"scale":2})", false,
            {}, {} },
        { "focus_as_string",
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","start":1,"end":2,"scale":2,"focusX":"a"})", false, {},
            {} },
        { "id_not_a_uuid", R"({"id":"segment-1","start":1,"end":2,"scale":2})", false, {}, {} },
        { "missing_id", R"({"start":1,"end":2,"scale":2})", false, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json::Json value = json::Json::parse(row.text);
        if (!row.decodes) {
            EXPECT_THROW(ZoomSegment::fromJson(value), json::DecodeError);
            continue;
        }
        const ZoomSegment segment = ZoomSegment::fromJson(value);
        EXPECT_EQ(segment.id, kId);
        EXPECT_EQ(segment.focusX, row.focusX);
        EXPECT_EQ(segment.focusY, row.focusY);
    }
}

TEST(ZoomSegment, EqualityIncludesIdAndFocus)
{
    const ZoomSegment a { kId, 1, 2, 2, std::nullopt, std::nullopt };
    ZoomSegment otherId = a;
    otherId.id = Uuid::generate();
    ZoomSegment withFocus = a;
    withFocus.focusX = 0.5;
    EXPECT_NE(a, otherId);
    EXPECT_NE(a, withFocus);
    EXPECT_EQ(a, ZoomSegment(a));
    // duration() is end minus start: 4.2 - 1.2. It is compared within a tolerance because the
    // subtraction is not exact in binary.
    EXPECT_NEAR((ZoomSegment { kId, 1.2, 4.2, 2, std::nullopt, std::nullopt }).duration(), 3.0, 1e-12);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
