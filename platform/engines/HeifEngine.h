#pragma once

#include "platform/engines/EngineError.h"
#include "platform/engines/HeifDecoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// HEIC reading and writing, made by the HEIC module (libheif). HeifDecoder and encodeHeic are the
// program's ways to it. Thread-safe.
class HeifEngine {
public:
    static constexpr const char* moduleFile = "zorvik-heif.so";
    static constexpr const char* interfaceName = "zorv::HeifEngine";
    // It takes nothing from the program.
    struct Host { };

    virtual ~HeifEngine() = default;
    virtual Expected<QSize, HeifDecoder::Error> size(QIODevice& device) = 0;
    virtual Expected<QImage, HeifDecoder::Error> decode(
        QIODevice& device, const HeifDecoder::Limits& limits, QSize scaledSize)
        = 0;
    virtual bool encodingAvailable() = 0;
    virtual std::vector<std::uint8_t> encode(
        const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
        = 0;
};

// Why the HEIC module can't be used, loading it and waiting for that if need be; nothing when it
// can. HeifDecoder's noEngine and an empty encodeHeic() are told apart from other failures by it.
std::optional<EngineError> heifEngineFailure();

} // namespace zorv
