/*
 * Sets up decoding of one audio stream into stereo samples in a chosen sample format and rate: a
 * decoder opened from the stream's parameters, then a resampler from the decoder's channel layout,
 * format and rate.
 */
#include "platform/engines/ffmpeg/AudioDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace zorv {

int openAudioDecoder(
    const AVStream* stream, AVCodecContext** decoder, SwrContext** resampler, AVSampleFormat format, int rate)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    *decoder = avcodec_alloc_context3(codec);
    if (!*decoder)
        return AVERROR(ENOMEM);
    AVCodecContext* d = *decoder;
    if (int error = avcodec_parameters_to_context(d, stream->codecpar); error < 0)
        return error;
    // Gives the decoder the stream's time base, so frame timestamps come out in stream ticks.
    d->pkt_timebase = stream->time_base;
    if (int error = avcodec_open2(d, codec, nullptr); error < 0)
        return error;
    AVChannelLayout in {};
    // With no known channel order or no channels, the default layout for the count (at least one,
    // mono) is used as the resampler's input.
    if (d->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || d->ch_layout.nb_channels < 1)
        av_channel_layout_default(&in, std::max(d->ch_layout.nb_channels, 1));
    else if (int error = av_channel_layout_copy(&in, &d->ch_layout); error < 0)
        return error;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int error = swr_alloc_set_opts2(resampler, &stereo, format, rate, &in, d->sample_fmt, d->sample_rate, 0, nullptr);
    // Freed before the error check, so the copied layout is released on both paths.
    av_channel_layout_uninit(&in);
    if (error < 0)
        return error;
    return swr_init(*resampler);
}

} // namespace zorv
