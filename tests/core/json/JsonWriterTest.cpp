/*
 * Pins the exact text the JSON writer produces for OrderedJson values: number format, refusal of
 * NaN and infinities, string escaping, UTF-8 repair, key order and the pretty layout. write throws
 * EncodeError in the same cases where tryWrite returns an empty optional. The options select
 * pretty printing and key sorting.
 */
#include "core/json/JsonWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zorv::json {
namespace {
namespace ZORV_UNITY_ID {

TEST(JsonWriter, NumbersUseShortestRoundTripForm)
{
    struct Row {
        const char* name;
        OrderedJson value;
        const char* expected;
    };
    // Whole doubles drop the fraction, other doubles use the fewest digits that read back exactly,
    // and exponents keep at least two digits, as 1e-07 shows.
    const Row rows[] = {
        { "whole_double_has_no_fraction", 3.0, "3" },
        { "negative_whole_double", -120.0, "-120" },
        { "fraction", 0.1, "0.1" },
        { "third", 1.0 / 3.0, "0.3333333333333333" },
        { "integer", 42, "42" },
        { "large_unsigned", std::uint64_t { 18446744073709551615ull }, "18446744073709551615" },
        { "tiny", 1e-7, "1e-07" },
        { "huge", 1e300, "1e+300" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(write(row.value), row.expected);
        // What is written reads back to the same double.
        if (row.value.is_number_float()) {
            EXPECT_EQ(parse(write(row.value))->get<double>(), row.value.get<double>());
        }
    }
}

TEST(JsonWriter, RefusesNonFiniteNumbersAnywhere)
{
    // The NaN sits inside an object inside an array inside an object, so the check must walk the
    // whole value, not just the top.
    OrderedJson nested = { { "a", { 1, 2, { { "b", std::numeric_limits<double>::quiet_NaN() } } } } };
    EXPECT_THROW(write(nested), EncodeError);
    EXPECT_FALSE(tryWrite(nested).has_value());
    EXPECT_FALSE(tryWrite(OrderedJson(std::numeric_limits<double>::infinity())).has_value());
    EXPECT_FALSE(tryWrite(OrderedJson(-std::numeric_limits<double>::infinity())).has_value());
}

TEST(JsonWriter, StringsEscapeOnlyWhatJsonNeeds)
{
    // The slash is left as it is, even though JSON allows escaping it.
    EXPECT_EQ(write(OrderedJson("a/b")), R"("a/b")");
    EXPECT_EQ(write(OrderedJson("q\"\\")), R"("q\"\\")");
    EXPECT_EQ(write(OrderedJson("\n\t\r\b\f")), R"("\n\t\r\b\f")");
    // Control characters without a short escape are written as a backslash-u escape with four hex
    // digits.
    EXPECT_EQ(write(OrderedJson(std::string("\x01\x1f", 2))), R"("\u0001\u001f")");
    EXPECT_EQ(write(OrderedJson("Grüße 👋")), "\"Grüße 👋\"");
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacter)
{
    OrderedJson value;
    value = nlohmann::ordered_json::string_t("a\xff"
                                             "b\xc3");
    // Each invalid byte becomes its own replacement character, and the valid letters around it are
    // kept.
    EXPECT_EQ(write(value),
        "\"a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\"");
    // An overlong encoding of "/" and a UTF-16 surrogate are not valid UTF-8 either.
    value = nlohmann::ordered_json::string_t("\xc0\xaf|\xed\xa0\x80");
    // There are two replacement characters for the two-byte overlong form and three for the
    // three-byte surrogate, so bad bytes are replaced one by one rather than as a sequence.
    EXPECT_EQ(write(value), "\"\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonWriter, KeepsInsertionOrderUnlessSorted)
{
    OrderedJson value = OrderedJson::object();
    value["zeta"] = 1;
    value["alpha"] = OrderedJson::object({ { "y", true }, { "b", nullptr } });
    EXPECT_EQ(write(value), R"({"zeta":1,"alpha":{"y":true,"b":null}})");
    // Sorting applies at every level, so the nested object is reordered too.
    EXPECT_EQ(write(value, { .sortedKeys = true }), R"({"alpha":{"b":null,"y":true},"zeta":1})");
}

TEST(JsonWriter, PrettyPrintsWithTwoSpacesAndSpacedColons)
{
    OrderedJson value = OrderedJson::object();
    value["b"] = OrderedJson::array({ 1, OrderedJson::object({ { "c", "x" } }) });
    value["a"] = OrderedJson::object();
    value["e"] = OrderedJson::array();
    const char* expected = "{\n"
                           "  \"a\" : {},\n"
                           "  \"b\" : [\n"
                           "    1,\n"
                           "    {\n"
                           "      \"c\" : \"x\"\n"
                           "    }\n"
                           "  ],\n"
                           "  \"e\" : []\n"
                           "}";
    // Empty containers stay on one line as {} and [], and keys are sorted in pretty output as
    // well.
    EXPECT_EQ(write(value, { .pretty = true, .sortedKeys = true }), expected);
}

TEST(JsonWriter, WrittenDocumentsParseBackEqual)
{
    const OrderedJson value = { { "k", { 1.5, "s", false, nullptr } }, { "n", { { "m", -0.25 } } } };
    for (bool pretty : { false, true }) {
        for (bool sorted : { false, true }) {
            const auto text = write(value, { pretty, sorted });
            // The keys here are already in sorted order at every level, so sorted and unsorted
            // writes agree on order and both can compare equal to the original.
            EXPECT_EQ(OrderedJson::parse(text), value) << text;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv::json
