/*
 * Copies compressed packets from an input stream into a new output stream without decoding.
 * addStream creates an output stream with the source's codec parameters and timing fields, and
 * must run before the output header is written. After that, write is called for each packet read
 * from the source: it shifts and rescales the packet, then interleaves it into the output.
 */
#include "platform/engines/ffmpeg/PacketCopy.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>

namespace zorv {

AVStream* PacketCopy::addStream(AVFormatContext* output, const AVStream* source)
{
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream)
        return nullptr;
    if (avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return nullptr;
    // The tag belongs to the source's container; the muxer picks its own.
    stream->codecpar->codec_tag = 0;
    stream->time_base = source->time_base;
    stream->avg_frame_rate = source->avg_frame_rate;
    stream->r_frame_rate = source->r_frame_rate;
    stream->sample_aspect_ratio = source->sample_aspect_ratio;
    stream->disposition = source->disposition;
    return stream;
}

int PacketCopy::write(
    AVFormatContext* output, AVPacket* packet, const AVStream* source, const AVStream* target, double shift)
{
    if (shift != 0 && std::isfinite(shift)) {
        // Converts seconds to source ticks. For example, a shift of 2.5 s with a time base of
        // 1/1000 removes 2500 ticks from both stamps. A zero or non-finite shift leaves the stamps
        // alone.
        const std::int64_t ticks = std::llround(shift / av_q2d(source->time_base));
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= ticks;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= ticks;
    }
    av_packet_rescale_ts(packet, source->time_base, target->time_base);
    packet->stream_index = target->index;
    // The byte position belonged to the input file, so it is marked unknown for the output.
    packet->pos = -1;
    const int result = av_interleaved_write_frame(output, packet);
    // Leaves the packet empty whatever the write returned, so the caller can reuse it for the next
    // read.
    av_packet_unref(packet);
    return result;
}

} // namespace zorv
