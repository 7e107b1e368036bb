// The program's ways to the HEIC module: without it, HEIC files are unreadable and none are
// written.
#include "platform/engines/HeifEngine.h"
#include "platform/image/HeifEncoder.h"
#include "platform/engines/ModuleLoader.h"

namespace zorv {

namespace {

HeicCodec* heicCodec()
{
    static HeicCodec::Host host;
    auto codec = openModule<HeicCodec>(&host);
    return codec ? *codec : nullptr;
}

} // namespace

Expected<QSize, HeifDecoder::Error> HeifDecoder::size(QIODevice& device)
{
    auto* codec = heicCodec();
    if (!codec)
        return Unexpected(Error::unreadable);
    return codec->size(device);
}

Expected<QImage, HeifDecoder::Error> HeifDecoder::decode(QIODevice& device, const Limits& limits, QSize scaledSize)
{
    auto* codec = heicCodec();
    if (!codec)
        return Unexpected(Error::unreadable);
    return codec->decode(device, limits, scaledSize);
}

bool heicEncodingAvailable()
{
    auto* codec = heicCodec();
    return codec && codec->encodingAvailable();
}

std::vector<std::uint8_t> encodeHeic(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
{
    auto* codec = heicCodec();
    if (!codec)
        return {};
    return codec->encode(rgba, stride, width, height, quality);
}

} // namespace zorv
