// The HEIC module's entry.
#include "platform/engines/libheif/LibheifEngine.h"
#include "platform/engines/ModuleEntry.h"

ZORV_MODULE_ENTRY(zorv::HeicCodec, zorv::LibheifCodec)
