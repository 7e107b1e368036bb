/*
 * Holds the fixed colour swatches and maps stored indexes and arbitrary colours back to them.
 * colorAt falls back to defaultIndex for any index out of range. indexOf scans in palette order,
 * so when a tolerance is wide enough to match two swatches, the earlier one wins.
 */
#include "core/annotation/AnnotationPalette.h"

#include <cmath>

namespace zorv {

const std::vector<PaletteColor>& AnnotationPalette::colors()
{
    // As a function-local static, this is built on the first call, and the language runs that
    // initialisation once even when callers race.
    static const std::vector<PaletteColor> entries {
        { "Red", RGBA::fromHex(0xFF3B30) },
        { "Orange", RGBA::fromHex(0xFF9500) },
        { "Yellow", RGBA::fromHex(0xFFCC00) },
        { "Green", RGBA::fromHex(0x34C759) },
        { "Blue", RGBA::fromHex(0x007AFF) },
        { "Black", RGBA::fromHex(0x1C1C1E) },
        { "White", RGBA::fromHex(0xFFFFFF) },
    };
    return entries;
}

const PaletteColor& AnnotationPalette::colorAt(int index)
{
    const auto& entries = colors();
    // For example, index 7 and index -1 both give entry 0, Red.
    if (index < 0 || index >= static_cast<int>(entries.size()))
        index = defaultIndex;
    return entries[static_cast<std::size_t>(index)];
}

std::optional<int> AnnotationPalette::indexOf(const RGBA& color, double tolerance)
{
    const auto& entries = colors();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RGBA& swatch = entries[i].color;
        // Written so that a NaN channel or tolerance matches nothing.
        if (std::abs(swatch.r - color.r) <= tolerance && std::abs(swatch.g - color.g) <= tolerance
            && std::abs(swatch.b - color.b) <= tolerance)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace zorv
