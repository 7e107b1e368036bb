/*
 * Defines the five built-in named looks, a one-line summary of a look, a comparison of looks that
 * ignores the address text, and the preset JSON form. The built-in list is built once through
 * presets::look and shared; the catalog copies it to form its first entries. fromJson requires
 * both keys but hands the look itself to the tolerant Presentation reader.
 */
#include "core/presentation/PresentationPreset.h"

#include "core/presentation/PresetLooks.h"

namespace zorv {

const std::vector<PresentationPreset>& PresentationPreset::builtIn()
{
    using presets::look;
    using Frame = Presentation::Frame;
    using Backdrop = Presentation::Backdrop;
    // Each shape name is resolved against Presentation::aspects(). An empty name matches none of
    // them, which leaves aspect unset, so the canvas follows the image.
    static const std::vector<PresentationPreset> list = {
        { "Portfolio", look(Backdrop::gradient(0), 80, 12, 0.5, "Dribbble 1600×1200", Frame::none) },
        { "Case study", look(Backdrop::gradient(6), 64, 10, 0.35, "16:9", Frame::browserLight) },
        { "Slides", look(Backdrop::gradient(5), 96, 12, 0.5, "16:9", Frame::browserDark) },
        { "Chat", look(Backdrop::gradient(6), 24, 8, 0.25, "", Frame::none) },
        { "Cutout", look(Backdrop::transparent(), 40, 10, 0.7, "", Frame::none) },
    };
    return list;
}

std::string PresentationPreset::summary(const BackgroundLibrary& library) const
{
    static constexpr std::string_view separator = " \u00B7 ";
    // For example, a gradient named "Dusk" with the dark browser frame and the 16:9 shape gives
    // "Dusk · Dark browser · 16:9".
    std::string out = presentation.backdrop.name(library);
    switch (presentation.frame) {
    case Presentation::Frame::none:
        break;
    case Presentation::Frame::browserLight:
        out.append(separator).append("Light browser");
        break;
    case Presentation::Frame::browserDark:
        out.append(separator).append("Dark browser");
        break;
    case Presentation::Frame::window:
        out.append(separator).append("Window");
        break;
    }
    out.append(separator).append(presentation.aspect ? presentation.aspect->name : "Fit to image");
    return out;
}

bool PresentationPreset::matches(const Presentation& other) const
{
    // Both sides are copied so the address text can be cleared on each before the defaulted full
    // comparison.
    Presentation mine = presentation;
    Presentation theirs = other;
    mine.urlText.clear();
    theirs.urlText.clear();
    return mine == theirs;
}

json::OrderedJson PresentationPreset::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["name"] = name;
    out["presentation"] = presentation.toJson();
    return out;
}

PresentationPreset PresentationPreset::fromJson(const json::Json& value)
{
    const json::ObjectReader object(value, "preset");
    PresentationPreset preset;
    preset.name = object.required<std::string>("name");
    preset.presentation = Presentation::fromJson(object.require("presentation"));
    return preset;
}

} // namespace zorv
