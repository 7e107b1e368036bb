/*
 * Tests Uuid parsing, text output and random generation. parse accepts only the hyphenated
 * 8-4-4-4-12 hex form in any letter case, and text writes upper case. generate must give distinct
 * version 4 values.
 */
#include "core/util/Uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase)
{
    struct Row {
        const char* name;
        const char* input;
        const char* expected; // nullptr: refused
    };
    // Anything else is refused: no hyphens, a shifted hyphen, braces, a non-hex digit, one
    // character short or long, or a leading space.
    const Row rows[] = {
        { "upper_case", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "lower_case", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "mixed_case", "e621E1F8-c36C-495a-93Fc-0C247A3E6E5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" },
        { "all_zero", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000" },
        { "empty", "", nullptr },
        { "no_hyphens", "E621E1F8C36C495A93FC0C247A3E6E5F", nullptr },
        { "hyphen_moved", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", nullptr },
        { "braces", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}", nullptr },
        { "non_hex_digit", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", nullptr },
        { "one_short", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", nullptr },
        { "one_long", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", nullptr },
        { "surrounding_space", " E621E1F8-C36C-495A-93FC-0C247A3E6E5", nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = Uuid::parse(row.input);
        if (!row.expected) {
            // The optional must be empty for a refused input; a present value would fail here.
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->text(), row.expected);
    }
}

TEST(Uuid, GeneratedIdsAreVersionFourAndDistinct)
{
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::generate();
        const std::string text = id.text();
        // Index 14 holds the version digit, and index 19 holds the variant digit, which must be 8,
        // 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        // Parsing the text back must give an equal Uuid. std::unordered_set needs a
        // std::hash<Uuid> and operator== to detect repeats.
        EXPECT_EQ(Uuid::parse(text), id);
        EXPECT_TRUE(seen.insert(id).second) << "repeated " << text;
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
