/*
 * Tests PresentationPresetLibrary, a list of named presets. It covers loading from stored bytes
 * with migration of a legacy single look, and reporting whether those bytes were absent, readable
 * or damaged. It also covers recovering the former default look, encoding for the next save,
 * editing by index and finding a preset by look. loadReporting returns the library plus a Stored
 * verdict, and load returns only the library. libraryText produces stored input with the library's
 * own encoder.
 */
#include "core/presentation/PresentationPresetLibrary.h"

#include "core/json/JsonWriter.h"
#include "core/presentation/CatalogPreset.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Stored = PresentationPresetLibrary::Stored;

// The first built-in preset's look, which the helpers vary by padding or address.
Presentation portfolio()
{
    return PresentationPreset::builtIn()[0].presentation;
}

Presentation withPadding(Presentation look, double padding)
{
    look.padding = padding;
    return look;
}

Presentation withAddress(Presentation look, std::string address)
{
    look.urlText = std::move(address);
    return look;
}

std::string libraryText(const std::vector<PresentationPreset>& presets, std::optional<std::int64_t> defaultIndex = {})
{
    // Encodes a library with the given presets and optional default index into the text that the
    // loaders read.
    return *PresentationPresetLibrary { { presets }, defaultIndex }.encoded();
}

std::vector<std::string> names(const PresentationPresetLibrary& library)
{
    std::vector<std::string> out;
    for (const PresentationPreset& preset : library.presets)
        out.push_back(preset.name);
    return out;
}

TEST(PresentationPresetLibrary, Load)
{
    const PresentationPreset slides = PresentationPreset::catalog()[2].preset;
    PresentationPreset renamedSlides = slides;
    renamedSlides.name = "My slides";
    PresentationPreset addressedSlides = slides;
    addressedSlides.presentation.urlText = "example.org";
    const PresentationPreset mine { "Mine", withPadding(portfolio(), 81) };
    const Presentation notBuiltIn = withPadding(portfolio(), 81);

    struct Row {
        const char* name;
        std::optional<std::string> data;
        std::optional<Presentation> legacy;
        std::vector<PresentationPreset> expected;
        Stored stored;
    };
    // With no stored bytes, a legacy look that matches a catalog look migrates to nothing, even
    // when its address differs or the match is a later catalog entry. Any other legacy look
    // becomes one preset named My default and keeps its address. Once a library is stored, even an
    // empty one, the legacy look is ignored.
    const Row rows[] = {
        { "nothing", std::nullopt, std::nullopt, {}, Stored::none },
        { "legacy_is_portfolio", std::nullopt, portfolio(), {}, Stored::none },
        { "legacy_not_built_in", std::nullopt, notBuiltIn, { { "My default", notBuiltIn } }, Stored::none },
        { "legacy_portfolio_with_address", std::nullopt, withAddress(portfolio(), "example.org"), {}, Stored::none },
        { "legacy_keeps_its_address", std::nullopt, withAddress(notBuiltIn, "example.org"),
            { { "My default", withAddress(notBuiltIn, "example.org") } }, Stored::none },
        { "legacy_matches_later_catalog_entry", std::nullopt, PresentationPreset::catalog()[29].preset.presentation, {},
            Stored::none },
        { "stored_empty_library_stops_migration", libraryText({}), notBuiltIn, {}, Stored::library },
        { "stored_presets_keep_order", libraryText({ mine, renamedSlides }), std::nullopt, { mine, renamedSlides },
            Stored::library },
        { "built_in_repeat_dropped", libraryText({ slides, mine }), notBuiltIn, { mine }, Stored::library },
        { "built_in_look_under_other_name_kept", libraryText({ renamedSlides }), std::nullopt, { renamedSlides },
            Stored::library },
        { "built_in_with_address_kept", libraryText({ addressedSlides }), std::nullopt, { addressedSlides },
            Stored::library },
        { "not_json", std::string("{presets"), notBuiltIn, { { "My default", notBuiltIn } }, Stored::unreadable },
        { "no_presets_key", std::string(R"({"defaultIndex":0})"), notBuiltIn, { { "My default", notBuiltIn } },
            Stored::unreadable },
        { "preset_without_name", std::string(R"({"presets":[{"presentation":{}}]})"), std::nullopt, {},
            Stored::unreadable },
        { "default_index_not_integer", std::string(R"({"presets":[],"defaultIndex":"1"})"), std::nullopt, {},
            Stored::unreadable },
        { "default_index_null", std::string(R"({"presets":[],"defaultIndex":null})"), notBuiltIn, {}, Stored::library },
        { "empty_bytes", std::string(), std::nullopt, {}, Stored::unreadable },
    };
    // Stored presets are filtered differently from legacy looks: a built-in stored with its own
    // name and look is dropped, but a renamed copy or one with an address stays. Damaged bytes
    // give Stored::unreadable and still migrate the legacy look, as not_json shows. A null
    // defaultIndex reads as absent.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string_view> data
            = row.data ? std::optional<std::string_view>(*row.data) : std::nullopt;
        const auto loaded = PresentationPresetLibrary::loadReporting(data, row.legacy);
        EXPECT_EQ(loaded.library.presets, row.expected) << ::testing::PrintToString(names(loaded.library));
        // Every load discards the stored default index, whatever the bytes held.
        EXPECT_EQ(loaded.library.defaultIndex, std::nullopt);
        EXPECT_EQ(loaded.stored, row.stored);
        // load must produce the same library as loadReporting, only without the verdict.
        EXPECT_EQ(PresentationPresetLibrary::load(data, row.legacy), loaded.library);
    }
}

TEST(PresentationPresetLibrary, UnreadableStoredBytesAreReportedNotJustReplaced)
{
    // A damaged stored list must reach the caller as such: it has to set the bytes aside
    // before the next save writes the migrated library over them.
    const std::string damaged = R"({"presets":[{"name":"Launch deck","presentation":{"padding":"wide"}}]})";
    const auto loaded = PresentationPresetLibrary::loadReporting(damaged, withPadding(portfolio(), 81));
    EXPECT_EQ(loaded.stored, Stored::unreadable);
    EXPECT_FALSE(PresentationPresetLibrary::decode(damaged));
    // decode fails with a non-empty error message, not a bare failure.
    EXPECT_FALSE(PresentationPresetLibrary::decode(damaged).error().empty());
}

TEST(PresentationPresetLibrary, FormerDefault)
{
    const PresentationPreset a { "A", withPadding(portfolio(), 1) };
    const PresentationPreset b { "B", withPadding(portfolio(), 2) };
    const Presentation legacy = withPadding(portfolio(), 3);
    const PresentationPreset builtInRepeat = PresentationPreset::builtIn()[1];
    struct Row {
        const char* name;
        std::optional<std::string> data;
        std::optional<Presentation> legacy;
        std::optional<Presentation> expected;
    };
    // A stored index picks that preset, and an absent index picks the first. An index out of range
    // in either direction gives nothing rather than clamping. Catalog repeats are not filtered
    // here, unlike in load. The legacy look is used only when nothing decodes, as the [] and
    // absent-bytes rows show.
    const Row rows[] = {
        { "index_past_the_end", libraryText({ a, b }, 3), legacy, std::nullopt },
        { "index_absent_gives_first", libraryText({ a, b }), legacy, a.presentation },
        { "index_one", libraryText({ a, b }, 1), legacy, b.presentation },
        { "negative_index", libraryText({ a, b }, -1), legacy, std::nullopt },
        { "no_presets", libraryText({}), legacy, std::nullopt },
        { "catalog_presets_not_filtered", libraryText({ builtInRepeat }), legacy, builtInRepeat.presentation },
        { "undecodable_gives_legacy", std::string("[]"), legacy, legacy },
        { "nothing_stored_gives_legacy", std::nullopt, legacy, legacy },
        { "nothing_at_all", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string_view> data
            = row.data ? std::optional<std::string_view>(*row.data) : std::nullopt;
        EXPECT_EQ(PresentationPresetLibrary::formerDefault(data, row.legacy), row.expected);
    }
}

TEST(PresentationPresetLibrary, LoadDropsTheOldDefaultIndexFromTheNextSave)
{
    const PresentationPreset a { "A", withPadding(portfolio(), 1) };
    const PresentationPreset b { "B", withPadding(portfolio(), 2) };
    // The stored text carries defaultIndex 1, which the load then drops.
    const std::string stored = libraryText({ a, b }, 1);
    EXPECT_NE(stored.find("\"defaultIndex\":1"), std::string::npos);
    const auto library = PresentationPresetLibrary::load(stored, std::nullopt);
    const auto text = library.encoded();
    ASSERT_TRUE(text);
    const json::Json written = json::Json::parse(*text);
    // The re-encoded library has exactly one member, presets, so the default index does not
    // survive a load followed by a save.
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(written.contains("presets"));
    // The encoding is compact, with no line breaks.
    EXPECT_EQ(text->find('\n'), std::string::npos);
    EXPECT_EQ(PresentationPresetLibrary::decode(*text).value(), library);
}

TEST(PresentationPresetLibrary, Editing)
{
    const PresentationPreset a { "A", withPadding(portfolio(), 1) };
    const PresentationPreset b { "B", withPadding(portfolio(), 2) };
    const Presentation other = withPadding(portfolio(), 9);

    struct Row {
        const char* name;
        std::function<void(PresentationPresetLibrary&)> edit;
        std::vector<PresentationPreset> expected;
    };
    // Every edit starts from presets a and b with default index 1. Out-of-range indices leave the
    // list unchanged, an empty name is refused while a single space is accepted, and duplicate
    // names and repeated presets are allowed.
    const Row rows[] = {
        { "add_duplicates_allowed", [&](auto& l) { l.add(a); }, { a, b, a } },
        { "update_keeps_name", [&](auto& l) { l.update(1, other); }, { a, { "B", other } } },
        { "update_negative_index", [&](auto& l) { l.update(-1, other); }, { a, b } },
        { "update_past_end", [&](auto& l) { l.update(2, other); }, { a, b } },
        { "rename_to_empty_ignored", [&](auto& l) { l.rename(0, ""); }, { a, b } },
        { "rename_to_space", [&](auto& l) { l.rename(0, " "); }, { { " ", a.presentation }, b } },
        { "rename_to_existing_name", [&](auto& l) { l.rename(1, "A"); }, { a, { "A", b.presentation } } },
        { "rename_out_of_range", [&](auto& l) { l.rename(5, "X"); }, { a, b } },
        { "remove_first", [&](auto& l) { l.remove(0); }, { b } },
        { "remove_at_count", [&](auto& l) { l.remove(2); }, { a, b } },
        { "remove_negative", [&](auto& l) { l.remove(-1); }, { a, b } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PresentationPresetLibrary library { { { a, b } }, 1 };
        row.edit(library);
        EXPECT_EQ(library.presets, row.expected);
        // No edit touches defaultIndex, even when removing the first preset shifts the one it
        // pointed at.
        EXPECT_EQ(library.defaultIndex, 1);
    }
}

TEST(PresentationPresetLibrary, IndexMatchingIgnoresTheAddressAndFindsTheFirst)
{
    const PresentationPreset a { "A", withPadding(portfolio(), 1) };
    const PresentationPreset twin { "Twin", withAddress(withPadding(portfolio(), 1), "example.org") };
    const PresentationPreset other { "Other", withPadding(portfolio(), 5) };
    // a and twin differ only in address, and other has a different padding.
    const PresentationPresetLibrary library { { { other, a, twin } }, {} };
    EXPECT_EQ(library.index(withAddress(a.presentation, "other.example")), 1);
    // Matching ignores the address, so twin's own look finds a at index 1, the first match, and
    // not twin at index 2.
    EXPECT_EQ(library.index(twin.presentation), 1);
    // A look that differs only in padding matches nothing, and an empty library never matches.
    EXPECT_EQ(library.index(withPadding(portfolio(), 1.5)), std::nullopt);
    EXPECT_EQ(PresentationPresetLibrary {}.index(portfolio()), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
