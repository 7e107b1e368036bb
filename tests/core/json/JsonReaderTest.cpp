/*
 * Exercises the JSON reading layer. parse accepts only one complete document, and Limits and
 * shapeOf bound nesting depth and value count by scanning the text. ObjectReader reads typed
 * members and throws DecodeError on any mismatch. The tagged-variant helpers write objects whose
 * single known key names a case and read them back, and a read case refers into the document it
 * came from.
 */
#include "core/json/Json.h"
#include "core/json/TaggedVariant.h"

#include <gtest/gtest.h>

namespace zorv::json {
namespace {
namespace ZORV_UNITY_ID {

TEST(JsonReader, ParseRejectsWhatIsNotJson)
{
    EXPECT_FALSE(parse("").has_value());
    EXPECT_FALSE(parse("{").has_value());
    EXPECT_FALSE(parse("{\"a\":1}garbage").has_value());
    EXPECT_TRUE(parse(" {\"a\" : [1, 2]} ").has_value());
}

TEST(JsonReader, LimitsCountNestingAndValuesOutsideStrings)
{
    // Two levels of nesting and four counted values; each row sits exactly at one of these bounds
    // or one past it.
    const Limits limits { 2, 4 };
    struct Row {
        const char* name;
        std::string text;
        bool allowed;
    };
    const Row rows[] = {
        { "at_the_value_limit", "[1,2,3]", true },
        { "one_value_beyond", "[1,2,3,4]", false },
        { "at_the_depth_limit", "[[1]]", true },
        { "one_level_beyond", "[[[1]]]", false },
        { "brackets_and_commas_in_strings", R"(["[[[,,,{{"])", true },
        { "an_escaped_quote_keeps_the_string_open", R"(["\"[[[,,,"])", true },
        { "objects_count_like_arrays", R"({"a":{"b":1}})", true },
        { "objects_nest_like_arrays", R"({"a":{"b":{}}})", false },
        { "whitespace_is_free", "[1,     2,\n 3]", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(limits.allow(row.text), row.allowed);
    }
    // Counting stops once past a limit, however long the rest.
    const std::string many = "[" + std::string(1'000'000, '[');
    // With a depth bound of 2 the scan reports 3, one level past the bound, not the million-plus
    // levels in the text.
    EXPECT_EQ(shapeOf(many, 2, 4).depth, 3);
}

TEST(JsonReader, TypedReadsAreStrict)
{
    const Json doc = *parse(R"({"b":true,"i":7,"w":2.0,"f":2.5,"s":"x","n":null,"big":1e30,"neg":-3})");
    ObjectReader r(doc);
    EXPECT_TRUE(r.required<bool>("b"));
    EXPECT_EQ(r.required<int>("i"), 7);
    // A double with no fraction, such as 2.0, reads as an int; 2.5 and 1e30 below do not.
    EXPECT_EQ(r.required<int>("w"), 2);
    EXPECT_EQ(r.required<int>("neg"), -3);
    EXPECT_DOUBLE_EQ(r.required<double>("i"), 7.0);
    EXPECT_EQ(r.required<std::string>("s"), "x");

    EXPECT_THROW(r.required<int>("f"), DecodeError);
    EXPECT_THROW(r.required<int>("big"), DecodeError);
    const Json huge = *parse(R"({"u":18446744073709551615,"max":9223372036854775807})");
    // This value is above the int64 maximum, while 9223372036854775807 is that maximum itself and
    // reads exactly.
    EXPECT_THROW(ObjectReader(huge).required<std::int64_t>("u"), DecodeError);
    EXPECT_EQ(ObjectReader(huge).required<std::int64_t>("max"), 9223372036854775807);
    EXPECT_THROW(r.required<bool>("i"), DecodeError);
    EXPECT_THROW(r.required<std::string>("i"), DecodeError);
    EXPECT_THROW(r.required<double>("s"), DecodeError);
    EXPECT_THROW(r.required<int>("missing"), DecodeError);
    // A required read treats a null member as the wrong form, not as absent.
    EXPECT_THROW(r.required<int>("n"), DecodeError);
}

TEST(JsonReader, OptionalAndTolerantMembers)
{
    const Json doc = *parse(R"({"n":null,"s":"x","i":1})");
    ObjectReader r(doc);
    EXPECT_FALSE(r.optional<int>("missing").has_value());
    // optional treats null like a missing member and returns empty.
    EXPECT_FALSE(r.optional<int>("n").has_value());
    EXPECT_EQ(r.optional<int>("i"), 1);
    EXPECT_THROW(r.optional<int>("s"), DecodeError);

    EXPECT_EQ(r.orDefault<int>("missing", 9), 9);
    EXPECT_EQ(r.orDefault<int>("n", 9), 9);
    EXPECT_THROW(r.orDefault<int>("s", 9), DecodeError); // tolerant of absence, not of a wrong form
}

TEST(JsonReader, ObjectReaderNeedsAnObject)
{
    EXPECT_THROW(ObjectReader(*parse("[]")), DecodeError);
    EXPECT_THROW(ObjectReader(*parse("3")), DecodeError);
    EXPECT_THROW(requireArray(*parse("{}"), "list"), DecodeError);
}

TEST(TaggedVariant, WritesTheThreePayloadForms)
{
    // An unnamed payload is stored under _0, a case without payload writes an empty object, and
    // named fields are written as given.
    EXPECT_EQ(taggedCase("gradient", 3).dump(), R"({"gradient":{"_0":3}})");
    EXPECT_EQ(taggedCase("transparent").dump(), R"({"transparent":{}})");
    EXPECT_EQ(taggedCaseObject("image", { { "file", "a.png" } }).dump(), R"({"image":{"file":"a.png"}})");
}

TEST(TaggedVariant, ReadsExactlyOneKnownCase)
{
    // The case points into the document, so the document must outlive it.
    std::vector<Json> documents;
    // The reserve keeps pushes from reallocating the vector, which would move earlier documents
    // out from under cases that point into them; the test makes eight reads, under the sixteen
    // reserved.
    documents.reserve(16);
    const auto read = [&](const char* text) {
        documents.push_back(*parse(text));
        return readTaggedCase(documents.back(), { "gradient", "color", "transparent" });
    };
    {
        // A key outside the known list is ignored as long as exactly one known case is present.
        const auto c = read(R"({"gradient":{"_0":3},"unknownKey":1})");
        EXPECT_EQ(c.name, "gradient");
        EXPECT_EQ(c.unnamed().get<int>(), 3);
    }
    EXPECT_EQ(read(R"({"transparent":{}})").name, "transparent");

    struct Row {
        const char* name;
        const char* text;
    };
    const Row failing[] = {
        { "two_cases", R"({"gradient":{"_0":3},"color":{"_0":1}})" },
        { "no_case", R"({})" },
        { "only_unknown", R"({"wallpaper":{}})" },
    };
    for (const auto& row : failing) {
        SCOPED_TRACE(row.name);
        try {
            read(row.text);
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            // Two known keys, no keys, and only unknown keys all give this same message.
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // The payload must be an object, so a bare number under the case key is rejected.
    EXPECT_THROW(read(R"({"gradient":3})"), DecodeError);
    // An empty payload reads fine, as transparent shows above; the error comes when unnamed()
    // looks for the missing _0 member.
    EXPECT_THROW(read(R"({"gradient":{}})").unnamed(), DecodeError);
    EXPECT_THROW(read(R"([1])"), DecodeError);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv::json
