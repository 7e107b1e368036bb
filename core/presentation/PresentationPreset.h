#pragma once

#include "core/json/Json.h"
#include "core/presentation/Presentation.h"

#include <string>
#include <vector>

namespace zorv {

struct BackgroundLibrary;
struct CatalogPreset;

// A named Present-mode look.
struct PresentationPreset {
    std::string name;
    Presentation presentation;

    bool operator==(const PresentationPreset&) const = default;

    // Portfolio, Case study, Slides, Chat, Cutout; built once, shared, immutable.
    static const std::vector<PresentationPreset>& builtIn();
    // The thirty built-in looks in six categories (CatalogPreset.h); starts with builtIn().
    static const std::vector<CatalogPreset>& catalog();

    // "Dusk · Dribbble 1600×1200": backdrop name, frame (unless none), aspect or "Fit to image".
    std::string summary(const BackgroundLibrary& library) const;
    // The same look: every field equal except the address text, which is ignored.
    bool matches(const Presentation& other) const;

    json::OrderedJson toJson() const;
    // "name" and "presentation" required; the look itself reads tolerantly.
    // Throws json::DecodeError.
    static PresentationPreset fromJson(const json::Json& value);
};

} // namespace zorv
