#pragma once

#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// How a window capture is finished: on transparency with what the window draws around itself,
// the same laid over a solid colour, or cut to the window's frame.
enum class WindowBackground { transparent, solid, trimShadow };

inline constexpr WindowBackground kAllWindowBackgrounds[]
    = { WindowBackground::transparent, WindowBackground::solid, WindowBackground::trimShadow };

std::string_view rawValue(WindowBackground background);
template <> std::optional<WindowBackground> fromRaw<WindowBackground>(std::string_view raw);

// Why a window or scrolling capture found nothing to take. The failure alert shows the case name.
enum class WindowCaptureError { noWindow, noDisplay };

std::string_view rawValue(WindowCaptureError error);

} // namespace zorv
