#pragma once

// Building blocks of the built-in looks, shared by the built-in presets and the catalog.

#include "core/presentation/Presentation.h"

#include <optional>
#include <string_view>

namespace zorv::presets {

// The first built-in shape with that name, whole; none for the empty text or an unknown name.
std::optional<Presentation::Aspect> aspectNamed(std::string_view name);

// A look with an empty address; `aspect` names a built-in shape ("" for none).
Presentation look(Presentation::Backdrop backdrop, double padding, double cornerRadius, double shadow,
    std::string_view aspect, Presentation::Frame frame, BackgroundTexture texture = BackgroundTexture::none,
    BackgroundImageOptions imageOptions = BackgroundImageOptions::defaultValue());

} // namespace zorv::presets
