// The media module's entry.
#include "platform/modules/ModuleEntry.h"
#include "platform/recording/FfmpegMediaEngine.h"

ZORV_MODULE_ENTRY(zorv::MediaEngine, zorv::FfmpegMediaEngine)
