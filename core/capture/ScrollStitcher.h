#pragma once

#include "core/capture/GrayFrame.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zorv {

// Rows that stay put at the top and bottom of a scrolling region (a page header or footer).
struct StaticRows {
    std::int64_t top = 0;
    std::int64_t bottom = 0;

    bool operator==(const StaticRows&) const = default;
};

// Matching of two consecutive grey frames of one scrolling region. Pure functions. Frames of
// different sizes, or whose pixels don't hold width x height values, never match.
namespace ScrollStitcher {

// The mean absolute difference of the even rows of both frames, 0 to 255; 255 when the sizes
// differ or the frames are empty.
double meanDifference(const GrayFrame& a, const GrayFrame& b);

// Whether the frames count as the same picture: a mean difference strictly below 0.5.
bool isUnchanged(const GrayFrame& a, const GrayFrame& b);

// Whether `next` shows the band between the fixed rows of `prev` moved rather than in place: some
// shift lines the band up with at most a quarter of the difference it shows unmoved. A listing
// scrolled by whole lines differs from where it was in a few glyphs, too few for isUnchanged;
// a blinking caret or a ticking clock lines up no better shifted than in place.
bool isScrolled(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop, std::int64_t staticBottom);

// How many rows at the top and at the bottom are the same in both frames (each row's mean
// difference at most `tolerance`), each at most a third of the height; (0, 0) below 3 rows.
StaticRows staticRows(const GrayFrame& prev, const GrayFrame& next, double tolerance);

// How many rows the content between the fixed rows moved up from `prev` to `next`, or nothing
// when no shift lines the frames up within `maxMeanDifference`. Among shifts whose cost lies
// within 1/16 of a grey level of the best, `hint` picks the nearest (the smaller of two equally near).
std::optional<std::int64_t> scrollOffset(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop,
    std::int64_t staticBottom, std::optional<std::int64_t> hint, double maxMeanDifference);

// The same answer, found by costing every shift in full with plain loops. Kept as the reference
// the fast search is tested against.
std::optional<std::int64_t> scrollOffsetPlain(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop,
    std::int64_t staticBottom, std::optional<std::int64_t> hint, double maxMeanDifference);

// The sum of |a[i] - b[i]| over `count` bytes, in vector instructions where the processor has them.
std::uint64_t absoluteDifferenceSum(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);

} // namespace ScrollStitcher
} // namespace zorv
