// The HEIC module's entry.
#include "platform/image/LibheifCodec.h"
#include "platform/modules/ModuleEntry.h"

ZORV_MODULE_ENTRY(zorv::HeicCodec, zorv::LibheifCodec)
