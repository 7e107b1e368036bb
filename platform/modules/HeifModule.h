#pragma once

#include "platform/image/HeifDecoder.h"
#include "platform/image/HeifEncoder.h"

#include <cstddef>

namespace zorv {

// The ways into HEIC reading and writing (libheif).
struct HeifModuleEntries {
    std::size_t size = sizeof(HeifModuleEntries);
    decltype(&HeifDecoder::size) imageSize = nullptr;
    decltype(&HeifDecoder::decode) decode = nullptr;
    decltype(&heicEncodingAvailable) encodingAvailable = nullptr;
    decltype(&encodeHeic) encode = nullptr;
};

} // namespace zorv
