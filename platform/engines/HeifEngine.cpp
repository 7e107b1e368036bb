// The program's ways to the HEIC module: without it, HEIC files are unreadable and none are
// written.
#include "platform/engines/HeifEngine.h"
#include "platform/engines/HeifEncoder.h"
#include "platform/engines/ModuleLoader.h"

#include <QIODevice>

namespace zorv {

namespace {

Expected<HeifEngine*, EngineError> heifEngine()
{
    static HeifEngine::Host host;
    return openModule<HeifEngine>(&host);
}

// What reading fails with without the module: a file that starts as HEIF files do (an ISO
// media "ftyp" box) needs it, anything else is no image this reader knows.
HeifDecoder::Error withoutEngine(QIODevice& device)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential() || !device.seek(0))
        return HeifDecoder::Error::unreadable;
    return device.peek(12).mid(4, 4) == "ftyp" ? HeifDecoder::Error::noEngine : HeifDecoder::Error::unreadable;
}

} // namespace

Expected<QSize, HeifDecoder::Error> HeifDecoder::size(QIODevice& device)
{
    const auto codec = heifEngine();
    if (!codec)
        return Unexpected(withoutEngine(device));
    return (*codec)->size(device);
}

Expected<QImage, HeifDecoder::Error> HeifDecoder::decode(QIODevice& device, const Limits& limits, QSize scaledSize)
{
    const auto codec = heifEngine();
    if (!codec)
        return Unexpected(withoutEngine(device));
    return (*codec)->decode(device, limits, scaledSize);
}

bool heicEncodingAvailable()
{
    const auto codec = heifEngine();
    return codec && (*codec)->encodingAvailable();
}

std::vector<std::uint8_t> encodeHeic(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
{
    const auto codec = heifEngine();
    if (!codec)
        return {};
    return (*codec)->encode(rgba, stride, width, height, quality);
}

std::optional<EngineError> heifEngineFailure()
{
    const auto codec = heifEngine();
    return codec ? std::nullopt : std::optional(codec.error());
}

} // namespace zorv
