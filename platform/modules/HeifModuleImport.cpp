// The executable's own definitions of the HEIC entry points: each opens the module on first use
// and hands over to it; without the module, HEIC files are unreadable and none are written.
#include "platform/modules/HeifModule.h"

#include "platform/modules/ModuleLoader.h"

extern "C" const zorv::ModuleStubs zorv_heif_stubs;

namespace zorv {

namespace {

const HeifModuleEntries* heifModule()
{
    return ModuleLoader::entries<HeifModuleEntries>(zorv_heif_stubs, nullptr);
}

} // namespace

Expected<QSize, HeifDecoder::Error> HeifDecoder::size(QIODevice& device)
{
    const auto* m = heifModule();
    if (!m)
        return Unexpected(Error::unreadable);
    return m->imageSize(device);
}

Expected<QImage, HeifDecoder::Error> HeifDecoder::decode(QIODevice& device, const Limits& limits, QSize scaledSize)
{
    const auto* m = heifModule();
    if (!m)
        return Unexpected(Error::unreadable);
    return m->decode(device, limits, scaledSize);
}

bool heicEncodingAvailable()
{
    const auto* m = heifModule();
    return m && m->encodingAvailable();
}

std::vector<std::uint8_t> encodeHeic(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
{
    const auto* m = heifModule();
    if (!m)
        return {};
    return m->encode(rgba, stride, width, height, quality);
}

} // namespace zorv
