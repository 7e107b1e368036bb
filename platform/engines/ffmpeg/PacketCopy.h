#pragma once

struct AVFormatContext;
struct AVStream;
struct AVPacket;

namespace zorv {

// Moving compressed packets from one file into another as they are stored: no decoding, so
// nothing is lost. For the video of an audio mix-down and the audio of an export.
namespace PacketCopy {

// A new stream of `output` that takes `source`'s packets; null when it can't be made.
// Call before the output's header is written.
AVStream* addStream(AVFormatContext* output, const AVStream* source);

// Writes `packet`, read from `source`, into `target` of `output`, its time stamps moved
// `shift` seconds earlier (the start of a trimmed span) and put in the target's time base.
// The packet is left empty. 0 or the FFmpeg error.
int write(AVFormatContext* output, AVPacket* packet, const AVStream* source, const AVStream* target, double shift = 0);

} // namespace PacketCopy

} // namespace zorv
