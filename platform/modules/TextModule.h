#pragma once

#include "platform/text/TextRecognizer.h"

#include <cstddef>

namespace zorv {

// The ways into text recognition (Tesseract) and code reading (ZXing).
struct TextModuleEntries {
    std::size_t size = sizeof(TextModuleEntries);
    decltype(&makeTextRecognizer) textRecognizer = nullptr;
    decltype(&makeBarcodeReader) barcodeReader = nullptr;
};

} // namespace zorv
