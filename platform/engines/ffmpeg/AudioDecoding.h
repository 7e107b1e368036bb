#pragma once

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVStream;
struct AVCodecContext;
struct SwrContext;

namespace zorv {

// Opens a decoder for an audio stream and a converter of what it decodes to stereo `format` at
// `rate` Hz. Both are set even on failure, for the caller to free; 0 or an FFmpeg error.
int openAudioDecoder(
    const AVStream* stream, AVCodecContext** decoder, SwrContext** resampler, AVSampleFormat format, int rate);

} // namespace zorv
