/*
 * Converts window background treatments and capture errors to fixed strings; parsing tries each
 * case of kAllWindowBackgrounds against rawValue, so parsing and printing always agree.
 */
#include "core/capture/WindowBackground.h"

namespace zorv {

std::string_view rawValue(WindowBackground background)
{
    switch (background) {
    case WindowBackground::transparent:
        return "transparent";
    case WindowBackground::solid:
        return "solid";
    case WindowBackground::trimShadow:
        return "trimShadow";
    }
    // Reached only for a value outside the enumerators, which falls back to the transparent
    // string.
    return "transparent";
}

template <> std::optional<WindowBackground> fromRaw<WindowBackground>(std::string_view raw)
{
    for (WindowBackground background : kAllWindowBackgrounds)
        if (rawValue(background) == raw)
            return background;
    return std::nullopt;
}

std::string_view rawValue(WindowCaptureError error)
{
    return error == WindowCaptureError::noWindow ? "noWindow" : "noDisplay";
}

} // namespace zorv
