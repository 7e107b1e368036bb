/*
 * Builds the tall image of a scrolling capture from the first frame, the strips of newly revealed
 * rows cut from later frames, and the last frame's fixed bottom. segments lays out which rows come
 * from which frame. totalHeight and heightLimit bound the result, and revealedRows cuts each
 * strip. compose checks every input, refuses a result taller than may be held, then copies the
 * planned rows from top to bottom: the first frame above its fixed bottom, each strip, then the
 * fixed bottom once.
 */
#include "core/capture/StitchPlan.h"

#include "core/annotation/CanvasLimits.h"

#include <algorithm>

namespace zorv {

namespace {

bool wellFormed(const RgbaImage& image)
{
    return !image.isEmpty() && image.pixels.size() == image.rowBytes() * static_cast<std::size_t>(image.height);
}

StitchFailure failure(std::string reason)
{
    return StitchFailure { std::move(reason) };
}

} // namespace

namespace StitchPlan {

// Example: frame height 600, fixed bottom 50, offsets {100, 80} give segments (frame 0, rows 0 to
// 549), (1, rows 450 to 549), (2, rows 470 to 549) and (2, rows 550 to 599), 780 rows in all.
std::vector<StitchSegment> segments(
    std::int64_t frameHeight, const std::vector<std::int64_t>& offsets, std::int64_t staticBottom)
{
    const std::int64_t moving = frameHeight - staticBottom; // rows above the fixed bottom
    std::vector<StitchSegment> plan;
    plan.reserve(offsets.size() + 2);
    plan.push_back({ 0, 0, moving });
    std::int64_t frame = 0;
    for (const std::int64_t offset : offsets)
        plan.push_back({ ++frame, moving - offset, offset });
    if (staticBottom > 0)
        plan.push_back({ frame, moving, staticBottom });
    return plan;
}

// The fixed bottom is counted once, within frameHeight; each offset adds exactly the rows its
// strip reveals.
std::int64_t totalHeight(std::int64_t frameHeight, const std::vector<std::int64_t>& offsets)
{
    std::int64_t total = frameHeight;
    for (const std::int64_t offset : offsets)
        total += offset;
    return total;
}

// A width below 1 gives 0 and keeps the division defined; otherwise the limit is the lower of the
// canvas side and the pixel budget divided by one row's width.
std::int64_t heightLimit(std::int64_t width)
{
    if (width < 1)
        return 0;
    const auto side = static_cast<std::int64_t>(CanvasLimits::maxSide);
    const auto pixels = static_cast<std::int64_t>(CanvasLimits::maxPixels);
    return std::min(side, pixels / width);
}

std::optional<RgbaImage> revealedRows(const RgbaImage& frame, std::int64_t offset, std::int64_t staticBottom)
{
    // The strip is the `offset` rows just above the fixed bottom. For example, height 600, fixed
    // bottom 50 and offset 100 copy rows 450 to 549; a range reaching outside the frame is
    // refused.
    if (!wellFormed(frame) || offset < 1 || staticBottom < 0 || offset + staticBottom > frame.height)
        return std::nullopt;
    const auto first = static_cast<int>(frame.height - staticBottom - offset);
    RgbaImage strip;
    strip.width = frame.width;
    strip.height = static_cast<int>(offset);
    strip.pixels.assign(frame.row(first), frame.row(first) + frame.rowBytes() * static_cast<std::size_t>(offset));
    return strip;
}

Expected<RgbaImage, StitchFailure> compose(const RgbaImage& first, const std::vector<RgbaImage>& strips,
    const RgbaImage& last, std::int64_t staticBottom, std::optional<std::int64_t> maxHeight)
{
    if (!wellFormed(first))
        return Unexpected(failure("the first frame is empty"));
    if (staticBottom < 0 || staticBottom >= first.height)
        return Unexpected(failure("the fixed bottom does not fit the frame"));
    if (staticBottom > 0 && (!wellFormed(last) || last.width != first.width || last.height != first.height))
        return Unexpected(failure("the last frame differs in size from the first"));

    std::vector<std::int64_t> offsets;
    offsets.reserve(strips.size());
    for (const RgbaImage& strip : strips) {
        if (!wellFormed(strip) || strip.width != first.width)
            return Unexpected(failure("a strip differs in width from the first frame"));
        offsets.push_back(strip.height);
    }
    // Checked before the bitmap exists: a long capture must not ask for unbounded memory.
    const std::int64_t height = totalHeight(first.height, offsets);
    // A requested maxHeight can only lower the holdable limit, never raise it.
    if (height > std::min(maxHeight.value_or(heightLimit(first.width)), heightLimit(first.width)))
        return Unexpected(failure("the stitched image would be " + std::to_string(first.width) + " x "
            + std::to_string(height) + " pixels, more than can be held"));

    const std::vector<StitchSegment> plan = segments(first.height, offsets, staticBottom);
    RgbaImage out;
    out.width = first.width;
    out.height = static_cast<int>(height);
    // Filled by appending, so the bitmap's memory is written once rather than zeroed first.
    out.pixels.reserve(first.rowBytes() * static_cast<std::size_t>(height));
    const auto put = [&](const RgbaImage& source, std::int64_t start, std::int64_t count) {
        const std::uint8_t* from = source.row(static_cast<int>(start));
        out.pixels.insert(out.pixels.end(), from, from + source.rowBytes() * static_cast<std::size_t>(count));
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const StitchSegment& segment = plan[i];
        // Segment 0 comes from the first frame and segments 1 to strips.size() are whole strips. A
        // further segment is the fixed bottom, taken from the first frame when there are no
        // strips, since the plan then names frame 0.
        if (i == 0)
            put(first, segment.start, segment.count);
        else if (i <= strips.size())
            put(strips[i - 1], 0, segment.count); // a strip holds exactly its segment's rows
        else
            put(strips.empty() ? first : last, segment.start, segment.count);
    }
    return out;
}

} // namespace StitchPlan
} // namespace zorv
