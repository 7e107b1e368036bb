// The HEIC module's entry.
#include "platform/engines/ModuleEntry.h"
#include "platform/engines/libheif/LibheifEngine.h"

ZORV_MODULE_ENTRY(zorv::HeifEngine, zorv::LibheifEngine)
