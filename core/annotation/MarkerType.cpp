/*
 * Gives each MarkerType its stored text, display label, emoji and badge colour, and parses stored
 * text by matching it against rawValue over kAllMarkerTypes. Each switch ends by returning the
 * issue value, which only a value outside the four enumerators can reach. Unknown stored text
 * parses to nothing.
 */
#include "core/annotation/MarkerType.h"

namespace zorv {

std::string_view rawValue(MarkerType type)
{
    switch (type) {
    case MarkerType::issue:
        return "issue";
    case MarkerType::question:
        return "question";
    case MarkerType::like:
        return "like";
    case MarkerType::idea:
        return "idea";
    }
    return "issue";
}

template <> std::optional<MarkerType> fromRaw<MarkerType>(std::string_view raw)
{
    for (MarkerType type : kAllMarkerTypes)
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

std::string_view label(MarkerType type)
{
    switch (type) {
    case MarkerType::issue:
        return "Issue";
    case MarkerType::question:
        return "Question";
    case MarkerType::like:
        return "Like";
    case MarkerType::idea:
        return "Idea";
    }
    return "Issue";
}

std::string_view emoji(MarkerType type)
{
    switch (type) {
    case MarkerType::issue:
        return "\u274C";
    case MarkerType::question:
        return "\u26A0\uFE0F";
    case MarkerType::like:
        return "\u2705";
    case MarkerType::idea:
        return "\U0001F4A1";
    }
    return "\u274C";
}

// Issue, question, like and idea reuse the palette's Red, Orange, Green and Blue hex values, so
// these badges match those swatches.
RGBA color(MarkerType type)
{
    switch (type) {
    case MarkerType::issue:
        return RGBA::fromHex(0xFF3B30);
    case MarkerType::question:
        return RGBA::fromHex(0xFF9500);
    case MarkerType::like:
        return RGBA::fromHex(0x34C759);
    case MarkerType::idea:
        return RGBA::fromHex(0x007AFF);
    }
    return RGBA::fromHex(0xFF3B30);
}

} // namespace zorv
