#pragma once

#include "platform/engines/FrameConverter.h"

#include <memory>
#include <stdexcept>

namespace zorv::test {

// The video engine's converter; without the engine the test fails, saying why.
inline std::unique_ptr<FrameConverter> frameConverter(PixelSize output, PictureLayout layout, int threads = 3)
{
    auto made = FrameConverter::make(output, layout, threads);
    if (!made)
        throw std::runtime_error(made.error().description());
    return std::move(made.value());
}

} // namespace zorv::test
