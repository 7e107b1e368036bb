/*
 * Exports the recognisers' entry table as a static that lives until the process ends.
 */
#include "platform/modules/TextModule.h"

extern "C" __attribute__((visibility("default"))) const zorv::TextModuleEntries* zorvTextModuleEntries()
{
    static const zorv::TextModuleEntries entries { sizeof(zorv::TextModuleEntries), &zorv::makeTextRecognizer,
        &zorv::makeBarcodeReader };
    return &entries;
}
