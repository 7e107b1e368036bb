/*
 * Exports the HEIC entry table, size first, so a loader can reject a table of another layout.
 */
#include "platform/modules/HeifModule.h"

extern "C" __attribute__((visibility("default"))) const zorv::HeifModuleEntries* zorvHeifModuleEntries()
{
    static const zorv::HeifModuleEntries entries { sizeof(zorv::HeifModuleEntries), &zorv::HeifDecoder::size,
        &zorv::HeifDecoder::decode, &zorv::heicEncodingAvailable, &zorv::encodeHeic };
    return &entries;
}
