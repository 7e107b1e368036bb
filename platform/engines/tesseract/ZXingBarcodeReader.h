#pragma once

#include "platform/engines/TextRecognizer.h"

#include <memory>

namespace zorv {

// ZXing's multi-format reader.
std::unique_ptr<BarcodeReader> makeZXingBarcodeReader();

} // namespace zorv
