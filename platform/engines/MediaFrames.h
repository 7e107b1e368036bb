#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv {

// What the recorder hands the encoders: the capture sources fill these, the engines only read them.

// One captured picture: BGRX bytes (blue, green, red, padding), rows `stride` bytes apart,
// stamped with the host clock at the moment it was taken.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bgrx;
    double time = 0; // host-clock seconds (see hostClockNow)
};

// A block of interleaved 32-bit float samples; `time` is the host time of its first sample.
struct AudioBlock {
    int channels = 0;
    std::vector<float> samples;
    double time = 0;

    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
};

inline constexpr int kRecordingSampleRate = 48'000;

} // namespace zorv
