#pragma once

namespace zorv {

enum class VideoCodec { h264, hevc };

// How a recording's video is compressed: H.264 High where it fits, HEVC beyond; an average bit
// rate from the pixel rate; a key frame at least every two seconds.
struct VideoEncoding {
    VideoCodec codec = VideoCodec::h264;
    int bitRate = 0; // bits per second
    int keyFrameInterval = 0; // frames
    int fps = 30;

    bool operator==(const VideoEncoding&) const = default;

    static VideoEncoding choose(int width, int height, int fps);
};

} // namespace zorv
