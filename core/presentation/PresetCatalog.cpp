/*
 * Builds the gallery of thirty looks. It starts with the five built-in presets filed under
 * essentials, then adds twenty-five more across the minimal, dark, vivid, soft and editorial
 * categories, in that order. Small helpers turn gradient and abstract-background names into
 * indexes, falling back to 0, and turn hex values into colours. presets::look assembles each
 * Presentation and resolves its shape by name. catalog() builds the list once and shares it. The
 * library relies on the list to recognise built-in looks, so changing any entry changes which
 * saved presets are dropped.
 */
#include "core/presentation/CatalogPreset.h"

#include "core/background/AbstractBackground.h"
#include "core/background/BuiltInGradients.h"
#include "core/presentation/PresetLooks.h"

namespace zorv {

namespace presets {

std::optional<Presentation::Aspect> aspectNamed(std::string_view name)
{
    // Linear search by exact name; the first match wins.
    for (const Presentation::Aspect& aspect : Presentation::aspects())
        if (aspect.name == name)
            return aspect;
    // An unknown or empty name leaves the look without a shape, so its canvas follows the image.
    return std::nullopt;
}

Presentation look(Presentation::Backdrop backdrop, double padding, double cornerRadius, double shadow,
    std::string_view aspect, Presentation::Frame frame, BackgroundTexture texture, BackgroundImageOptions imageOptions)
{
    Presentation out;
    out.backdrop = std::move(backdrop);
    out.padding = padding;
    out.cornerRadius = cornerRadius;
    out.shadow = shadow;
    // The address text is not set here, so every catalog look keeps the default.
    out.aspect = aspectNamed(aspect);
    out.frame = frame;
    out.imageOptions = imageOptions;
    out.texture = texture;
    return out;
}

} // namespace presets

namespace {

using Backdrop = Presentation::Backdrop;
using Frame = Presentation::Frame;
using Kind = ShaderBackground::Kind;
using Texture = BackgroundTexture::Kind;

// The catalog names its gradients and abstract backgrounds; an unknown name falls back to 0.
Backdrop gradient(std::string_view name)
{
    // An unknown name silently selects gradient 0 rather than failing.
    return Backdrop::gradient(BuiltInGradients::indexNamed(name).value_or(0));
}

Backdrop abstract(std::string_view name)
{
    const auto& all = AbstractBackground::all();
    // The first background with the name wins; its position becomes the stored index.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name)
            return Backdrop::abstract(static_cast<int>(i));
    return Backdrop::abstract(0);
}

Backdrop solid(std::uint32_t hex)
{
    return Backdrop::solid(RGBA::fromHex(hex));
}

Backdrop shader(Kind kind, std::vector<RGBA> colors, double scale, double detail, double variation, double motion)
{
    return Backdrop::shader(ShaderBackground(kind, std::move(colors), scale, detail, variation, motion));
}

// Shader presets pass exactly three colours, given in the order a, b, c.
std::vector<RGBA> colors(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return { RGBA::fromHex(a), RGBA::fromHex(b), RGBA::fromHex(c) };
}

BackgroundTexture texture(Texture kind, double amount)
{
    return { kind, amount };
}

std::vector<CatalogPreset> buildCatalog()
{
    using presets::look;
    std::vector<CatalogPreset> out;
    // The built-in presets go first, so the catalog begins with builtIn() in its order.
    for (const PresentationPreset& preset : PresentationPreset::builtIn())
        out.push_back({ PresetCategory::essentials, preset });

    // Each added entry is named after its display name, which need not equal the backdrop's name.
    const auto add = [&out](PresetCategory category, const char* name, Presentation presentation) {
        out.push_back({ category, { name, std::move(presentation) } });
    };
    const BackgroundTexture none = BackgroundTexture::none;
    const PresetCategory minimal = PresetCategory::minimal, dark = PresetCategory::dark, vivid = PresetCategory::vivid,
                         soft = PresetCategory::soft, editorial = PresetCategory::editorial;

    add(minimal, "Gallery wall",
        look(solid(0xFAFAF7), 120, 10, 0.65, "16:9", Frame::none, texture(Texture::grain, 0.2)));
    add(minimal, "Fog", look(abstract("Fog"), 88, 14, 0.45, "4:3", Frame::none));
    add(minimal, "Slate", look(gradient("Slate"), 72, 12, 0.4, "16:9", Frame::window));
    // Your desktop sets image options explicitly, the only entry here that does.
    add(minimal, "Your desktop",
        look(Backdrop::wallpaper(), 96, 14, 0.6, "16:9", Frame::none, none,
            BackgroundImageOptions { { 0.5, 0.5 }, 0.7 }));

    add(dark, "Spotlight", look(gradient("Spotlight"), 104, 12, 0.9, "16:9", Frame::none));
    add(dark, "Midnight", look(abstract("Midnight"), 80, 12, 0.8, "16:9", Frame::browserDark));
    // The gradient is looked up as "Northern", while the entry is shown as "Northern lights".
    add(dark, "Northern lights",
        look(gradient("Northern"), 80, 14, 0.7, "4:3", Frame::none, texture(Texture::grain, 0.35)));
    add(dark, "Aurora night",
        look(shader(Kind::aurora, defaultColors(Kind::aurora), 0.3, 0.35, 0.3, 0.3), 96, 12, 0.7, "16:9",
            Frame::browserDark));
    add(dark, "Nebula", look(gradient("Nebula"), 88, 14, 0.75, "4:3", Frame::none, texture(Texture::grain, 0.3)));
    add(dark, "Liquid metal",
        look(shader(Kind::chrome, colors(0x1A1F2B, 0xAEB6C4, 0x8EC5FC), 0.2, 0.25, 0, 0.3), 88, 16, 0.8, "1:1",
            Frame::window));

    add(vivid, "Iris", look(gradient("Iris"), 80, 14, 0.55, "16:9", Frame::browserLight, texture(Texture::grain, 0.3)));
    add(vivid, "Tropic", look(gradient("Tropic"), 72, 18, 0.5, "1:1", Frame::none));
    add(vivid, "Ink flow",
        look(shader(Kind::flow, colors(0x1E1B4B, 0x7C3AED, 0x38BDF8), 0.2, 0.3, 0.4, 0.3), 96, 14, 0.7, "16:9",
            Frame::none));
    add(vivid, "Citrine", look(gradient("Citrine"), 72, 14, 0.5, "4:3", Frame::none, texture(Texture::dots, 0.35)));
    add(vivid, "Lagoon", look(abstract("Lagoon"), 80, 14, 0.6, "16:9", Frame::browserDark));
    add(vivid, "Ember", look(gradient("Ember"), 88, 12, 0.7, "16:9", Frame::none, texture(Texture::grain, 0.4)));

    add(soft, "Peach fuzz", look(gradient("Peach fuzz"), 64, 16, 0.35, "", Frame::none, texture(Texture::grain, 0.2)));
    add(soft, "Haze", look(abstract("Haze"), 80, 14, 0.4, "Dribbble 1600×1200", Frame::browserLight));
    add(soft, "Rose", look(abstract("Rose"), 72, 18, 0.35, "1:1", Frame::none));
    add(soft, "Dawn", look(abstract("Dawn"), 72, 16, 0.35, "4:3", Frame::none));
    add(soft, "Meadow", look(abstract("Meadow"), 80, 14, 0.4, "16:9", Frame::browserLight));

    add(editorial, "Halftone pop",
        look(shader(Kind::halftone, colors(0xFFF7ED, 0xF97316, 0xDB2777), 0.35, 0.4, 0, 0.3), 104, 10, 0.55, "1:1",
            Frame::none));
    // Risograph uses the same shader kind as Halftone pop, with other colours and parameters plus
    // grain.
    add(editorial, "Risograph",
        look(shader(Kind::halftone, colors(0xF4EFE6, 0x2B59C3, 0xE4572E), 0.85, 0.6, 0.5, 0.3), 88, 6, 0.3, "4:3",
            Frame::none, texture(Texture::grain, 0.45)));
    add(editorial, "Blueprint", look(solid(0x1D3B8B), 80, 8, 0.6, "16:9", Frame::window, texture(Texture::grid, 0.55)));
    add(editorial, "Newsprint", look(solid(0xF3EEE3), 64, 4, 0.2, "", Frame::none, texture(Texture::lines, 0.25)));
    return out;
}

} // namespace

const std::vector<CatalogPreset>& PresentationPreset::catalog()
{
    // Built on first use. Because buildCatalog calls builtIn(), the first five entries equal those
    // presets exactly, which is how isBuiltIn recognises them.
    static const std::vector<CatalogPreset> entries = buildCatalog();
    return entries;
}

} // namespace zorv
