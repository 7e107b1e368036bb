/*
 * Defines the engine-present answer and exports the video engine's entry table under C linkage,
 * for lookup by name.
 */
#include "platform/modules/MediaModule.h"

namespace zorv {

// Linked in, or the module itself: here already.
std::optional<std::string> mediaEngineFailure()
{
    return std::nullopt;
}

} // namespace zorv

extern "C" __attribute__((visibility("default"))) const zorv::MediaModuleEntries* zorvMediaModuleEntries()
{
    // Initialisers follow the struct's field order.
    static const zorv::MediaModuleEntries entries { sizeof(zorv::MediaModuleEntries), &zorv::Mp4Writer::open,
        &zorv::VideoDecoder::open, &zorv::GifWriter::create, &zorv::AudioPackets::open,
        &zorv::AudioTrackMixer::mixDown };
    return &entries;
}
