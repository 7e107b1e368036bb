#pragma once

#include "platform/text/TextRecognizer.h"

#include <memory>

namespace zorv {

// ZXing's multi-format reader.
std::unique_ptr<BarcodeReader> makeZXingBarcodeReader();

} // namespace zorv
