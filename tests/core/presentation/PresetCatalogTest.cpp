/*
 * Tests the preset catalog: 30 entries in six categories that appear in kAllPresetCategories
 * order, the first five being the built-in presets. Further tests check that named backdrops point
 * at the gradient or abstract table entry with the matching name, check details of individual
 * entries, and compare every entry against a full field-by-field table. The entry() helper reads
 * the catalog with at(), so a wrong index fails the test instead of reading past the list.
 */
#include "core/presentation/CatalogPreset.h"

#include "core/background/AbstractBackground.h"
#include "core/background/BuiltInGradients.h"

#include <gtest/gtest.h>

#include <map>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Backdrop = Presentation::Backdrop;

const CatalogPreset& entry(std::size_t index)
{
    return PresentationPreset::catalog().at(index);
}

TEST(PresetCatalog, ThirtyLooksInSixCategoriesInOrder)
{
    const auto& catalog = PresentationPreset::catalog();
    ASSERT_EQ(catalog.size(), 30u);
    // counts tallies entries per category. order records a category only when it differs from the
    // previous entry's, so a category split into two runs would appear twice and fail the order
    // comparison.
    std::map<PresetCategory, int> counts;
    std::vector<PresetCategory> order;
    for (const CatalogPreset& item : catalog) {
        ++counts[item.category];
        if (order.empty() || order.back() != item.category)
            order.push_back(item.category);
    }
    EXPECT_EQ(order, std::vector<PresetCategory>(std::begin(kAllPresetCategories), std::end(kAllPresetCategories)));
    // The counts add up to the 30 entries: 5 + 4 + 6 + 6 + 5 + 4.
    EXPECT_EQ(counts[PresetCategory::essentials], 5);
    EXPECT_EQ(counts[PresetCategory::minimal], 4);
    EXPECT_EQ(counts[PresetCategory::dark], 6);
    EXPECT_EQ(counts[PresetCategory::vivid], 6);
    EXPECT_EQ(counts[PresetCategory::soft], 5);
    EXPECT_EQ(counts[PresetCategory::editorial], 4);
    // The first five entries are the built-in presets, in the same order, each under essentials.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(catalog[i], (CatalogPreset { PresetCategory::essentials, PresentationPreset::builtIn()[i] }));
    for (const CatalogPreset& item : catalog)
        EXPECT_EQ(item.preset.presentation.urlText, "") << item.preset.name;
}

TEST(PresetCatalog, NamedBackdropsResolveToTheirIndexes)
{
    struct Row {
        std::size_t index;
        const char* name;
        Backdrop backdrop;
        const char* backdropName;
    };
    // Each index is the entry's catalog position. The preset name need not equal the backdrop's
    // name: "Northern lights" uses the gradient named "Northern".
    const Row rows[] = {
        { 6, "Fog", Backdrop::abstract(5), "Fog" },
        { 7, "Slate", Backdrop::gradient(22), "Slate" },
        { 9, "Spotlight", Backdrop::gradient(12), "Spotlight" },
        { 10, "Midnight", Backdrop::abstract(3), "Midnight" },
        { 11, "Northern lights", Backdrop::gradient(20), "Northern" },
        { 13, "Nebula", Backdrop::gradient(15), "Nebula" },
        { 15, "Iris", Backdrop::gradient(17), "Iris" },
        { 16, "Tropic", Backdrop::gradient(18), "Tropic" },
        { 18, "Citrine", Backdrop::gradient(21), "Citrine" },
        { 19, "Lagoon", Backdrop::abstract(1), "Lagoon" },
        { 20, "Ember", Backdrop::gradient(16), "Ember" },
        { 21, "Peach fuzz", Backdrop::gradient(19), "Peach fuzz" },
        { 22, "Haze", Backdrop::abstract(0), "Haze" },
        { 23, "Rose", Backdrop::abstract(6), "Rose" },
        { 24, "Dawn", Backdrop::abstract(2), "Dawn" },
        { 25, "Meadow", Backdrop::abstract(4), "Meadow" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CatalogPreset& item = entry(row.index);
        EXPECT_EQ(item.preset.name, row.name);
        EXPECT_EQ(item.preset.presentation.backdrop, row.backdrop);
        // Each row's backdrop is either a gradient or an abstract, so exactly one of these two
        // checks runs for it.
        if (const auto* gradient = std::get_if<Backdrop::Gradient>(&row.backdrop.value)) {
            EXPECT_EQ(BuiltInGradients::at(gradient->index).name, row.backdropName);
        }
        if (const auto* abstract = std::get_if<Backdrop::Abstract>(&row.backdrop.value)) {
            EXPECT_EQ(AbstractBackground::at(abstract->index).name, row.backdropName);
        }
    }
}

TEST(PresetCatalog, Details)
{
    // Only "Haze" outside the essentials uses the fixed-size shape.
    for (std::size_t i = 5; i < 30; ++i) {
        const auto& aspect = entry(i).preset.presentation.aspect;
        EXPECT_EQ(aspect && aspect->exactWidth, i == 22) << entry(i).preset.name;
    }
    // Only "Your desktop" blurs its image.
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(entry(i).preset.presentation.imageOptions == BackgroundImageOptions::defaultValue(), i != 8)
            << entry(i).preset.name;
    EXPECT_EQ(entry(8).preset.presentation.imageOptions, (BackgroundImageOptions { { 0.5, 0.5 }, 0.7 }));
    EXPECT_EQ(entry(8).preset.presentation.backdrop, Backdrop::wallpaper());

    EXPECT_EQ(
        entry(5).preset.presentation.backdrop, Backdrop::solid(RGBA { 250 / 255.0, 250 / 255.0, 247 / 255.0, 1 }));
    EXPECT_EQ(entry(5).preset.presentation.texture, (BackgroundTexture { BackgroundTexture::Kind::grain, 0.2 }));
    EXPECT_EQ(entry(28).preset.presentation.backdrop, Backdrop::solid(RGBA::fromHex(0x1D3B8B)));
    EXPECT_EQ(entry(28).preset.presentation.frame, Presentation::Frame::window);
    EXPECT_EQ(entry(29).preset.presentation.texture, (BackgroundTexture { BackgroundTexture::Kind::lines, 0.25 }));
    EXPECT_EQ(entry(29).preset.presentation.aspect, std::nullopt);

    using Kind = ShaderBackground::Kind;
    const auto shader = [](std::size_t i) {
        // std::get throws if the entry's backdrop is not a shader, which fails the test; entries
        // 12, 14, 17, 26 and 27 hold shaders.
        return std::get<Backdrop::Shader>(entry(i).preset.presentation.backdrop.value).background;
    };
    // Both this check and the full table below can pass only if Aurora night's three colours equal
    // defaultColors for aurora.
    EXPECT_EQ(shader(12), ShaderBackground(Kind::aurora, defaultColors(Kind::aurora), 0.3, 0.35, 0.3, 0.3));
    EXPECT_EQ(shader(14).colors,
        (std::vector<RGBA> { RGBA::fromHex(0x1A1F2B), RGBA::fromHex(0xAEB6C4), RGBA::fromHex(0x8EC5FC) }));
    EXPECT_EQ(shader(17).kind, Kind::flow);
    EXPECT_EQ(shader(17).variation, 0.4);
    EXPECT_EQ(shader(26).scale, 0.35);
    EXPECT_EQ(shader(27),
        ShaderBackground(Kind::halftone,
            std::vector<RGBA> { RGBA::fromHex(0xF4EFE6), RGBA::fromHex(0x2B59C3), RGBA::fromHex(0xE4572E) }, 0.85, 0.6,
            0.5, 0.3));
    EXPECT_EQ(entry(27).preset.presentation.cornerRadius, 6);
}

// Stored presets equal to a catalog look are dropped on loading, so every number of every look
// matters: the table below is the whole catalog, field by field.
TEST(PresetCatalog, EveryEntryHoldsItsWholeLook)
{
    using Frame = Presentation::Frame;
    using Texture = BackgroundTexture::Kind;
    using Shader = ShaderBackground::Kind;
    // The aspect values written out in full, matching the entries of aspects().
    const Presentation::Aspect wide { "16:9", 16, 9, std::nullopt, std::nullopt };
    const Presentation::Aspect classic { "4:3", 4, 3, std::nullopt, std::nullopt };
    const Presentation::Aspect square { "1:1", 1, 1, std::nullopt, std::nullopt };
    const Presentation::Aspect dribbble { "Dribbble 1600×1200", 4, 3, 1600, 1200 };
    // An empty optional, the "Fit to image" case with no aspect.
    const std::optional<Presentation::Aspect> fit;
    // Turns 0–255 components into fractions with alpha 1, the form the catalog's solid colours and
    // shader colours are compared in.
    const auto rgb = [](int r, int g, int b) { return RGBA { r / 255.0, g / 255.0, b / 255.0, 1 }; };
    const auto shader
        = [&](Shader kind, std::vector<RGBA> colors, double scale, double detail, double variation, double motion) {
              return Backdrop::shader(ShaderBackground(kind, std::move(colors), scale, detail, variation, motion));
          };
    // Equal to BackgroundImageOptions::defaultValue(): centred focus and no blur.
    const BackgroundImageOptions plain { { 0.5, 0.5 }, 0 };
    using Cat = PresetCategory;

    struct Row {
        PresetCategory category;
        const char* name;
        Backdrop backdrop;
        double padding, cornerRadius, shadow;
        std::optional<Presentation::Aspect> aspect;
        Frame frame;
        BackgroundTexture texture;
        BackgroundImageOptions imageOptions;
    };
    // A texture of { Texture::none, 0.4 } is the default texture, as in the default look's JSON,
    // so only rows with another texture set one.
    const Row rows[] = {
        { Cat::essentials, "Portfolio", Backdrop::gradient(0), 80, 12, 0.5, dribbble, Frame::none,
            { Texture::none, 0.4 }, plain },
        { Cat::essentials, "Case study", Backdrop::gradient(6), 64, 10, 0.35, wide, Frame::browserLight,
            { Texture::none, 0.4 }, plain },
        { Cat::essentials, "Slides", Backdrop::gradient(5), 96, 12, 0.5, wide, Frame::browserDark,
            { Texture::none, 0.4 }, plain },
        { Cat::essentials, "Chat", Backdrop::gradient(6), 24, 8, 0.25, fit, Frame::none, { Texture::none, 0.4 },
            plain },
        { Cat::essentials, "Cutout", Backdrop::transparent(), 40, 10, 0.7, fit, Frame::none, { Texture::none, 0.4 },
            plain },
        { Cat::minimal, "Gallery wall", Backdrop::solid(rgb(0xFA, 0xFA, 0xF7)), 120, 10, 0.65, wide, Frame::none,
            { Texture::grain, 0.2 }, plain },
        { Cat::minimal, "Fog", Backdrop::abstract(5), 88, 14, 0.45, classic, Frame::none, { Texture::none, 0.4 },
            plain },
        { Cat::minimal, "Slate", Backdrop::gradient(22), 72, 12, 0.4, wide, Frame::window, { Texture::none, 0.4 },
            plain },
        { Cat::minimal, "Your desktop", Backdrop::wallpaper(), 96, 14, 0.6, wide, Frame::none, { Texture::none, 0.4 },
            { { 0.5, 0.5 }, 0.7 } },
        { Cat::dark, "Spotlight", Backdrop::gradient(12), 104, 12, 0.9, wide, Frame::none, { Texture::none, 0.4 },
            plain },
        { Cat::dark, "Midnight", Backdrop::abstract(3), 80, 12, 0.8, wide, Frame::browserDark, { Texture::none, 0.4 },
            plain },
        { Cat::dark, "Northern lights", Backdrop::gradient(20), 80, 14, 0.7, classic, Frame::none,
            { Texture::grain, 0.35 }, plain },
        { Cat::dark, "Aurora night",
            shader(Shader::aurora, { rgb(0x03, 0x07, 0x12), rgb(0x10, 0xB9, 0x81), rgb(0x8B, 0x5C, 0xF6) }, 0.3, 0.35,
                0.3, 0.3),
            96, 12, 0.7, wide, Frame::browserDark, { Texture::none, 0.4 }, plain },
        { Cat::dark, "Nebula", Backdrop::gradient(15), 88, 14, 0.75, classic, Frame::none, { Texture::grain, 0.3 },
            plain },
        { Cat::dark, "Liquid metal",
            shader(Shader::chrome, { rgb(0x1A, 0x1F, 0x2B), rgb(0xAE, 0xB6, 0xC4), rgb(0x8E, 0xC5, 0xFC) }, 0.2, 0.25,
                0, 0.3),
            88, 16, 0.8, square, Frame::window, { Texture::none, 0.4 }, plain },
        { Cat::vivid, "Iris", Backdrop::gradient(17), 80, 14, 0.55, wide, Frame::browserLight, { Texture::grain, 0.3 },
            plain },
        { Cat::vivid, "Tropic", Backdrop::gradient(18), 72, 18, 0.5, square, Frame::none, { Texture::none, 0.4 },
            plain },
        { Cat::vivid, "Ink flow",
            shader(Shader::flow, { rgb(0x1E, 0x1B, 0x4B), rgb(0x7C, 0x3A, 0xED), rgb(0x38, 0xBD, 0xF8) }, 0.2, 0.3, 0.4,
                0.3),
            96, 14, 0.7, wide, Frame::none, { Texture::none, 0.4 }, plain },
        { Cat::vivid, "Citrine", Backdrop::gradient(21), 72, 14, 0.5, classic, Frame::none, { Texture::dots, 0.35 },
            plain },
        { Cat::vivid, "Lagoon", Backdrop::abstract(1), 80, 14, 0.6, wide, Frame::browserDark, { Texture::none, 0.4 },
            plain },
        { Cat::vivid, "Ember", Backdrop::gradient(16), 88, 12, 0.7, wide, Frame::none, { Texture::grain, 0.4 }, plain },
        { Cat::soft, "Peach fuzz", Backdrop::gradient(19), 64, 16, 0.35, fit, Frame::none, { Texture::grain, 0.2 },
            plain },
        { Cat::soft, "Haze", Backdrop::abstract(0), 80, 14, 0.4, dribbble, Frame::browserLight, { Texture::none, 0.4 },
            plain },
        { Cat::soft, "Rose", Backdrop::abstract(6), 72, 18, 0.35, square, Frame::none, { Texture::none, 0.4 }, plain },
        { Cat::soft, "Dawn", Backdrop::abstract(2), 72, 16, 0.35, classic, Frame::none, { Texture::none, 0.4 }, plain },
        { Cat::soft, "Meadow", Backdrop::abstract(4), 80, 14, 0.4, wide, Frame::browserLight, { Texture::none, 0.4 },
            plain },
        { Cat::editorial, "Halftone pop",
            shader(Shader::halftone, { rgb(0xFF, 0xF7, 0xED), rgb(0xF9, 0x73, 0x16), rgb(0xDB, 0x27, 0x77) }, 0.35, 0.4,
                0, 0.3),
            104, 10, 0.55, square, Frame::none, { Texture::none, 0.4 }, plain },
        { Cat::editorial, "Risograph",
            shader(Shader::halftone, { rgb(0xF4, 0xEF, 0xE6), rgb(0x2B, 0x59, 0xC3), rgb(0xE4, 0x57, 0x2E) }, 0.85, 0.6,
                0.5, 0.3),
            88, 6, 0.3, classic, Frame::none, { Texture::grain, 0.45 }, plain },
        { Cat::editorial, "Blueprint", Backdrop::solid(rgb(0x1D, 0x3B, 0x8B)), 80, 8, 0.6, wide, Frame::window,
            { Texture::grid, 0.55 }, plain },
        { Cat::editorial, "Newsprint", Backdrop::solid(rgb(0xF3, 0xEE, 0xE3)), 64, 4, 0.2, fit, Frame::none,
            { Texture::lines, 0.25 }, plain },
    };
    const auto& catalog = PresentationPreset::catalog();
    ASSERT_EQ(catalog.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // The trace shows both the index and the name, so a failure points at the row even if
        // names get out of step.
        SCOPED_TRACE(testing::Message() << i << " " << row.name);
        const CatalogPreset& item = catalog[i];
        const Presentation& look = item.preset.presentation;
        EXPECT_EQ(item.category, row.category);
        EXPECT_EQ(item.preset.name, row.name);
        EXPECT_EQ(look.backdrop, row.backdrop);
        EXPECT_EQ(look.padding, row.padding);
        EXPECT_EQ(look.cornerRadius, row.cornerRadius);
        EXPECT_EQ(look.shadow, row.shadow);
        EXPECT_EQ(look.aspect, row.aspect);
        EXPECT_EQ(look.frame, row.frame);
        EXPECT_EQ(look.urlText, "");
        EXPECT_EQ(look.imageOptions, row.imageOptions);
        EXPECT_EQ(look.texture, row.texture);
        // Nothing outside the fields above: the whole entry equals the row.
        Presentation expected;
        expected.backdrop = row.backdrop;
        expected.padding = row.padding;
        expected.cornerRadius = row.cornerRadius;
        expected.shadow = row.shadow;
        expected.aspect = row.aspect;
        expected.frame = row.frame;
        expected.imageOptions = row.imageOptions;
        expected.texture = row.texture;
        EXPECT_EQ(item, (CatalogPreset { row.category, { row.name, expected } }));
        // The first five rows must also equal the built-in list entry by entry.
        if (i < 5) {
            EXPECT_EQ(PresentationPreset::builtIn().at(i), item.preset);
        }
    }
    // The built-in list stays at five even though the catalog has 30.
    EXPECT_EQ(PresentationPreset::builtIn().size(), 5u);
}

TEST(PresetCatalog, EntriesDifferByCategory)
{
    // Same preset under two categories: catalog entry equality includes the category, not just the
    // preset.
    const CatalogPreset a { PresetCategory::dark, entry(0).preset };
    const CatalogPreset b { PresetCategory::soft, entry(0).preset };
    EXPECT_NE(a, b);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
