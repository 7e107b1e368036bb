/*
 * Tests the five built-in presentation presets: their names and look values, the one-line summary
 * built against a background library, the matches comparison, and reading and writing them as
 * JSON. Each table-driven test passes a row name to SCOPED_TRACE, so a failed expectation reports
 * which row produced it. The helper reads the shared list with at(), so an index past its end
 * throws and fails the test instead of reading past the list.
 */
#include "core/presentation/PresentationPreset.h"

#include "core/background/BackgroundLibrary.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Frame = Presentation::Frame;
using Backdrop = Presentation::Backdrop;

const PresentationPreset& builtIn(std::size_t index)
{
    return PresentationPreset::builtIn().at(index);
}

TEST(PresentationPreset, BuiltInLooks)
{
    const auto& list = PresentationPreset::builtIn();
    std::vector<std::string> names;
    for (const PresentationPreset& preset : list)
        names.push_back(preset.name);
    // The order matters: later checks refer to presets by index, with 0 Portfolio, 1 Case study, 2
    // Slides, 3 Chat and 4 Cutout.
    EXPECT_EQ(names, (std::vector<std::string> { "Portfolio", "Case study", "Slides", "Chat", "Cutout" }));

    const Presentation& portfolio = builtIn(0).presentation;
    EXPECT_EQ(portfolio.backdrop, Backdrop::gradient(0));
    EXPECT_EQ(portfolio.padding, 80);
    EXPECT_EQ(portfolio.cornerRadius, 12);
    EXPECT_EQ(portfolio.shadow, 0.5);
    ASSERT_TRUE(portfolio.aspect);
    EXPECT_EQ(*portfolio.aspect, (Presentation::Aspect { "Dribbble 1600×1200", 4, 3, 1600, 1200 }));
    EXPECT_EQ(portfolio.frame, Frame::none);

    // Case study and Chat share the same backdrop, gradient index 6.
    EXPECT_EQ(builtIn(1).presentation.backdrop, builtIn(3).presentation.backdrop);
    EXPECT_EQ(builtIn(1).presentation.backdrop, Backdrop::gradient(6));
    EXPECT_EQ(builtIn(2).presentation.frame, Frame::browserDark);
    EXPECT_EQ(builtIn(3).presentation.aspect, std::nullopt);
    EXPECT_EQ(builtIn(4).presentation.backdrop, Backdrop::transparent());
    EXPECT_EQ(builtIn(4).presentation.shadow, 0.7);
    // No built-in preset sets an address, a texture or image options, so these three fields hold
    // their defaults in every one of them.
    for (const PresentationPreset& preset : list) {
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(preset.presentation.urlText, "");
        EXPECT_EQ(preset.presentation.texture, BackgroundTexture::none);
        EXPECT_EQ(preset.presentation.imageOptions, BackgroundImageOptions::defaultValue());
    }
    // Built once and shared.
    EXPECT_EQ(&PresentationPreset::builtIn(), &list);
}

TEST(PresentationPreset, Summary)
{
    BackgroundLibrary library;
    // The library holds one custom background with id "9A1B", so only the row whose backdrop is
    // custom("9A1B") can resolve to the name "Brand blue".
    library.add({ "9A1B", "Brand blue", CustomBackground::Content::image("brand.png") });

    // A default look has no frame and no aspect, so after changing only the backdrop its summary
    // has just two parts.
    Presentation bare;
    bare.backdrop = Backdrop::solid(RGBA::red);
    Presentation custom = builtIn(0).presentation;
    custom.backdrop = Backdrop::custom("9A1B");
    // This id is not in the library; the expected text shows it is summarised with the same
    // backdrop name, "Dusk", as the unchanged Portfolio row.
    Presentation missing = builtIn(0).presentation;
    missing.backdrop = Backdrop::custom("gone");
    Presentation windowed = builtIn(4).presentation;
    windowed.frame = Frame::window;

    struct Row {
        const char* name;
        PresentationPreset preset;
        const char* expected;
    };
    // Parts are joined with " · ": the backdrop name, then the frame text (left out for
    // Frame::none), then the aspect name, or "Fit to image" when no aspect is set. The frame texts
    // here ("Light browser") differ from the frame labels ("Browser (light)").
    const Row rows[] = {
        { "portfolio", builtIn(0), "Dusk · Dribbble 1600×1200" },
        { "case_study", builtIn(1), "Paper · Light browser · 16:9" },
        { "slides", builtIn(2), "Graphite · Dark browser · 16:9" },
        { "chat", builtIn(3), "Paper · Fit to image" },
        { "cutout", builtIn(4), "Transparent · Fit to image" },
        { "solid_without_frame_or_aspect", { "x", bare }, "Solid · Fit to image" },
        { "window_frame", { "x", windowed }, "Transparent · Window · Fit to image" },
        { "custom_in_library", { "x", custom }, "Brand blue · Dribbble 1600×1200" },
        { "custom_not_in_library_like_portfolio", { "x", missing }, "Dusk · Dribbble 1600×1200" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.preset.summary(library), row.expected);
    }
}

TEST(PresentationPreset, MatchesIgnoresOnlyTheAddress)
{
    const PresentationPreset portfolio = builtIn(0);
    // Copies Portfolio's look and applies one change, so each row differs from the preset in a
    // single field.
    const auto with = [&](auto change) {
        Presentation look = portfolio.presentation;
        change(look);
        return look;
    };
    PresentationPreset addressed = portfolio;
    addressed.presentation.urlText = "example.org";

    struct Row {
        const char* name;
        PresentationPreset preset;
        Presentation look;
        bool expected;
    };
    // The address is ignored on both sides: a different address, or an address held by only one
    // side, still matches. Every other field is compared exactly, with no tolerance: padding
    // 80.0001 against 80 fails. A backdrop with the same index but a different case, gradient(0)
    // against abstract(0), also fails.
    const Row rows[] = {
        { "own_look", portfolio, portfolio.presentation, true },
        { "own_look_with_address", addressed, addressed.presentation, true },
        { "address_differs", portfolio, with([](Presentation& p) { p.urlText = "zorvik.example"; }), true },
        { "preset_address_look_empty", addressed, portfolio.presentation, true },
        { "smallest_padding_step", portfolio, with([](Presentation& p) { p.padding = 80.0001; }), false },
        { "frame", portfolio, with([](Presentation& p) { p.frame = Frame::window; }), false },
        { "aspect_exact_size", portfolio, with([](Presentation& p) { p.aspect->exactHeight = 1201; }), false },
        { "aspect_absent", portfolio, with([](Presentation& p) { p.aspect.reset(); }), false },
        { "texture_amount", portfolio, with([](Presentation& p) { p.texture.amount = 0.41; }), false },
        { "image_blur", portfolio, with([](Presentation& p) { p.imageOptions.blur = 0.1; }), false },
        { "backdrop_payload", portfolio, with([](Presentation& p) { p.backdrop = Backdrop::gradient(1); }), false },
        { "backdrop_case", portfolio, with([](Presentation& p) { p.backdrop = Backdrop::abstract(0); }), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.preset.matches(row.look), row.expected);
    }
}

TEST(PresentationPreset, Json)
{
    struct Row {
        const char* name;
        const char* json;
        std::optional<PresentationPreset> expected;
    };
    // The expected look for "tolerant_look": "frame":null keeps the default frame and the unknown
    // top-level "extra" key is ignored.
    Presentation padded;
    padded.padding = 20;
    // Reading needs both keys: "name" as text and "presentation" as an object. A look that fails
    // to read makes the whole preset fail with json::DecodeError.
    const Row rows[] = {
        { "name_and_empty_look", R"({"name":"Mine","presentation":{}})",
            PresentationPreset { "Mine", Presentation {} } },
        { "tolerant_look", R"({"name":"Mine","presentation":{"padding":20,"frame":null},"extra":1})",
            PresentationPreset { "Mine", padded } },
        { "only_name", R"({"name":"Mine"})", std::nullopt },
        { "only_presentation", R"({"presentation":{}})", std::nullopt },
        { "presentation_null", R"({"name":"Mine","presentation":null})", std::nullopt },
        { "name_not_text", R"({"name":3,"presentation":{}})", std::nullopt },
        { "look_with_bad_value", R"({"name":"Mine","presentation":{"padding":"20"}})", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json::Json value = json::Json::parse(row.json);
        if (row.expected)
            EXPECT_EQ(PresentationPreset::fromJson(value), *row.expected);
        else
            EXPECT_THROW(PresentationPreset::fromJson(value), json::DecodeError);
    }

    // Each built-in must read back equal after writing. rfind(..., 0) == 0 checks that the text
    // begins with the name key, so the name is written before the look.
    for (const PresentationPreset& preset : PresentationPreset::builtIn()) {
        SCOPED_TRACE(preset.name);
        const std::string text = json::write(preset.toJson());
        EXPECT_EQ(text.rfind(R"({"name":)", 0), 0u);
        EXPECT_EQ(PresentationPreset::fromJson(json::Json::parse(text)), preset);
    }
    // Chat has no aspect, so the key is left out entirely rather than written as null.
    EXPECT_EQ(json::write(builtIn(3).toJson()).find("aspect"), std::string::npos);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
