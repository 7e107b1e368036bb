// The media module's entry.
#include "platform/engines/ModuleEntry.h"
#include "platform/engines/ffmpeg/FfmpegMediaEngine.h"

ZORV_MODULE_ENTRY(zorv::MediaEngine, zorv::FfmpegMediaEngine)
