/*
 * Chooses HEVC or H.264 from the frame size, takes the bit rate from RecordingMath, and sets a key
 * frame every 2 × fps frames, which is every two seconds.
 */
#include "core/recording/VideoEncoding.h"

#include "core/recording/RecordingMath.h"

namespace zorv {

VideoEncoding VideoEncoding::choose(int width, int height, int fps)
{
    return { RecordingMath::needsHEVC(width, height) ? VideoCodec::hevc : VideoCodec::h264,
        RecordingMath::bitRate(width, height, fps), 2 * fps, fps };
}

} // namespace zorv
