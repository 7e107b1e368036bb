/*
 * Converts CanvasBackground values to stored text and display labels, and parses stored text by
 * matching it against each case's rawValue. Unknown text parses to nothing rather than to a
 * default.
 */
#include "core/annotation/CanvasBackground.h"

namespace zorv {

std::string_view rawValue(CanvasBackground background)
{
    switch (background) {
    case CanvasBackground::autoEdge:
        return "auto";
    case CanvasBackground::white:
        return "white";
    case CanvasBackground::black:
        return "black";
    case CanvasBackground::transparent:
        return "transparent";
    }
    // Only a value outside the four enumerators gets here, and it is written as autoEdge.
    return "auto";
}

template <> std::optional<CanvasBackground> fromRaw<CanvasBackground>(std::string_view raw)
{
    for (CanvasBackground background : kAllCanvasBackgrounds)
        if (rawValue(background) == raw)
            return background;
    return std::nullopt;
}

std::string_view label(CanvasBackground background)
{
    switch (background) {
    case CanvasBackground::autoEdge:
        return "Auto (match image edge)";
    case CanvasBackground::white:
        return "White";
    case CanvasBackground::black:
        return "Black";
    case CanvasBackground::transparent:
        return "Transparent";
    }
    // An out-of-range value is labelled as autoEdge.
    return "Auto (match image edge)";
}

} // namespace zorv
