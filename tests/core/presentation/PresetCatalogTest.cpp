#include "core/presentation/CatalogPreset.h"

#include "core/background/AbstractBackground.h"
#include "core/background/BuiltInGradients.h"

#include <gtest/gtest.h>

#include <map>

namespace zorv {
namespace {

using Backdrop = Presentation::Backdrop;

const CatalogPreset& entry(std::size_t index) { return PresentationPreset::catalog().at(index); }

TEST(PresetCatalog, ThirtyLooksInSixCategoriesInOrder)
{
    const auto& catalog = PresentationPreset::catalog();
    ASSERT_EQ(catalog.size(), 30u);
    std::map<PresetCategory, int> counts;
    std::vector<PresetCategory> order;
    for (const CatalogPreset& item : catalog) {
        ++counts[item.category];
        if (order.empty() || order.back() != item.category)
            order.push_back(item.category);
    }
    EXPECT_EQ(order, std::vector<PresetCategory>(std::begin(kAllPresetCategories), std::end(kAllPresetCategories)));
    EXPECT_EQ(counts[PresetCategory::essentials], 5);
    EXPECT_EQ(counts[PresetCategory::minimal], 4);
    EXPECT_EQ(counts[PresetCategory::dark], 6);
    EXPECT_EQ(counts[PresetCategory::vivid], 6);
    EXPECT_EQ(counts[PresetCategory::soft], 5);
    EXPECT_EQ(counts[PresetCategory::editorial], 4);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(catalog[i], (CatalogPreset{PresetCategory::essentials, PresentationPreset::builtIn()[i]}));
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
    const Row rows[] = {
        {6, "Fog", Backdrop::abstract(5), "Fog"},
        {7, "Slate", Backdrop::gradient(22), "Slate"},
        {9, "Spotlight", Backdrop::gradient(12), "Spotlight"},
        {10, "Midnight", Backdrop::abstract(3), "Midnight"},
        {11, "Northern lights", Backdrop::gradient(20), "Northern"},
        {13, "Nebula", Backdrop::gradient(15), "Nebula"},
        {15, "Iris", Backdrop::gradient(17), "Iris"},
        {16, "Tropic", Backdrop::gradient(18), "Tropic"},
        {18, "Citrine", Backdrop::gradient(21), "Citrine"},
        {19, "Lagoon", Backdrop::abstract(1), "Lagoon"},
        {20, "Ember", Backdrop::gradient(16), "Ember"},
        {21, "Peach fuzz", Backdrop::gradient(19), "Peach fuzz"},
        {22, "Haze", Backdrop::abstract(0), "Haze"},
        {23, "Rose", Backdrop::abstract(6), "Rose"},
        {24, "Dawn", Backdrop::abstract(2), "Dawn"},
        {25, "Meadow", Backdrop::abstract(4), "Meadow"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CatalogPreset& item = entry(row.index);
        EXPECT_EQ(item.preset.name, row.name);
        EXPECT_EQ(item.preset.presentation.backdrop, row.backdrop);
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
    EXPECT_EQ(entry(8).preset.presentation.imageOptions, (BackgroundImageOptions{{0.5, 0.5}, 0.7}));
    EXPECT_EQ(entry(8).preset.presentation.backdrop, Backdrop::wallpaper());

    EXPECT_EQ(entry(5).preset.presentation.backdrop, Backdrop::solid(RGBA{250 / 255.0, 250 / 255.0, 247 / 255.0, 1}));
    EXPECT_EQ(entry(5).preset.presentation.texture, (BackgroundTexture{BackgroundTexture::Kind::grain, 0.2}));
    EXPECT_EQ(entry(28).preset.presentation.backdrop, Backdrop::solid(RGBA::fromHex(0x1D3B8B)));
    EXPECT_EQ(entry(28).preset.presentation.frame, Presentation::Frame::window);
    EXPECT_EQ(entry(29).preset.presentation.texture, (BackgroundTexture{BackgroundTexture::Kind::lines, 0.25}));
    EXPECT_EQ(entry(29).preset.presentation.aspect, std::nullopt);

    using Kind = ShaderBackground::Kind;
    const auto shader = [](std::size_t i) {
        return std::get<Backdrop::Shader>(entry(i).preset.presentation.backdrop.value).background;
    };
    EXPECT_EQ(shader(12), ShaderBackground(Kind::aurora, defaultColors(Kind::aurora), 0.3, 0.35, 0.3, 0.3));
    EXPECT_EQ(shader(14).colors, (std::vector<RGBA>{RGBA::fromHex(0x1A1F2B), RGBA::fromHex(0xAEB6C4),
                                                    RGBA::fromHex(0x8EC5FC)}));
    EXPECT_EQ(shader(17).kind, Kind::flow);
    EXPECT_EQ(shader(17).variation, 0.4);
    EXPECT_EQ(shader(26).scale, 0.35);
    EXPECT_EQ(shader(27), ShaderBackground(Kind::halftone,
                                           std::vector<RGBA>{RGBA::fromHex(0xF4EFE6), RGBA::fromHex(0x2B59C3),
                                                             RGBA::fromHex(0xE4572E)},
                                           0.85, 0.6, 0.5, 0.3));
    EXPECT_EQ(entry(27).preset.presentation.cornerRadius, 6);
}

TEST(PresetCatalog, EntriesDifferByCategory)
{
    const CatalogPreset a{PresetCategory::dark, entry(0).preset};
    const CatalogPreset b{PresetCategory::soft, entry(0).preset};
    EXPECT_NE(a, b);
}

} // namespace
} // namespace zorv
