/*
 * Declares the HEIC codec that the module entry creates: a HeifEngine whose reading is defined in
 * LibheifDecoding.cpp and whose writing is defined in LibheifEncoding.cpp.
 */
#pragma once

#include "platform/engines/HeifEngine.h"

namespace zorv {

// The HEIC module's codec.
class LibheifEngine final : public HeifEngine {
public:
    // The host pointer is not kept; the engine holds no state of its own.
    explicit LibheifEngine(Host*) { }
    Expected<QSize, HeifDecoder::Error> size(QIODevice& device) override;
    Expected<QImage, HeifDecoder::Error> decode(
        QIODevice& device, const HeifDecoder::Limits& limits, QSize scaledSize) override;
    bool encodingAvailable() override;
    std::vector<std::uint8_t> encode(
        const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality) override;
};

} // namespace zorv
