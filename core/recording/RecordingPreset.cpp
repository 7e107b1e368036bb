/*
 * Builds the catalog of built-in recording styles from a table of rows, and exposes it as a static
 * that is built once. builtIn then filters the catalog to its essentials, so both lists share the
 * same styles. Each row becomes a full RecordingStyle through make. Presets also get a one-line
 * summary and JSON reading and writing under the keys "name" and "style".
 */
#include "core/recording/RecordingPreset.h"

#include "core/background/AbstractBackground.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/BuiltInGradients.h"
#include "core/recording/RecordingCatalogPreset.h"

#include <variant>

namespace zorv {

namespace {

using Backdrop = Presentation::Backdrop;
using Format = RecordingStyle::Format;
using Frame = Presentation::Frame;
using Kind = ShaderBackground::Kind;

// Catalogs name the entry they want; a name that has gone falls back to the first entry.
Backdrop gradientNamed(std::string_view name)
{
    // An unknown name falls back to index 0.
    return Backdrop::gradient(BuiltInGradients::indexNamed(name).value_or(0));
}

// Linear search by name; when names repeat, the first match wins.
Backdrop abstractNamed(std::string_view name)
{
    const auto& all = AbstractBackground::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == name)
            return Backdrop::abstract(static_cast<int>(i));
    }
    return Backdrop::abstract(0);
}

Backdrop shader(Kind kind, std::uint32_t a, std::uint32_t b, std::uint32_t c, double scale, double motion)
{
    // Every catalog shader uses the same two middle values, 0.35 and 0; only kind, colours, scale
    // and motion vary per row.
    return Backdrop::shader(ShaderBackground(
        kind, std::vector<RGBA> { RGBA::fromHex(a), RGBA::fromHex(b), RGBA::fromHex(c) }, scale, 0.35, 0, motion));
}

// The rows in buildCatalog fill these fields by position, so a new or reordered field needs every
// row to change with it.
struct Row {
    PresetCategory category;
    const char* name;
    bool backgroundOn;
    Backdrop backdrop;
    double padding;
    double corners;
    double shadow;
    Frame frame;
    BackgroundTexture texture;
    Format format;
    bool fill;
    double smoothing;
    bool autoZoom;
    double depth;
    double motionBlur;
};

// Values that are not in the row are fixed for every preset: resolution p1080, zoom speed 0.8, and
// a cursor whose only varying value is the row's smoothing.
RecordingCatalogPreset make(const Row& row)
{
    RecordingStyle style;
    style.backgroundOn = row.backgroundOn;
    // The defaults must be assigned before the row's overrides, or they would overwrite them.
    style.background = Presentation::defaultValue();
    style.background.backdrop = row.backdrop;
    style.background.padding = row.padding;
    style.background.cornerRadius = row.corners;
    style.background.shadow = row.shadow;
    style.background.frame = row.frame;
    style.background.texture = row.texture;
    style.format = row.format;
    style.resolution = RecordingStyle::Resolution::p1080;
    style.fillFrame = row.fill;
    style.cursor = CursorStyle { true, true, 1.0, row.smoothing, false };
    style.autoZoom = row.autoZoom;
    style.zoomDepth = row.depth;
    style.zoomSpeed = 0.8;
    style.motionBlur = row.motionBlur;
    // Row names become preset names as they stand, and the category goes with them.
    return { row.category, { row.name, style } };
}

std::vector<RecordingCatalogPreset> buildCatalog()
{
    using C = PresetCategory;
    const BackgroundTexture none = BackgroundTexture::none;
    // The order of the rows is the catalog's order, and so the order of builtIn. The Vertical row
    // keeps a gradient, but its background is off, so its summary reads "No background".
    const Row rows[] = {
        { C::essentials, "Widescreen", true, gradientNamed("Dusk"), 48, 12, 0.5, Frame::none, none, Format::landscape,
            false, 0.3, true, 1.8, 0 },
        { C::essentials, "Vertical", false, Backdrop::gradient(0), 48, 12, 0.5, Frame::none, none, Format::vertical,
            true, 0.3, true, 1.8, 0 },
        { C::essentials, "Square", true, gradientNamed("Graphite"), 40, 12, 0.5, Frame::none, none, Format::square,
            false, 0.3, false, 1.8, 0 },
        { C::minimal, "Calm demo", true, abstractNamed("Fog"), 56, 14, 0.45, Frame::none, none, Format::landscape,
            false, 0.8, false, 1.8, 0 },
        { C::dark, "Aurora stream", true, shader(Kind::aurora, 0x030712, 0x10B981, 0x8B5CF6, 0.3, 0.35), 56, 14, 0.7,
            Frame::browserDark, none, Format::landscape, false, 0.3, true, 1.8, 0.25 },
        { C::dark, "Midnight demo", true, abstractNamed("Midnight"), 48, 14, 0.8, Frame::window, none,
            Format::landscape, false, 0.3, true, 1.8, 0.2 },
        { C::vivid, "Ink reel", true, shader(Kind::flow, 0x1E1B4B, 0x7C3AED, 0x38BDF8, 0.2, 0.4), 36, 18, 0.7,
            Frame::none, none, Format::vertical, false, 0.3, true, 2.0, 0.3 },
        { C::vivid, "Launch", true, gradientNamed("Iris"), 56, 14, 0.6, Frame::browserLight,
            { BackgroundTexture::Kind::grain, 0.3 }, Format::landscape, false, 0.3, true, 2.0, 0.35 },
        { C::vivid, "Lagoon loop", true, shader(Kind::flow, 0x0B3D5C, 0x00C2A8, 0x9EF0D5, 0.3, 0.3), 44, 18, 0.6,
            Frame::none, none, Format::square, false, 0.3, true, 1.8, 0 },
        { C::soft, "Peach post", true, gradientNamed("Peach fuzz"), 44, 18, 0.4, Frame::none,
            { BackgroundTexture::Kind::grain, 0.2 }, Format::portrait, false, 0.3, true, 1.8, 0 },
        { C::editorial, "Halftone square", true, shader(Kind::halftone, 0xFFF7ED, 0xF97316, 0xDB2777, 0.45, 0.25), 56,
            10, 0.5, Frame::none, none, Format::square, false, 0.3, true, 1.8, 0 },
    };
    std::vector<RecordingCatalogPreset> catalog;
    // Each catalog entry is a copy made from its row.
    for (const Row& row : rows)
        catalog.push_back(make(row));
    return catalog;
}

} // namespace

const std::vector<RecordingCatalogPreset>& RecordingPreset::catalog()
{
    // A function-local static is built on the first call and then shared. C++ runs that
    // initialisation only once, even with concurrent callers.
    static const std::vector<RecordingCatalogPreset> presets = buildCatalog();
    return presets;
}

const std::vector<RecordingPreset>& RecordingPreset::builtIn()
{
    // This initialiser calls catalog(), so the catalog is always built before the essentials are
    // copied out of it.
    static const std::vector<RecordingPreset> presets = [] {
        std::vector<RecordingPreset> out;
        for (const RecordingCatalogPreset& entry : catalog()) {
            if (entry.category == PresetCategory::essentials)
                out.push_back(entry.preset);
        }
        return out;
    }();
    return presets;
}

std::string RecordingPreset::summary(const BackgroundLibrary& library) const
{
    // Each later part follows after " · ".
    std::string text(label(style.format));
    const auto append = [&text](std::string_view part) {
        text += " \u00B7 ";
        text += part;
    };
    // The backdrop's name is looked up in the given library.
    append(style.backgroundOn ? style.background.backdrop.name(library) : std::string("No background"));
    // Same condition as the scene's camera following when not zoomed, so "Fill" is not shown for
    // the original format.
    if (style.format != Format::original && style.fillFrame)
        append("Fill");
    if (style.autoZoom)
        append("Zoom on clicks");
    if (style.backgroundOn) {
        // A motion of 0.001 or less counts as still.
        if (const auto* shaderBackdrop = std::get_if<Backdrop::Shader>(&style.background.backdrop.value);
            shaderBackdrop && shaderBackdrop->background.motion > 0.001)
            append("Moving");
    }
    return text;
}

json::OrderedJson RecordingPreset::toJson() const
{
    // The keys are written in this order: name, then style.
    json::OrderedJson out = json::OrderedJson::object();
    out["name"] = name;
    out["style"] = style.toJson();
    return out;
}

RecordingPreset RecordingPreset::fromJson(const json::Json& value)
{
    // The reader carries the type's name for its errors; required and require fail on a missing
    // key.
    json::ObjectReader r(value, "RecordingPreset");
    return { r.required<std::string>("name"), RecordingStyle::fromJson(r.require("style")) };
}

} // namespace zorv
