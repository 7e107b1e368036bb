// The program's ways to the HEIC module: without it, HEIC files are unreadable and none are
// written.
#include "platform/engines/HeifEngine.h"
#include "platform/engines/ModuleLoader.h"
#include "platform/image/HeifEncoder.h"

namespace zorv {

namespace {

HeifEngine* heifEngine()
{
    static HeifEngine::Host host;
    auto codec = openModule<HeifEngine>(&host);
    return codec ? *codec : nullptr;
}

} // namespace

Expected<QSize, HeifDecoder::Error> HeifDecoder::size(QIODevice& device)
{
    auto* codec = heifEngine();
    if (!codec)
        return Unexpected(Error::unreadable);
    return codec->size(device);
}

Expected<QImage, HeifDecoder::Error> HeifDecoder::decode(QIODevice& device, const Limits& limits, QSize scaledSize)
{
    auto* codec = heifEngine();
    if (!codec)
        return Unexpected(Error::unreadable);
    return codec->decode(device, limits, scaledSize);
}

bool heicEncodingAvailable()
{
    auto* codec = heifEngine();
    return codec && codec->encodingAvailable();
}

std::vector<std::uint8_t> encodeHeic(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
{
    auto* codec = heifEngine();
    if (!codec)
        return {};
    return codec->encode(rgba, stride, width, height, quality);
}

} // namespace zorv
