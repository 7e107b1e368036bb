#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace zorv {

// One thread's buffers and zlib state for PNG strips (see PngWorkers).
struct PngScratch {
    PngScratch() = default;
    ~PngScratch();
    PngScratch(const PngScratch&) = delete;
    PngScratch& operator=(const PngScratch&) = delete;

    // A raw deflate stream at this level and strategy, reset for a new strip; null when zlib
    // has no memory for it.
    z_stream* deflater(int level, int strategy);
    // Lets go of buffers a huge image grew, so what stays held is about a screen's strip.
    void trim();

    std::vector<std::uint8_t> filtered;
    std::vector<std::uint8_t> candidate;
    std::vector<std::uint8_t> current;
    std::vector<std::uint8_t> previous;
    std::vector<std::uint8_t> deflated;

private:
    z_stream stream_ {};
    bool ready_ = false;
    int level_ = -1;
    int strategy_ = -1;
};

} // namespace zorv
