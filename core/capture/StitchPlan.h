#pragma once

#include "core/image/RgbaImage.h"
#include "core/util/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// One horizontal strip of a stitched result: `count` rows of frame `frame` from row `start`.
// Frame 0 is the first frame; frame i the one that produced the i-th offset.
struct StitchSegment {
    std::int64_t frame = 0;
    std::int64_t start = 0;
    std::int64_t count = 0;

    bool operator==(const StitchSegment&) const = default;
};

// Why a stitched image was not made, for the log.
struct StitchFailure {
    std::string reason;

    bool operator==(const StitchFailure&) const = default;
};

// Which rows of which frame make up the tall result, and the result itself.
namespace StitchPlan {

// From the top of the result down: the first frame without its fixed bottom, the newly revealed
// rows of every later frame, and the fixed bottom once at the very end.
std::vector<StitchSegment> segments(
    std::int64_t frameHeight, const std::vector<std::int64_t>& offsets, std::int64_t staticBottom);

// frameHeight plus the sum of the offsets: the result's height in pixel rows.
std::int64_t totalHeight(std::int64_t frameHeight, const std::vector<std::int64_t>& offsets);

// The tallest result that may be allocated for frames `width` pixels wide: the editor's canvas
// limits, which also keep the bitmap within a fixed number of bytes. 0 for a width below 1.
std::int64_t heightLimit(std::int64_t width);

// The rows newly revealed by a frame that moved by `offset`: `offset` rows ending just above the
// fixed bottom. Empty when the offset does not fit the frame.
std::optional<RgbaImage> revealedRows(const RgbaImage& frame, std::int64_t offset, std::int64_t staticBottom);

// The stitched image: the first frame without its fixed bottom, each strip in order, and the fixed
// bottom of `last` (the last accepted frame). Every strip must be as wide as the first frame; the
// result must be at most `maxHeight` rows tall (heightLimit when absent). Refused otherwise,
// before anything is allocated for it.
Expected<RgbaImage, StitchFailure> compose(const RgbaImage& first, const std::vector<RgbaImage>& strips,
    const RgbaImage& last, std::int64_t staticBottom, std::optional<std::int64_t> maxHeight = std::nullopt);

} // namespace StitchPlan
} // namespace zorv
