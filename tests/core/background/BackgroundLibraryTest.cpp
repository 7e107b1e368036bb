/*
 * Exercises BackgroundLibrary, the ordered list of custom backgrounds, through JSON reading, JSON
 * writing and editing. Small helpers build gradient and image entries. Another helper wraps a
 * content object inside an otherwise valid two-entry library, so each row changes one thing. load
 * turns any failure into the empty library, decode keeps the error text, and encoded produces
 * sorted, indented JSON or nothing. The edit table checks add, update, rename, remove and move by
 * the names left afterwards. CustomBackground::imagePath is checked for staying inside the
 * backgrounds folder.
 */
#include "core/background/BackgroundLibrary.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A two-stop linear gradient at 45 degrees; equal arguments give equal entries, which the edit
// table compares against.
CustomBackground gradientEntry(std::string id, std::string name)
{
    return { std::move(id), std::move(name),
        CustomBackground::Content::gradient(
            GradientFill::linear({ RGBA::fromHex(0x7F7FD5), RGBA::fromHex(0x91EAE4) }, 45)) };
}

// The image file name comes from the id, so imageEntry("c", ...) points at "c.png".
CustomBackground imageEntry(std::string id, std::string name)
{
    std::string file = id + ".png";
    return { std::move(id), std::move(name), CustomBackground::Content::image(std::move(file)) };
}

// Entry names in stored order, the value the edit table compares.
std::vector<std::string> names(const BackgroundLibrary& library)
{
    std::vector<std::string> out;
    for (const auto& b : library.backgrounds)
        out.push_back(b.name);
    return out;
}

// A valid entry around a content object given as text.
std::string libraryWithContent(const std::string& content)
{
    // Entry A is always valid, so a row whose content for B decodes yields 2 entries, and any
    // failure in B shows as 0.
    return R"({"backgrounds":[{"id":"A","name":"Ok","content":{"image":{"file":"A.png"}}},)"
           R"({"id":"B","name":"Under test","content":)"
        + content + "}]}";
}

// A one-stop linear gradient in the shape the encoder writes under the "_0" key of a "gradient"
// case.
const char* kLinear = R"({"kind":"linear","stops":[{"color":{"r":1,"g":0,"b":0,"a":1},"location":0}],)"
                      R"("angle":45,"center":{"x":0.5,"y":0.5}})";

// Reading is all or nothing. One bad entry empties the whole library rather than being dropped, as
// in entry_without_name, where A is fine. A content object needs exactly one known case key: an
// unknown key beside a known one is tolerated, but two known keys, or only unknown ones, are not.
// Unknown top-level keys and extra payload keys are ignored.
TEST(BackgroundLibrary, LoadTurnsEveryReadingFailureIntoTheEmptyLibrary)
{
    const std::string linear = kLinear;
    struct Row {
        const char* name;
        std::optional<std::string> bytes;
        std::size_t expectedCount;
    };
    const Row rows[] = {
        { "absent_bytes", std::nullopt, 0 },
        { "empty_file", std::string(), 0 },
        { "not_json", std::string("library, but not JSON"), 0 },
        { "truncated_json", std::string(R"({"backgrounds":[{"id":"A")"), 0 },
        { "empty_object", std::string("{}"), 0 },
        { "empty_list", std::string(R"({"backgrounds":[]})"), 0 },
        { "top_level_array", std::string("[]"), 0 },
        { "backgrounds_not_an_array", std::string(R"({"backgrounds":{}})"), 0 },
        { "backgrounds_null", std::string(R"({"backgrounds":null})"), 0 },
        { "image_content", libraryWithContent(R"({"image":{"file":"B.png"}})"), 2 },
        { "gradient_content", libraryWithContent(R"({"gradient":{"_0":)" + linear + "}}"), 2 },
        { "image_and_unknown_key", libraryWithContent(R"({"image":{"file":"B.png"},"video":{}})"), 2 },
        { "image_payload_extra_key", libraryWithContent(R"({"image":{"file":"B.png","size":3}})"), 2 },
        { "unknown_top_level_key", std::string(R"({"version":2,"backgrounds":[]})"), 0 },
        { "both_case_keys", libraryWithContent(R"({"image":{"file":"B.png"},"gradient":{"_0":)" + linear + "}}"), 0 },
        { "no_case_key", libraryWithContent("{}"), 0 },
        { "only_unknown_case_key", libraryWithContent(R"({"video":{"_0":1}})"), 0 },
        { "content_null", libraryWithContent("null"), 0 },
        { "content_not_an_object", libraryWithContent(R"("image")"), 0 },
        { "case_payload_not_an_object", libraryWithContent(R"({"image":"B.png"})"), 0 },
        { "image_without_file", libraryWithContent(R"({"image":{}})"), 0 },
        { "image_file_not_a_string", libraryWithContent(R"({"image":{"file":7}})"), 0 },
        { "gradient_without_payload", libraryWithContent(R"({"gradient":{}})"), 0 },
        { "gradient_with_unknown_kind",
            libraryWithContent(R"({"gradient":{"_0":{"kind":"conic","stops":[],"angle":0,"center":{"x":0,"y":0}}}})"),
            0 },
        { "entry_without_name",
            std::string(R"({"backgrounds":[{"id":"A","name":"Ok","content":{"image":{"file":"A.png"}}},)"
                        R"({"id":"B","content":{"image":{"file":"B.png"}}}]})"),
            0 },
        { "entry_name_null",
            std::string(R"({"backgrounds":[{"id":"B","name":null,"content":{"image":{"file":"B"}}}]})"), 0 },
        { "entry_id_number", std::string(R"({"backgrounds":[{"id":4,"name":"x","content":{"image":{"file":"B"}}}]})"),
            0 },
        { "entry_not_an_object", std::string(R"({"backgrounds":["A"]})"), 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // load takes optional bytes, so an absent file is read the same way as a damaged one.
        const BackgroundLibrary library = BackgroundLibrary::load(row.bytes);
        EXPECT_EQ(library.backgrounds.size(), row.expectedCount);
        // On failure the result must equal empty() as a whole, not just have no entries.
        if (row.expectedCount == 0) {
            EXPECT_EQ(library, BackgroundLibrary::empty());
        }
    }
}

// decode reports why reading failed, which load hides. An empty list is readable. An empty file or
// bytes that are not JSON give an error mentioning "JSON", and a missing key gives one naming
// "backgrounds".
TEST(BackgroundLibrary, DecodeTellsADamagedFileFromAnEmptyLibrary)
{
    struct Row {
        const char* name;
        std::string bytes;
        bool readable;
        std::string errorContains;
    };
    const Row rows[] = {
        { "empty_library", R"({"backgrounds":[]})", true, "" },
        { "one_entry", R"({"backgrounds":[{"id":"A","name":"","content":{"image":{"file":"A.png"}}}]})", true, "" },
        { "empty_file", "", false, "JSON" },
        { "not_json", "\x89PNG", false, "JSON" },
        { "no_backgrounds_key", "{}", false, "backgrounds" },
        { "two_cases", libraryWithContent(R"({"image":{"file":"B"},"gradient":{"_0":{}}})"), false,
            "Invalid number of keys found, expected one." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decoded = BackgroundLibrary::decode(row.bytes);
        // ASSERT ends the whole test on a mismatch, so error() is read only when a failure was
        // both expected and seen.
        ASSERT_EQ(decoded.hasValue(), row.readable);
        if (!row.readable) {
            EXPECT_NE(decoded.error().find(row.errorContains), std::string::npos) << decoded.error();
        }
    }
}

// encoded indents by two spaces and puts " : " between key and value. It sorts keys at every
// level, so "content" comes before "id" and "a" before "r".
TEST(BackgroundLibrary, EncodedTextIsPrettyWithSortedKeysAndReadsBackEqual)
{
    BackgroundLibrary library;
    library.add(
        { "G1", "Dusk copy", CustomBackground::Content::gradient(GradientFill::linear({ RGBA { 1, 0, 0, 1 } }, 30)) });
    library.add(imageEntry("I1", "Photo"));

    const auto encoded = library.encoded();
    // encoded returns an optional, so the text must exist before it is compared.
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, R"({
  "backgrounds" : [
    {
      "content" : {
        "gradient" : {
          "_0" : {
            "angle" : 30,
            "center" : {
              "x" : 0.5,
              "y" : 0.5
            },
            "kind" : "linear",
            "stops" : [
              {
                "color" : {
                  "a" : 1,
                  "b" : 0,
                  "g" : 0,
                  "r" : 1
                },
                "location" : 0
              }
            ]
          }
        }
      },
      "id" : "G1",
      "name" : "Dusk copy"
    },
    {
      "content" : {
        "image" : {
          "file" : "I1.png"
        }
      },
      "id" : "I1",
      "name" : "Photo"
    }
  ]
})");
    // load accepts the optional from encoded directly and must rebuild the same two entries.
    EXPECT_EQ(BackgroundLibrary::load(encoded), library);
}

// Radial and mesh gradients, an empty name, quotes, a slash, non-ASCII text in a name and two
// entries sharing an id must all survive encode followed by decode.
TEST(BackgroundLibrary, RoundTripKeepsEveryKindOfEntry)
{
    BackgroundLibrary library;
    library.add(gradientEntry("L", "Linear"));
    library.add({ "R", "",
        CustomBackground::Content::gradient(
            GradientFill::radial({ RGBA { 0, 0, 1, 0.5 }, RGBA { 1, 1, 1, 1 } }, { 0.3, 1 })) });
    library.add({ "M", "Mesh / with \"quotes\" and ünïcode",
        CustomBackground::Content::gradient(GradientFill::meshFill(2, { 0xFF0000, 0x00FF00 }, { { 4, 0.4, 0.45 } })) });
    library.add(imageEntry("I", "Image"));
    library.add(imageEntry("I", "Same id again"));

    const auto encoded = library.encoded();
    ASSERT_TRUE(encoded);
    const auto decoded = BackgroundLibrary::decode(*encoded);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error();
    EXPECT_EQ(*decoded, library);
    // The empty library also round-trips to itself.
    EXPECT_EQ(BackgroundLibrary::load(BackgroundLibrary::empty().encoded()), BackgroundLibrary::empty());
}

// Mesh sides are 64-bit. Columns of 2^33 appear as 8589934592 in the text, and a large negative
// row count is kept as written. Both decode and load return the same library, not the empty one.
TEST(BackgroundLibrary, AMeshSideBeyondThirtyTwoBitsKeepsTheLibrary)
{
    BackgroundLibrary library;
    library.add(gradientEntry("L", "Linear"));
    GradientFill fill = GradientFill::meshFill(2, { 0xFF0000, 0x00FF00 }, {});
    fill.mesh->columns = std::int64_t { 1 } << 33;
    fill.mesh->rows = -(std::int64_t { 1 } << 40);
    library.add({ "M", "Damaged mesh", CustomBackground::Content::gradient(fill) });

    const auto encoded = library.encoded();
    ASSERT_TRUE(encoded);
    EXPECT_NE(encoded->find("8589934592"), std::string::npos);
    const auto decoded = BackgroundLibrary::decode(*encoded);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error();
    EXPECT_EQ(*decoded, library);
    EXPECT_EQ(BackgroundLibrary::load(encoded), library);
}

// An infinite angle has no JSON number form, so encoded gives nullopt instead of text.
TEST(BackgroundLibrary, EncodingRefusesNonFiniteNumbers)
{
    BackgroundLibrary library;
    auto entry = gradientEntry("N", "Broken");
    // The gradient is copied out of the content, edited, and stored back through
    // Content::gradient.
    auto fill = *entry.content.gradientFill();
    fill.angle = std::numeric_limits<double>::infinity();
    entry.content = CustomBackground::Content::gradient(fill);
    library.add(entry);
    EXPECT_EQ(library.encoded(), std::nullopt);
}

// Each row copies a start library, applies one edit and compares the entry names. Ids may repeat:
// add appends anyway, update and rename touch only the first match, and remove drops every match.
// An unknown id changes nothing.
TEST(BackgroundLibrary, EditingOperationsTouchTheRightEntries)
{
    const BackgroundLibrary abc { { gradientEntry("a", "A"), gradientEntry("b", "B"), imageEntry("c", "C") } };
    const BackgroundLibrary duplicated { { gradientEntry("x", "X1"), gradientEntry("y", "Y"),
        gradientEntry("x", "X2") } };
    struct Row {
        const char* name;
        BackgroundLibrary start;
        std::function<void(BackgroundLibrary&)> edit;
        std::vector<std::string> expected;
    };
    // move(from, to) clamps the destination into range: move(1, 99) puts B last and move(1, -5)
    // puts it first. A source index outside the list, or an empty library, leaves the order
    // unchanged.
    const Row rows[] = {
        { "add_appends", abc, [](auto& l) { l.add(gradientEntry("d", "D")); }, { "A", "B", "C", "D" } },
        { "add_keeps_a_used_id", abc, [](auto& l) { l.add(gradientEntry("a", "A again")); },
            { "A", "B", "C", "A again" } },
        { "update_replaces_in_place", abc, [](auto& l) { l.update(imageEntry("b", "B2")); }, { "A", "B2", "C" } },
        { "update_unknown_id_changes_nothing", abc, [](auto& l) { l.update(imageEntry("z", "Z")); },
            { "A", "B", "C" } },
        { "update_duplicate_id_replaces_first_only", duplicated, [](auto& l) { l.update(imageEntry("x", "New")); },
            { "New", "Y", "X2" } },
        { "rename_exactly_as_given", abc, [](auto& l) { l.rename("c", "  spaced  "); }, { "A", "B", "  spaced  " } },
        { "rename_to_empty", abc, [](auto& l) { l.rename("a", ""); }, { "", "B", "C" } },
        { "rename_unknown_id", abc, [](auto& l) { l.rename("z", "Z"); }, { "A", "B", "C" } },
        { "rename_duplicate_id_renames_first", duplicated, [](auto& l) { l.rename("x", "R"); }, { "R", "Y", "X2" } },
        { "remove_one", abc, [](auto& l) { l.remove("b"); }, { "A", "C" } },
        { "remove_every_duplicate", duplicated, [](auto& l) { l.remove("x"); }, { "Y" } },
        { "remove_unknown_id", abc, [](auto& l) { l.remove("z"); }, { "A", "B", "C" } },
        { "move_first_to_last", abc, [](auto& l) { l.move(0, 2); }, { "B", "C", "A" } },
        { "move_last_to_first", abc, [](auto& l) { l.move(2, 0); }, { "C", "A", "B" } },
        { "move_past_the_end_clamps", abc, [](auto& l) { l.move(1, 99); }, { "A", "C", "B" } },
        { "move_before_the_start_clamps", abc, [](auto& l) { l.move(1, -5); }, { "B", "A", "C" } },
        { "move_onto_itself", abc, [](auto& l) { l.move(1, 1); }, { "A", "B", "C" } },
        { "move_from_past_the_end", abc, [](auto& l) { l.move(3, 0); }, { "A", "B", "C" } },
        { "move_from_negative", abc, [](auto& l) { l.move(-1, 0); }, { "A", "B", "C" } },
        { "move_in_empty_library", BackgroundLibrary::empty(), [](auto& l) { l.move(0, 0); }, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, so the shared start values are unchanged for the rows that follow.
        BackgroundLibrary library = row.start;
        row.edit(library);
        EXPECT_EQ(names(library), row.expected);
    }

    // update replaces the whole value, content included.
    BackgroundLibrary library = abc;
    // The content of a changes from gradient to image while the name stays the same, which a
    // comparison of names alone could not show.
    library.update(imageEntry("a", "A"));
    EXPECT_EQ(library.backgrounds[0], imageEntry("a", "A"));
}

// Lookup is by exact, case-sensitive id and returns the first of several duplicates; an unknown or
// empty id gives nullopt.
TEST(BackgroundLibrary, LookupFindsTheFirstEntryWithTheId)
{
    const BackgroundLibrary library { { gradientEntry("x", "X1"), imageEntry("y", "Y"), imageEntry("x", "X2") } };
    ASSERT_TRUE(library.background("x"));
    EXPECT_EQ(library.background("x")->name, "X1");
    EXPECT_EQ(library.background("y")->content, CustomBackground::Content::image("y.png"));
    EXPECT_EQ(library.background("X"), std::nullopt);
    EXPECT_EQ(library.background(""), std::nullopt);
}

// imagePath joins folder and file only for a plain single name. Names that climb out, absolute
// names, empty names and "..", as well as gradient content, give nullopt.
TEST(CustomBackground, ImagePathStaysInsideTheBackgroundsFolder)
{
    struct Row {
        const char* name;
        CustomBackground background;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        { "imported_image", imageEntry("A1", "A"), "/data/Backgrounds/A1.png" },
        { "gradient_has_no_file", gradientEntry("G", "G"), std::nullopt },
        { "escaping_name", { "E", "E", CustomBackground::Content::image("../library.json") }, std::nullopt },
        { "absolute_name", { "E", "E", CustomBackground::Content::image("/home/u/important.txt") }, std::nullopt },
        { "empty_name", { "E", "E", CustomBackground::Content::image("") }, std::nullopt },
        { "parent_name", { "E", "E", CustomBackground::Content::image("..") }, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.background.imagePath("/data/Backgrounds"), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
