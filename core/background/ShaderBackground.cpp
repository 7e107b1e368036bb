/*
 * Implements the value type for a procedural backdrop: the text and label for each Kind, each
 * kind's default colours, and the forms derived for drawing. The stored fields keep whatever the
 * constructor or JSON gave them. resolvedColors and clamped build the drawable values on demand,
 * and fallback and shaderTime read through them. toJson and fromJson carry the stored fields, so a
 * round trip keeps extra colours and out-of-range controls.
 */
#include "core/background/ShaderBackground.h"

#include <algorithm>
#include <string>

namespace zorv {

namespace {

double unitClamp(double x)
{
    if (!(x > 0))
        return 0;
    return x > 1 ? 1 : x;
}

} // namespace

std::string_view rawValue(ShaderBackground::Kind kind)
{
    switch (kind) {
    case ShaderBackground::Kind::flow:
        return "flow";
    case ShaderBackground::Kind::aurora:
        return "aurora";
    case ShaderBackground::Kind::chrome:
        return "chrome";
    case ShaderBackground::Kind::halftone:
        return "halftone";
    }
    // Reached only for a value outside the four enumerators, which then reads back as flow.
    return "flow";
}

template <> std::optional<ShaderBackground::Kind> fromRaw<ShaderBackground::Kind>(std::string_view raw)
{
    // Matches by exact, case-sensitive text, so a label such as "Flow" is not accepted.
    for (ShaderBackground::Kind kind : ShaderBackground::allKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string_view label(ShaderBackground::Kind kind)
{
    switch (kind) {
    case ShaderBackground::Kind::flow:
        return "Flow";
    case ShaderBackground::Kind::aurora:
        return "Aurora";
    case ShaderBackground::Kind::chrome:
        return "Chrome";
    case ShaderBackground::Kind::halftone:
        return "Halftone";
    }
    return "";
}

std::vector<RGBA> defaultColors(ShaderBackground::Kind kind)
{
    switch (kind) {
    case ShaderBackground::Kind::flow:
        return { RGBA::fromHex(0x1E1B4B), RGBA::fromHex(0x7C3AED), RGBA::fromHex(0x38BDF8) };
    case ShaderBackground::Kind::aurora:
        return { RGBA::fromHex(0x030712), RGBA::fromHex(0x10B981), RGBA::fromHex(0x8B5CF6) };
    case ShaderBackground::Kind::chrome:
        return { RGBA::fromHex(0x1F2937), RGBA::fromHex(0xF3F4F6), RGBA::fromHex(0x93C5FD) };
    case ShaderBackground::Kind::halftone:
        return { RGBA::fromHex(0xFFF7ED), RGBA::fromHex(0xF97316), RGBA::fromHex(0xDB2777) };
    }
    return {};
}

ShaderBackground::ShaderBackground(
    Kind kind, std::optional<std::vector<RGBA>> colors, double scale, double detail, double variation, double motion)
    : kind(kind)
    , colors(colors ? std::move(*colors) : defaultColors(kind))
    , scale(scale)
    , detail(detail)
    , variation(variation)
    , motion(motion)
{
}

std::vector<RGBA> ShaderBackground::resolvedColors() const
{
    std::vector<RGBA> resolved = defaultColors(kind);
    // Stops at the shorter list: two stored colours keep the third default, and a fourth stored
    // colour is ignored.
    for (std::size_t i = 0; i < resolved.size() && i < colors.size(); ++i)
        resolved[i] = colors[i];
    return resolved;
}

ShaderBackground ShaderBackground::clamped() const
{
    // The copy's colour list is the resolved one, so clamped().colors always has the default
    // list's length, whatever was stored.
    return ShaderBackground(
        kind, resolvedColors(), unitClamp(scale), unitClamp(detail), unitClamp(variation), unitClamp(motion));
}

GradientFill ShaderBackground::fallback() const
{
    return GradientFill::linear(resolvedColors(), 45);
}

double ShaderBackground::shaderTime(double seconds) const
{
    // Example: 10 seconds at motion 0.5 gives 20. Motion 3 is clamped to 1 and gives 40. Negative
    // or NaN motion gives 0, a still frame.
    return seconds * unitClamp(motion) * 4;
}

json::OrderedJson ShaderBackground::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["kind"] = std::string(rawValue(kind));
    json::OrderedJson colorList = json::OrderedJson::array();
    // Writes the stored list, not the resolved one, so no defaults are written out.
    for (const RGBA& color : colors)
        colorList.push_back(color.toJson());
    out["colors"] = std::move(colorList);
    out["scale"] = scale;
    out["detail"] = detail;
    out["variation"] = variation;
    out["motion"] = motion;
    return out;
}

ShaderBackground ShaderBackground::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "ShaderBackground");
    const std::string kindText = reader.required<std::string>("kind");
    const std::optional<Kind> kind = fromRaw<Kind>(kindText);
    if (!kind)
        throw json::DecodeError("Cannot initialize Kind from invalid String value " + kindText);
    std::optional<std::vector<RGBA>> colors;
    if (const json::Json* list = reader.find("colors")) {
        // Emplaced before reading, so an empty array yields an empty list rather than an absent
        // one.
        colors.emplace();
        for (const json::Json& color : json::requireArray(*list, "colors"))
            colors->push_back(RGBA::fromJson(color));
    }
    // Controls are taken as read, without clamping.
    return ShaderBackground(*kind, std::move(colors), reader.orDefault("scale", kDefaultScale),
        reader.orDefault("detail", kDefaultDetail), reader.orDefault("variation", kDefaultVariation),
        reader.orDefault("motion", kDefaultMotion));
}

} // namespace zorv
