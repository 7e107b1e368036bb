/*
 * Checks how a Presentation::Backdrop is resolved against a BackgroundLibrary into a
 * BackgroundFill, a display name and an image flag. Out-of-range indices clamp to the ends of the
 * built-in gradient and abstract tables, and unknown custom ids fall back to the first built-in
 * gradient. A custom entry whose file name leaves the folder resolves to no path. Shader backdrops
 * are clamped only in the fill they produce. Each row checks fill, name and image flag together,
 * and also that the fill's own isImage agrees with the backdrop's.
 */
#include "core/background/AbstractBackground.h"
#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/BuiltInGradients.h"
#include "core/json/JsonWriter.h"
#include "core/presentation/Presentation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Backdrop = Presentation::Backdrop;

// Returns the fill at a table position; the callers here pass only positions 0 through 22.
const GradientFill& builtIn(int index)
{
    return BuiltInGradients::all()[static_cast<std::size_t>(index)].fill;
}

const GradientFill kCustomGradient = GradientFill::radial({ RGBA { 1, 0, 0, 1 }, RGBA { 0, 0, 1, 1 } }, { 0.2, 0.8 });

// Five entries: one image, one gradient, two that share the id DUP with different content, and one
// whose file name climbs out of the backgrounds folder.
BackgroundLibrary library()
{
    return BackgroundLibrary { {
        { "IMG", "Holiday photo", CustomBackground::Content::image("IMG.jpeg") },
        { "GRAD", "My gradient", CustomBackground::Content::gradient(kCustomGradient) },
        { "DUP", "First with id", CustomBackground::Content::image("DUP.png") },
        { "DUP", "Second with id", CustomBackground::Content::gradient(kCustomGradient) },
        { "EVIL", "Escaping", CustomBackground::Content::image("../../library.json") },
    } };
}

TEST(BackdropResolution, EveryBackdropResolvesAndIsNamed)
{
    const RGBA teal { 0, 0.5, 0.5, 0.8 };
    struct Row {
        const char* name;
        Backdrop backdrop;
        BackgroundFill fill;
        std::string label;
        bool isImage;
    };
    // The gradient table has 23 entries, so index 23 or anything larger resolves to entry 22 and
    // any negative index to entry 0; abstract indices clamp the same way to 0 through 6. Indices
    // beyond 32 bits clamp in the same way rather than wrapping to a small number. Custom ids
    // match case-sensitively, and the first entry with a duplicate id wins.
    const Row rows[] = {
        { "gradient", Backdrop::gradient(7), BackgroundFill::gradient(builtIn(7)), "Sunset", false },
        { "gradient_below_the_table", Backdrop::gradient(-3), BackgroundFill::gradient(builtIn(0)), "Dusk", false },
        { "gradient_past_the_table", Backdrop::gradient(1000), BackgroundFill::gradient(builtIn(22)), "Slate", false },
        { "gradient_one_past_the_end", Backdrop::gradient(23), BackgroundFill::gradient(builtIn(22)), "Slate", false },
        { "solid", Backdrop::solid(teal), BackgroundFill::solid(teal), "Solid", false },
        { "custom_image", Backdrop::custom("IMG"), BackgroundFill::image(BackgroundImage::file("IMG.jpeg")),
            "Holiday photo", true },
        { "custom_gradient", Backdrop::custom("GRAD"), BackgroundFill::gradient(kCustomGradient), "My gradient",
            false },
        { "custom_duplicate_id_first_decides", Backdrop::custom("DUP"),
            BackgroundFill::image(BackgroundImage::file("DUP.png")), "First with id", true },
        { "custom_missing_id", Backdrop::custom("GONE"), BackgroundFill::gradient(builtIn(0)), "Dusk", false },
        { "custom_id_is_case_sensitive", Backdrop::custom("img"), BackgroundFill::gradient(builtIn(0)), "Dusk", false },
        { "abstract", Backdrop::abstract(3), BackgroundFill::image(BackgroundImage::abstract(3)), "Midnight", true },
        { "abstract_past_the_table", Backdrop::abstract(99), BackgroundFill::image(BackgroundImage::abstract(6)),
            "Rose", true },
        { "abstract_below_the_table", Backdrop::abstract(-1), BackgroundFill::image(BackgroundImage::abstract(0)),
            "Haze", true },
        { "gradient_index_beyond_32_bits", Backdrop::gradient(std::int64_t { 1 } << 32),
            BackgroundFill::gradient(builtIn(22)), "Slate", false },
        { "gradient_index_most_negative", Backdrop::gradient(std::numeric_limits<std::int64_t>::min()),
            BackgroundFill::gradient(builtIn(0)), "Dusk", false },
        { "abstract_index_beyond_32_bits", Backdrop::abstract(std::numeric_limits<std::int64_t>::max()),
            BackgroundFill::image(BackgroundImage::abstract(6)), "Rose", true },
        { "abstract_index_below_32_bits", Backdrop::abstract(-(std::int64_t { 1 } << 40)),
            BackgroundFill::image(BackgroundImage::abstract(0)), "Haze", true },
        { "transparent", Backdrop::transparent(), BackgroundFill::clear(), "Transparent", false },
        { "wallpaper", Backdrop::wallpaper(), BackgroundFill::image(BackgroundImage::wallpaper()), "Desktop wallpaper",
            true },
    };
    const BackgroundLibrary lib = library();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // fill, name and isImage each resolve the backdrop on their own, so all three must take
        // the same path, including the fallback for missing ids.
        const BackgroundFill fill = row.backdrop.fill(lib);
        EXPECT_EQ(fill, row.fill);
        EXPECT_EQ(row.backdrop.name(lib), row.label);
        EXPECT_EQ(row.backdrop.isImage(lib), row.isImage);
        EXPECT_EQ(fill.isImage(), row.isImage);
    }
}

TEST(BackdropResolution, AnEmptyLibraryFallsBackToTheFirstBuiltInGradient)
{
    const Backdrop backdrop = Backdrop::custom("IMG");
    // With no entries at all, every custom id takes the missing-id path.
    EXPECT_EQ(backdrop.fill(BackgroundLibrary::empty()), BackgroundFill::gradient(builtIn(0)));
    EXPECT_EQ(backdrop.name(BackgroundLibrary::empty()), "Dusk");
    EXPECT_FALSE(backdrop.isImage(BackgroundLibrary::empty()));
    // The reference itself is kept for when the entry comes back.
    EXPECT_EQ(backdrop, Backdrop::custom("IMG"));
}

TEST(BackdropResolution, AnEntryWithAnEscapingFileNameIsAMissingImage)
{
    const BackgroundFill fill = Backdrop::custom("EVIL").fill(library());
    ASSERT_TRUE(fill.isImage());
    const auto& image = std::get<BackgroundImage>(fill.value);
    // The entry still resolves as an image fill; only the path lookup refuses it and returns no
    // path instead of one outside the folder.
    EXPECT_EQ(image.filePath("/data/Zorv/Backgrounds"), std::nullopt);
    // A sound entry resolves to a file inside the folder.
    const BackgroundFill soundFill = Backdrop::custom("IMG").fill(library());
    const auto& sound = std::get<BackgroundImage>(soundFill.value);
    // The folder and the file name are joined with a single slash.
    EXPECT_EQ(sound.filePath("/data/Zorv/Backgrounds"), "/data/Zorv/Backgrounds/IMG.jpeg");
}

TEST(BackdropResolution, ShaderIsMadeSafeForDrawingWithoutChangingTheStoredBackdrop)
{
    const RGBA stored { 0.9, 0.1, 0.1, 1 };
    // Scale 5, variation 1.5 and motion -1 lie outside what drawing accepts, while detail 0.2 lies
    // within it.
    const ShaderBackground raw = ShaderBackground::fromJson(
        json::Json::parse(R"({"kind":"halftone","colors":[{"r":0.9,"g":0.1,"b":0.1,"a":1}],"scale":5,"detail":0.2,)"
                          R"("variation":1.5,"motion":-1})"));
    const Backdrop backdrop = Backdrop::shader(raw);
    const BackgroundFill fill = backdrop.fill(BackgroundLibrary::empty());

    ASSERT_TRUE(std::holds_alternative<ShaderBackground>(fill.value));
    const auto& drawn = std::get<ShaderBackground>(fill.value);
    // The drawn shader equals raw.clamped(): scale drops to 1, variation to 1 and motion to 0, and
    // the single stored color is padded to three with the stored color first.
    EXPECT_EQ(drawn, raw.clamped());
    ASSERT_EQ(drawn.colors.size(), 3u);
    EXPECT_EQ(drawn.colors[0], stored);
    EXPECT_EQ(drawn.scale, 1);
    EXPECT_EQ(drawn.detail, 0.2);
    EXPECT_EQ(drawn.variation, 1);
    EXPECT_EQ(drawn.motion, 0);
    EXPECT_EQ(backdrop.name(BackgroundLibrary::empty()), "Halftone");
    EXPECT_FALSE(backdrop.isImage(BackgroundLibrary::empty()));
    EXPECT_EQ(backdrop, Backdrop::shader(raw));
    // The backdrop still holds the one color it was built with, so clamping happened only in the
    // fill.
    EXPECT_EQ(std::get<Backdrop::Shader>(backdrop.value).background.colors.size(), 1u);
}

TEST(BackdropResolution, ShaderKindsAreNamedByTheirLabels)
{
    const std::pair<const char*, const char*> kinds[]
        = { { "flow", "Flow" }, { "aurora", "Aurora" }, { "chrome", "Chrome" }, { "halftone", "Halftone" } };
    for (const auto& [raw, expected] : kinds) {
        SCOPED_TRACE(raw);
        // Only the kind is given, so the name comes from the kind alone.
        const auto shader = ShaderBackground::fromJson(json::Json { { "kind", raw } });
        EXPECT_EQ(Backdrop::shader(shader).name(BackgroundLibrary::empty()), expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
