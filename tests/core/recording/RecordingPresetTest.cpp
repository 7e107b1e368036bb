/*
 * Tests for recording presets. The fixed catalog is checked for order, categories, summary text
 * and every style value, and the built-in list must equal its first three entries. Presets are
 * round-tripped through JSON. RecordingPresetLibrary is exercised for loading stored text with an
 * optional legacy style, for editing by index, and for encoding and decoding. The catalogPreset
 * and encodedList helpers find catalog entries by name and build stored text, and several tests
 * rely on them.
 */
#include "core/background/BackgroundLibrary.h"
#include "core/background/BuiltInGradients.h"
#include "core/recording/RecordingCatalogPreset.h"
#include "core/recording/RecordingPresetLibrary.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Returns a reference into the catalog by exact name. It throws when the name is missing, so a
// renamed catalog entry fails the test loudly instead of comparing against garbage.
const RecordingPreset& catalogPreset(std::string_view name)
{
    for (const RecordingCatalogPreset& entry : RecordingPreset::catalog()) {
        if (entry.preset.name == name)
            return entry.preset;
    }
    throw std::logic_error("no such catalog preset");
}

TEST(RecordingPresetCatalog, OrderCategoriesAndSummaries)
{
    using C = PresetCategory;
    struct Row {
        C category;
        const char* name;
        const char* summary;
    };
    // Expected catalog order, one row per entry. A summary joins the aspect, the background name
    // or "No background", and then "Fill", "Zoom on clicks" and "Moving" when they apply. For
    // example, Square has autoZoom off, so its summary has no "Zoom on clicks".
    const Row rows[] = {
        { C::essentials, "Widescreen", "16:9 \u00B7 Dusk \u00B7 Zoom on clicks" },
        { C::essentials, "Vertical", "9:16 \u00B7 No background \u00B7 Fill \u00B7 Zoom on clicks" },
        { C::essentials, "Square", "1:1 \u00B7 Graphite" },
        { C::minimal, "Calm demo", "16:9 \u00B7 Fog" },
        { C::dark, "Aurora stream", "16:9 \u00B7 Aurora \u00B7 Zoom on clicks \u00B7 Moving" },
        { C::dark, "Midnight demo", "16:9 \u00B7 Midnight \u00B7 Zoom on clicks" },
        { C::vivid, "Ink reel", "9:16 \u00B7 Flow \u00B7 Zoom on clicks \u00B7 Moving" },
        { C::vivid, "Launch", "16:9 \u00B7 Iris \u00B7 Zoom on clicks" },
        { C::vivid, "Lagoon loop", "1:1 \u00B7 Flow \u00B7 Zoom on clicks \u00B7 Moving" },
        { C::soft, "Peach post", "4:5 \u00B7 Peach fuzz \u00B7 Zoom on clicks" },
        { C::editorial, "Halftone square", "1:1 \u00B7 Halftone \u00B7 Zoom on clicks \u00B7 Moving" },
    };
    const auto& catalog = RecordingPreset::catalog();
    // The row count must match first, so that indexing rows by catalog position below stays in
    // range.
    ASSERT_EQ(catalog.size(), std::size(rows));
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(catalog[i].category, rows[i].category);
        EXPECT_EQ(catalog[i].preset.name, rows[i].name);
        // An empty background library is enough because no catalog preset refers to a custom
        // background.
        EXPECT_EQ(catalog[i].preset.summary(BackgroundLibrary::empty()), rows[i].summary);
        // Shared by all eleven.
        const RecordingStyle& style = catalog[i].preset.style;
        EXPECT_EQ(style.resolution, RecordingStyle::Resolution::p1080);
        EXPECT_EQ(style.zoomSpeed, 0.8);
        EXPECT_TRUE(style.cursor.show);
        EXPECT_TRUE(style.cursor.clicks);
        EXPECT_EQ(style.cursor.size, 1.0);
        EXPECT_FALSE(style.cursor.hideWhenIdle);
        EXPECT_FALSE(style.background.aspect.has_value());
        EXPECT_TRUE(style.background.urlText.empty());
        EXPECT_EQ(style.background.imageOptions, BackgroundImageOptions::defaultValue());
    }
}

TEST(RecordingPresetCatalog, Values)
{
    using F = RecordingStyle::Format;
    using Frame = Presentation::Frame;
    struct Row {
        const char* name;
        bool backgroundOn;
        double padding;
        double corners;
        double shadow;
        Frame frame;
        BackgroundTexture texture;
        F format;
        bool fill;
        double smoothing;
        bool autoZoom;
        double depth;
        double motionBlur;
    };
    const BackgroundTexture none = BackgroundTexture::none;
    // Field order follows Row. Two entries carry a grain texture at different strengths, and
    // Vertical is the only one with fillFrame on and the background off.
    const Row rows[] = {
        { "Widescreen", true, 48, 12, 0.5, Frame::none, none, F::landscape, false, 0.3, true, 1.8, 0 },
        { "Vertical", false, 48, 12, 0.5, Frame::none, none, F::vertical, true, 0.3, true, 1.8, 0 },
        { "Square", true, 40, 12, 0.5, Frame::none, none, F::square, false, 0.3, false, 1.8, 0 },
        { "Calm demo", true, 56, 14, 0.45, Frame::none, none, F::landscape, false, 0.8, false, 1.8, 0 },
        { "Aurora stream", true, 56, 14, 0.7, Frame::browserDark, none, F::landscape, false, 0.3, true, 1.8, 0.25 },
        { "Midnight demo", true, 48, 14, 0.8, Frame::window, none, F::landscape, false, 0.3, true, 1.8, 0.2 },
        { "Ink reel", true, 36, 18, 0.7, Frame::none, none, F::vertical, false, 0.3, true, 2.0, 0.3 },
        { "Launch", true, 56, 14, 0.6, Frame::browserLight, { BackgroundTexture::Kind::grain, 0.3 }, F::landscape,
            false, 0.3, true, 2.0, 0.35 },
        { "Lagoon loop", true, 44, 18, 0.6, Frame::none, none, F::square, false, 0.3, true, 1.8, 0 },
        { "Peach post", true, 44, 18, 0.4, Frame::none, { BackgroundTexture::Kind::grain, 0.2 }, F::portrait, false,
            0.3, true, 1.8, 0 },
        { "Halftone square", true, 56, 10, 0.5, Frame::none, none, F::square, false, 0.3, true, 1.8, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingStyle& s = catalogPreset(row.name).style;
        EXPECT_EQ(s.backgroundOn, row.backgroundOn);
        EXPECT_EQ(s.background.padding, row.padding);
        EXPECT_EQ(s.background.cornerRadius, row.corners);
        EXPECT_EQ(s.background.shadow, row.shadow);
        EXPECT_EQ(s.background.frame, row.frame);
        EXPECT_EQ(s.background.texture, row.texture);
        EXPECT_EQ(s.format, row.format);
        EXPECT_EQ(s.fillFrame, row.fill);
        EXPECT_EQ(s.cursor.smoothing, row.smoothing);
        EXPECT_EQ(s.autoZoom, row.autoZoom);
        EXPECT_EQ(s.zoomDepth, row.depth);
        EXPECT_EQ(s.motionBlur, row.motionBlur);
    }
    // The gradient is looked up by name, so the check survives reordering of the built-in
    // gradients. It would dereference an empty optional if "Dusk" were missing.
    EXPECT_EQ(catalogPreset("Widescreen").style.background.backdrop,
        Presentation::Backdrop::gradient(*BuiltInGradients::indexNamed("Dusk")));
    // Vertical still stores a backdrop, gradient 0, even though its background is off.
    EXPECT_EQ(catalogPreset("Vertical").style.background.backdrop, Presentation::Backdrop::gradient(0));
    // Colours and values must match the catalog's Aurora entry exactly, since backdrops compare by
    // value.
    const ShaderBackground aurora(ShaderBackground::Kind::aurora,
        std::vector<RGBA> { RGBA::fromHex(0x030712), RGBA::fromHex(0x10B981), RGBA::fromHex(0x8B5CF6) }, 0.3, 0.35, 0,
        0.35);
    EXPECT_EQ(catalogPreset("Aurora stream").style.background.backdrop, Presentation::Backdrop::shader(aurora));
}

TEST(RecordingPresetCatalog, BuiltInIsTheEssentials)
{
    const auto& builtIn = RecordingPreset::builtIn();
    const auto& catalog = RecordingPreset::catalog();
    // builtIn holds exactly the three essentials, compared by value against catalog positions 0–2.
    ASSERT_EQ(builtIn.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(builtIn[i], catalog[i].preset);
}

TEST(RecordingPreset, SummaryParts)
{
    // The plain style summarises its format as "Original". With the background off, the shader
    // backdrop is not named and no "Moving" part appears.
    RecordingPreset still { "x", RecordingStyle::plain() };
    still.style.backgroundOn = false;
    still.style.background.backdrop = Presentation::Backdrop::shader(
        ShaderBackground(ShaderBackground::Kind::flow, std::nullopt, 0.3, 0.35, 0, 0.5));
    still.style.fillFrame = true; // original: no "Fill"
    EXPECT_EQ(still.summary(BackgroundLibrary::empty()), "Original \u00B7 No background");

    RecordingPreset slow = still;
    slow.style.backgroundOn = true;
    slow.style.background.backdrop = Presentation::Backdrop::shader(
        ShaderBackground(ShaderBackground::Kind::chrome, std::nullopt, 0.3, 0.35, 0, 0.001));
    // With the last shader value at 0.001, "Moving" is left out, while the catalog's moving
    // presets show it.
    EXPECT_EQ(slow.summary(BackgroundLibrary::empty()), "Original \u00B7 Chrome");

    BackgroundLibrary library;
    // The summary names a custom backdrop by looking its id, "abc", up in the passed library and
    // using the stored title.
    library.add({ "abc", "Sunset mine", CustomBackground::Content::image("abc.png") });
    RecordingPreset custom = still;
    custom.style.backgroundOn = true;
    custom.style.background.backdrop = Presentation::Backdrop::custom("abc");
    EXPECT_EQ(custom.summary(library), "Original \u00B7 Sunset mine");
}

TEST(RecordingPreset, JsonForm)
{
    const RecordingPreset preset = catalogPreset("Launch");
    const json::OrderedJson json = preset.toJson();
    // toJson returns ordered JSON, and the name must come first.
    EXPECT_EQ(json.begin().key(), "name");
    // Dumping and reparsing must give back an equal preset, grain texture and all.
    EXPECT_EQ(RecordingPreset::fromJson(json::Json::parse(json.dump())), preset);
    // An empty style object decodes to the plain style, so each missing style field falls back to
    // its plain value. The name and style keys themselves are required, and the name must be a
    // string.
    const RecordingPreset minimal = RecordingPreset::fromJson(json::Json::parse(R"({"name":"Mine","style":{}})"));
    EXPECT_EQ(minimal, (RecordingPreset { "Mine", RecordingStyle::plain() }));
    EXPECT_THROW(RecordingPreset::fromJson(json::Json::parse(R"({"name":"Mine"})")), json::DecodeError);
    EXPECT_THROW(RecordingPreset::fromJson(json::Json::parse(R"({"style":{}})")), json::DecodeError);
    EXPECT_THROW(RecordingPreset::fromJson(json::Json::parse(R"({"name":3,"style":{}})")), json::DecodeError);
}

std::string encodedList(const std::vector<RecordingPreset>& presets)
{
    // Builds stored text from a preset list. It dereferences encoded() without a check, so it must
    // only be given presets that encode, which excludes a NaN zoomDepth as shown in
    // EncodesAndDecodes.
    return *RecordingPresetLibrary { { presets } }.encoded();
}

TEST(RecordingPresetLibrary, Loading)
{
    using Stored = RecordingPresetLibrary::Stored;
    // Three presets that differ from every catalog entry: a custom one, a Square with changed
    // padding, and a legacy style expected to migrate as "My default".
    RecordingPreset mine { "Mine", RecordingStyle::plain() };
    mine.style.motionBlur = 0.4;
    RecordingPreset changedSquare = catalogPreset("Square");
    changedSquare.style.background.padding = 64;
    RecordingStyle blurred = RecordingStyle::plain();
    blurred.motionBlur = 0.5;
    const RecordingPreset myDefault { "My default", blurred };

    struct Row {
        const char* name;
        std::optional<std::string> data;
        std::optional<RecordingStyle> legacy;
        std::vector<RecordingPreset> expected;
        Stored stored;
    };
    // Loading rules in these rows: a catalog preset stored unchanged is dropped and a changed one
    // is kept. A legacy style migrates to "My default" only when it differs from plain and from
    // every catalog style, and only when no readable list is stored. An empty stored list still
    // blocks migration, while unreadable text lets migration run and is reported as unreadable.
    const Row rows[] = {
        { "nothing", std::nullopt, std::nullopt, {}, Stored::none },
        { "unreadable_without_legacy", "not json", std::nullopt, {}, Stored::unreadable },
        { "wrong_shape_is_unreadable", R"({"presets":[{"name":"a"}]})", std::nullopt, {}, Stored::unreadable },
        { "catalog_copies_are_dropped", encodedList({ catalogPreset("Widescreen"), mine }), std::nullopt, { mine },
            Stored::library },
        { "changed_catalog_preset_stays", encodedList({ changedSquare }), std::nullopt, { changedSquare },
            Stored::library },
        { "plain_legacy_is_not_migrated", std::nullopt, RecordingStyle::plain(), {}, Stored::none },
        { "catalog_legacy_is_not_migrated", std::nullopt, catalogPreset("Calm demo").style, {}, Stored::none },
        { "own_legacy_becomes_my_default", std::nullopt, blurred, { myDefault }, Stored::none },
        { "stored_empty_list_blocks_migration", encodedList({}), blurred, {}, Stored::library },
        { "unreadable_data_still_migrates", "{\"presets\":", blurred, { myDefault }, Stored::unreadable },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Converts to a view of the row's own string, which outlives the call.
        const std::optional<std::string_view> data
            = row.data ? std::optional<std::string_view>(*row.data) : std::nullopt;
        const auto loaded = RecordingPresetLibrary::loadReporting(data, row.legacy);
        EXPECT_EQ(loaded.library.presets, row.expected);
        EXPECT_EQ(loaded.stored, row.stored);
        // load must return the same library that loadReporting does, without the stored status.
        EXPECT_EQ(RecordingPresetLibrary::load(data, row.legacy), loaded.library);
    }
}

TEST(RecordingPresetLibrary, Editing)
{
    RecordingStyle a = RecordingStyle::plain();
    a.motionBlur = 0.1;
    RecordingStyle b = RecordingStyle::plain();
    b.motionBlur = 0.2;
    RecordingPresetLibrary library;
    library.add({ "One", a });
    library.add({ "Two", b });
    library.add({ "Three", b });
    library.add({ "One", a }); // duplicates are allowed

    // index returns the first preset whose style matches, here "Two" at 1 rather than "Three" at
    // 2.
    EXPECT_EQ(library.index(b), 1);
    EXPECT_FALSE(library.index(RecordingStyle::plain()).has_value());

    // An empty name is ignored, but a lone space is accepted as a name.
    library.rename(0, "");
    EXPECT_EQ(library.presets[0].name, "One");
    library.rename(0, " ");
    EXPECT_EQ(library.presets[0].name, " ");
    // Out-of-range indices, negative ones included, are ignored without throwing by rename, update
    // and remove.
    library.rename(9, "x");
    library.rename(-1, "x");

    // update replaces the style and keeps the name.
    library.update(2, a);
    EXPECT_EQ(library.presets[2], (RecordingPreset { "Three", a }));
    library.update(4, b);
    library.update(-1, b);

    // The list is now [" ", Two, Three, One]. Removing index 1 drops "Two", and index 3 is then
    // past the end and ignored.
    library.remove(1);
    library.remove(3);
    library.remove(-1);
    ASSERT_EQ(library.presets.size(), 3u);
    EXPECT_EQ(library.presets[0].name, " ");
    EXPECT_EQ(library.presets[1].name, "Three");
    EXPECT_EQ(library.presets[2].name, "One");
}

TEST(RecordingPresetLibrary, EncodesAndDecodes)
{
    RecordingPresetLibrary library;
    library.add(catalogPreset("Ink reel"));
    library.add({ "Mine", RecordingStyle::plain() });
    const auto text = library.encoded();
    ASSERT_TRUE(text.has_value());
    // The 21 characters are the stored prefix up to the opening quote of the first name.
    EXPECT_EQ(text->substr(0, 21), R"({"presets":[{"name":")");
    const auto decoded = RecordingPresetLibrary::decode(*text);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error();
    EXPECT_EQ(*decoded, library);
    // decode reports failure for an object without "presets" and for a format raw value it does
    // not know, such as "16:9".
    EXPECT_FALSE(RecordingPresetLibrary::decode("{}").hasValue());
    EXPECT_FALSE(RecordingPresetLibrary::decode(R"({"presets":[{"name":"a","style":{"format":"16:9"}}]})").hasValue());

    RecordingPresetLibrary broken;
    broken.add({ "NaN", RecordingStyle::plain() });
    broken.presets[0].style.zoomDepth = std::nan("");
    // A NaN style value makes encoded() return an empty optional rather than text.
    EXPECT_FALSE(broken.encoded().has_value());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
