#include "core/text/RecognitionPrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace zorv {

GreyImage RecognitionPrep::grey(const RgbaImage& image, std::vector<std::uint8_t> memory)
{
    GreyImage out;
    if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
        return out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(memory);
    out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const std::uint8_t* p = image.pixels.data();
    for (std::uint8_t& g : out.pixels) {
        const unsigned luma = (306u * p[0] + 601u * p[1] + 117u * p[2] + 512u) >> 10;
        const unsigned alpha = p[3];
        // Screens are opaque: the blend over white is then the luminance itself.
        g = alpha == 255u ? static_cast<std::uint8_t>(luma)
                          : static_cast<std::uint8_t>((luma * alpha + 255u * (255u - alpha) + 127u) / 255u);
        p += 4;
    }
    return out;
}

namespace {

using Histogram = std::array<std::uint64_t, 256>;

// The threshold that best splits the histogram into two classes (Otsu).
std::uint8_t otsuThreshold(const Histogram& histogram)
{
    double total = 0;
    for (std::uint64_t count : histogram)
        total += static_cast<double>(count);
    if (total == 0)
        return 127;
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += static_cast<double>(i) * histogram[i];
    double below = 0, sumBelow = 0, best = -1;
    int threshold = 127;
    for (int t = 0; t < 256; ++t) {
        below += histogram[t];
        sumBelow += static_cast<double>(t) * histogram[t];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double meanBelow = sumBelow / below;
        const double meanAbove = (sumAll - sumBelow) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return static_cast<std::uint8_t>(threshold);
}

Histogram histogramOf(const GreyImage& image)
{
    Histogram histogram {};
    for (std::uint8_t g : image.pixels)
        ++histogram[g];
    return histogram;
}

} // namespace

std::uint8_t RecognitionPrep::splitThreshold(const GreyImage& image)
{
    return otsuThreshold(histogramOf(image));
}

namespace {

// Whether each row holds ink: a little of it, not one stray pixel. Ink is the side of
// `threshold` the ground is not on.
std::vector<bool> inkRows(const GreyImage& image, std::uint8_t threshold, bool lightInk)
{
    const int minInk = std::max(1, image.width / 2000);
    std::vector<bool> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        int ink = 0;
        for (int x = 0; x < image.width && ink < minInk; ++x)
            ink += lightInk ? row[x] > threshold : row[x] <= threshold;
        rows[static_cast<std::size_t>(y)] = ink >= minInk;
    }
    return rows;
}

} // namespace

RecognitionPlan RecognitionPrep::plan(const GreyImage& image)
{
    RecognitionPlan plan;
    if (image.isEmpty())
        return plan;
    const std::uint8_t threshold = splitThreshold(image);
    std::size_t dark = 0;
    for (std::uint8_t g : image.pixels)
        dark += g <= threshold;
    // The ground is the larger class; the ink the smaller.
    plan.invert = dark * 2 > image.pixels.size();

    // Runs of rows that hold ink are lines of text; their median height is the line height.
    const std::vector<bool> ink = inkRows(image, threshold, plan.invert);
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= image.height; ++y) {
        if (y < image.height && ink[static_cast<std::size_t>(y)]) {
            ++run;
        } else {
            if (run >= 3)
                runs.push_back(run);
            run = 0;
        }
    }
    if (!runs.empty()) {
        std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2), runs.end());
        plan.lineHeight = runs[runs.size() / 2];
    }
    if (plan.lineHeight > 0 && plan.lineHeight < readableLineHeight)
        plan.scale = std::clamp(std::ceil(2.0 * targetLineHeight / plan.lineHeight) / 2, 1.0, maxUpscale);
    const double pixels = static_cast<double>(image.width) * image.height;
    if (pixels * plan.scale * plan.scale > static_cast<double>(maxPixels))
        plan.scale = std::sqrt(static_cast<double>(maxPixels) / pixels);
    return plan;
}

namespace {

// How many times a row crosses between the two sides of `threshold`.
std::int64_t rowStrokes(const std::uint8_t* row, int width, std::uint8_t threshold)
{
    std::int64_t edges = 0;
    for (int x = 1; x < width; ++x)
        edges += (row[x] <= threshold) != (row[x - 1] <= threshold);
    return edges;
}

} // namespace

std::int64_t RecognitionPrep::strokes(const GreyImage& image)
{
    if (image.isEmpty())
        return 0;
    const std::uint8_t threshold = splitThreshold(image);
    std::int64_t edges = 0;
    for (int y = 0; y < image.height; ++y)
        edges += rowStrokes(image.row(y), image.width, threshold);
    return edges;
}

std::vector<RecognitionPrep::Band> RecognitionPrep::bands(const GreyImage& image, int count, int minHeight)
{
    if (image.isEmpty())
        return {};
    minHeight = std::max(minHeight, 1);
    count = std::clamp(count, 1, std::max(1, image.height / minHeight));
    if (count == 1)
        return { { 0, image.height } };
    // The prepared image has dark ink on a light ground. A band takes about as long to read as
    // the text it holds, so the cuts share out the strokes (edges between ground and ink along
    // the rows) evenly rather than the rows: a screen whose text fills part of its height still
    // keeps every band busy, and a solid block counts for its edges alone.
    const std::uint8_t threshold = splitThreshold(image);
    const std::vector<bool> ink = inkRows(image, threshold, false);
    std::vector<std::int64_t> strokesAbove(static_cast<std::size_t>(image.height) + 1, 0);
    for (int y = 0; y < image.height; ++y)
        strokesAbove[static_cast<std::size_t>(y) + 1]
            = strokesAbove[static_cast<std::size_t>(y)] + rowStrokes(image.row(y), image.width, threshold);
    const std::int64_t strokes = strokesAbove.back();
    std::vector<Band> out;
    int top = 0;
    for (int cut = 1; cut < count; ++cut) {
        // The row above which this many shares of the strokes lie; by rows when there are none.
        int ideal = static_cast<int>(static_cast<std::int64_t>(image.height) * cut / count);
        if (strokes > 0)
            ideal = static_cast<int>(std::lower_bound(strokesAbove.begin(), strokesAbove.end(), strokes * cut / count)
                - strokesAbove.begin());
        ideal = std::clamp(ideal, top + minHeight, std::max(top + minHeight, image.height - minHeight));
        // The nearest blank row that leaves both sides at least `minHeight` tall.
        std::optional<int> best;
        for (int distance = 0; distance <= minHeight / 2 && !best; ++distance)
            for (int y : { ideal - distance, ideal + distance })
                if (!best && y - top >= minHeight && image.height - y >= minHeight && !ink[static_cast<std::size_t>(y)])
                    best = y;
        if (!best)
            continue;
        out.push_back({ top, *best - top });
        top = *best;
    }
    out.push_back({ top, image.height - top });
    return out;
}

namespace {

GreyImage upscaled(const GreyImage& image, int width, int height)
{
    GreyImage out { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height) };
    const double sx = static_cast<double>(image.width) / width;
    const double sy = static_cast<double>(image.height) / height;
    // Column weights once per image, not per pixel.
    std::vector<int> x0(width), x1(width);
    std::vector<int> wx(width);
    for (int x = 0; x < width; ++x) {
        const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.width - 1.0);
        x0[x] = static_cast<int>(fx);
        x1[x] = std::min(x0[x] + 1, image.width - 1);
        wx[x] = static_cast<int>(std::lround((fx - x0[x]) * 256));
    }
    for (int y = 0; y < height; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.height - 1.0);
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, image.height - 1);
        const int wy = static_cast<int>(std::lround((fy - y0) * 256));
        const std::uint8_t* a = image.row(y0);
        const std::uint8_t* b = image.row(y1);
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < width; ++x) {
            const int top = a[x0[x]] * (256 - wx[x]) + a[x1[x]] * wx[x];
            const int bottom = b[x0[x]] * (256 - wx[x]) + b[x1[x]] * wx[x];
            o[x] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
    }
    return out;
}

GreyImage downscaled(const GreyImage& image, int width, int height)
{
    GreyImage out { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height) };
    for (int y = 0; y < height; ++y) {
        const int top = static_cast<int>(static_cast<std::int64_t>(y) * image.height / height);
        const int bottom
            = std::max(top + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * image.height / height));
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < width; ++x) {
            const int left = static_cast<int>(static_cast<std::int64_t>(x) * image.width / width);
            const int right
                = std::max(left + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * image.width / width));
            std::uint64_t sum = 0;
            for (int sy = top; sy < bottom; ++sy) {
                const std::uint8_t* row = image.row(sy);
                for (int sx = left; sx < right; ++sx)
                    sum += row[sx];
            }
            const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) * (right - left);
            o[x] = static_cast<std::uint8_t>((sum + count / 2) / count);
        }
    }
    return out;
}

} // namespace

GreyImage RecognitionPrep::prepared(GreyImage image, const RecognitionPlan& plan)
{
    if (image.isEmpty())
        return image;
    if (plan.invert)
        for (std::uint8_t& g : image.pixels)
            g = static_cast<std::uint8_t>(255 - g);
    const double scale = std::isfinite(plan.scale) && plan.scale > 0 ? plan.scale : 1;
    if (scale == 1)
        return image;
    const int width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    return scale > 1 ? upscaled(image, width, height) : downscaled(image, width, height);
}

namespace {

// Contrast below this many grey levels is shading, not ink.
constexpr int kMinInkContrast = 24;

} // namespace

std::optional<RecognitionPrep::Band> RecognitionPrep::inked(const GreyImage& image, Band band)
{
    band.top = std::clamp(band.top, 0, image.height);
    band.height = std::clamp(band.height, 0, image.height - band.top);
    if (image.isEmpty() || band.height < 1)
        return std::nullopt;
    const std::uint8_t* first = image.row(band.top);
    const std::size_t count = static_cast<std::size_t>(image.width) * band.height;
    const auto [lo, hi] = std::minmax_element(first, first + count);
    if (*hi - *lo < kMinInkContrast)
        return std::nullopt;
    GreyImage rows { image.width, band.height, std::vector<std::uint8_t>(first, first + count) };
    const std::vector<bool> ink = inkRows(rows, splitThreshold(rows), false);
    const auto top = std::find(ink.begin(), ink.end(), true);
    if (top == ink.end())
        return std::nullopt;
    const auto bottom = std::find(ink.rbegin(), ink.rend(), true);
    const int from = static_cast<int>(top - ink.begin());
    const int to = band.height - static_cast<int>(bottom - ink.rbegin());
    // A few blank rows stay around the ink: the engine reads a line better with a margin.
    const int margin = 4;
    const int newTop = std::max(0, from - margin);
    const int newBottom = std::min(band.height, to + margin);
    return Band { band.top + newTop, newBottom - newTop };
}

std::vector<RecognitionPrep::Column> RecognitionPrep::columns(const GreyImage& image, Band band, int minGutter)
{
    band.top = std::clamp(band.top, 0, image.height);
    band.height = std::clamp(band.height, 0, image.height - band.top);
    if (image.isEmpty() || band.height < 1)
        return {};
    // Dark ink on a light ground, split as the band's own pixels split.
    Histogram histogram {};
    for (int y = band.top; y < band.top + band.height; ++y)
        for (const std::uint8_t* p = image.row(y); p != image.row(y) + image.width; ++p)
            ++histogram[*p];
    const auto lo = std::find_if(histogram.begin(), histogram.end(), [](std::uint64_t n) { return n != 0; });
    const auto hi = std::find_if(histogram.rbegin(), histogram.rend(), [](std::uint64_t n) { return n != 0; });
    if ((255 - (hi - histogram.rbegin())) - (lo - histogram.begin()) < kMinInkContrast)
        return {};
    const std::uint8_t threshold = otsuThreshold(histogram);
    std::vector<std::int64_t> ink(static_cast<std::size_t>(image.width), 0);
    for (int y = band.top; y < band.top + band.height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width; ++x)
            ink[static_cast<std::size_t>(x)] += row[x] <= threshold;
    }
    // Runs of ink columns, joined across gaps narrower than a gutter (spaces between words).
    minGutter = std::max(minGutter, 1);
    std::vector<Column> out;
    std::vector<int> ends;
    for (int x = 0; x < image.width; ++x) {
        const std::int64_t here = ink[static_cast<std::size_t>(x)];
        if (here == 0)
            continue;
        if (ends.empty() || x - ends.back() >= minGutter) {
            out.push_back({ x, 0, 0 });
            ends.push_back(x);
        }
        out.back().ink += here;
        ends.back() = x + 1;
    }
    // A few blank columns stay around the ink, as rows do around a band's, but never more than
    // half a gutter: columns don't overlap.
    const int margin = 4;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int left = std::max(i == 0 ? 0 : (ends[i - 1] + out[i].left) / 2, out[i].left - margin);
        const int right
            = std::min(i + 1 == out.size() ? image.width : (ends[i] + out[i + 1].left) / 2, ends[i] + margin);
        out[i].left = left;
        out[i].width = right - left;
    }
    return out;
}

namespace {

enum class CellKind { flat, ink, picture };

// What cell (`cx`, `cy`) of `size` pixels holds: no contrast to speak of, ink on a ground, or a
// picture's grain and gradients.
CellKind cellKind(const GreyImage& image, int cx, int cy, int size)
{
    const int x0 = cx * size, y0 = cy * size;
    const int x1 = std::min(image.width, x0 + size), y1 = std::min(image.height, y0 + size);
    int lo = 255, hi = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = x0; x < x1; ++x) {
            lo = std::min<int>(lo, row[x]);
            hi = std::max<int>(hi, row[x]);
        }
    }
    if (hi - lo < kMinInkContrast)
        return CellKind::flat;
    // Ink on a ground leaves few values between the two; grain and gradients spread out.
    const int quarter = (hi - lo) / 4;
    int between = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = x0; x < x1; ++x)
            between += row[x] > lo + quarter && row[x] < hi - quarter;
    }
    return between * 10 > (x1 - x0) * (y1 - y0) * 4 ? CellKind::picture : CellKind::ink;
}

// Joined cells that share a kind, of a grid `columns` wide whose kinds are `kinds` (row after
// row; kind 0 joins nothing): each stretch's kind, bounding cells (inclusive) and cell count.
// Joined side by side and one above another; with `diagonals`, corner to corner too.
struct CellStretch {
    std::uint8_t kind;
    int left, top, right, bottom;
    std::int64_t cells;
};

std::vector<CellStretch> cellStretches(const std::vector<std::uint8_t>& kinds, int columns, bool diagonals)
{
    const int rows = columns > 0 ? static_cast<int>(kinds.size() / static_cast<std::size_t>(columns)) : 0;
    std::vector<CellStretch> out;
    std::vector<char> seen(kinds.size(), 0);
    std::vector<std::pair<int, int>> stack;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            const std::size_t start = static_cast<std::size_t>(cy) * columns + cx;
            if (kinds[start] == 0 || seen[start])
                continue;
            CellStretch stretch { kinds[start], cx, cy, cx, cy, 0 };
            seen[start] = 1;
            stack.assign(1, { cx, cy });
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                ++stretch.cells;
                stretch.left = std::min(stretch.left, x), stretch.right = std::max(stretch.right, x);
                stretch.top = std::min(stretch.top, y), stretch.bottom = std::max(stretch.bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx != 0 && dy != 0 && !diagonals) || nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                            continue;
                        const std::size_t next = static_cast<std::size_t>(ny) * columns + nx;
                        if (!seen[next] && kinds[next] == stretch.kind) {
                            seen[next] = 1;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
            out.push_back(stretch);
        }
    return out;
}

// The pixels of cells [left, right] x [top, bottom] of `size`, cut to the image.
PixelRect cellBox(const GreyImage& image, const CellStretch& stretch, int size)
{
    return { stretch.left * size, stretch.top * size,
        std::min(image.width, (stretch.right + 1) * size) - stretch.left * size,
        std::min(image.height, (stretch.bottom + 1) * size) - stretch.top * size };
}

} // namespace

namespace {

// The image's commonest grey: its ground.
int commonestGrey(const GreyImage& image)
{
    const Histogram histogram = histogramOf(image);
    return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

enum class LineKind { plain, picture, other };

// What the pixels [from, to) of row (or with `column`, column) `line` hold: no contrast to speak
// of, mostly (three in four) other greys than the page's `ground` (a picture's), or something
// else (ink).
LineKind lineKind(const GreyImage& image, int line, int from, int to, bool column, int ground)
{
    int lo = 255, hi = 0, off = 0;
    for (int i = from; i < to; ++i) {
        const int g = column ? image.row(i)[line] : image.row(line)[i];
        lo = std::min(lo, g);
        hi = std::max(hi, g);
        off += std::abs(g - ground) >= kMinInkContrast;
    }
    if (hi - lo < kMinInkContrast)
        return LineKind::plain;
    return 4 * off >= 3 * (to - from) ? LineKind::picture : LineKind::other;
}

// Moves the edges of `box` onto a picture's own: out through lines of picture, by at most
// `reach` pixels, until the line just beyond each is plain (or the image ends), then in past
// plain lines. False when an edge meets anything else first (a caption touching a photo) or
// finds no plain line within reach.
bool frame(const GreyImage& image, PixelRect& box, int reach, int ground)
{
    const int x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
    int left = x0, top = y0, right = x1, bottom = y1;
    const auto row = [&](int y) { return lineKind(image, y, left, right, false, ground); };
    const auto column = [&](int x) { return lineKind(image, x, top, bottom, true, ground); };
    // Each edge's span follows the others' as they move; a few rounds settle them.
    for (int round = 0; round < 4; ++round) {
        const int before = left + top + right + bottom;
        while (top > 0 && y0 - top < reach && row(top - 1) == LineKind::picture)
            --top;
        while (bottom < image.height && bottom - y1 < reach && row(bottom) == LineKind::picture)
            ++bottom;
        while (left > 0 && x0 - left < reach && column(left - 1) == LineKind::picture)
            --left;
        while (right < image.width && right - x1 < reach && column(right) == LineKind::picture)
            ++right;
        if (left + top + right + bottom == before)
            break;
    }
    if ((top > 0 && row(top - 1) != LineKind::plain) || (bottom < image.height && row(bottom) != LineKind::plain)
        || (left > 0 && column(left - 1) != LineKind::plain)
        || (right < image.width && column(right) != LineKind::plain))
        return false;
    while (bottom - top > 1 && row(top) == LineKind::plain)
        ++top;
    while (bottom - top > 1 && row(bottom - 1) == LineKind::plain)
        --bottom;
    while (right - left > 1 && column(left) == LineKind::plain)
        ++left;
    while (right - left > 1 && column(right - 1) == LineKind::plain)
        --right;
    box = { left, top, right - left, bottom - top };
    return true;
}

} // namespace

std::vector<RecognitionPrep::Picture> RecognitionPrep::pictures(const GreyImage& image, int minSide)
{
    constexpr int kCell = 16;
    if (image.isEmpty())
        return {};
    const int columns = (image.width + kCell - 1) / kCell;
    const int rows = (image.height + kCell - 1) / kCell;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(columns) * rows, 0);
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx)
            cells[static_cast<std::size_t>(cy) * columns + cx] = cellKind(image, cx, cy, kCell) == CellKind::picture;
    // A photo's cells fill its frame; an L of pictures or scattered grain (dense small type) don't.
    constexpr double kFilled = 0.8;
    int ground = -1; // the page's, measured when first needed
    std::vector<Picture> out;
    const int minCells = std::max(1, minSide / kCell);
    for (const CellStretch& stretch : cellStretches(cells, columns, true)) {
        const int across = stretch.right - stretch.left + 1, down = stretch.bottom - stretch.top + 1;
        if (across < minCells || down < minCells || stretch.cells < minCells * minCells)
            continue;
        Picture picture { cellBox(image, stretch, kCell) };
        if (ground < 0)
            ground = commonestGrey(image);
        PixelRect box = picture.box;
        if (frame(image, box, kCell, ground)) {
            // The cells wholly inside the frame.
            const int cx0 = (box.x + kCell - 1) / kCell, cx1 = (box.x + box.width) / kCell;
            const int cy0 = (box.y + kCell - 1) / kCell, cy1 = (box.y + box.height) / kCell;
            std::int64_t inside = 0, filled = 0;
            for (int cy = cy0; cy < cy1; ++cy)
                for (int cx = cx0; cx < cx1; ++cx) {
                    ++inside;
                    filled += cells[static_cast<std::size_t>(cy) * columns + cx];
                }
            if (inside > 0 && static_cast<double>(filled) >= kFilled * static_cast<double>(inside))
                picture = { box, true };
        }
        out.push_back(picture);
    }
    return out;
}

std::vector<PixelRect> RecognitionPrep::unreadInk(
    const GreyImage& image, const std::vector<PixelRect>& read, int cellSize, int maxHeight, std::size_t maxBoxes)
{
    if (image.isEmpty() || cellSize < 1)
        return {};
    const int columns = (image.width + cellSize - 1) / cellSize;
    const int rows = (image.height + cellSize - 1) / cellSize;
    enum Cell : std::uint8_t { blank, ink, covered };
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(columns) * rows, blank);
    const auto at = [&](int cx, int cy) -> std::uint8_t& { return cells[static_cast<std::size_t>(cy) * columns + cx]; };

    for (const PixelRect& box : read) {
        // Cells whose centre lies in the box.
        const int cx0 = std::max(0, (box.x - cellSize / 2 + cellSize - 1) / cellSize);
        const int cy0 = std::max(0, (box.y - cellSize / 2 + cellSize - 1) / cellSize);
        const int cx1 = std::min(columns, (box.x + box.width - cellSize / 2 + cellSize - 1) / cellSize);
        const int cy1 = std::min(rows, (box.y + box.height - cellSize / 2 + cellSize - 1) / cellSize);
        for (int cy = cy0; cy < cy1; ++cy)
            for (int cx = cx0; cx < cx1; ++cx)
                at(cx, cy) = covered;
    }

    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            // What is read already isn't measured: on a page of text that is most of it.
            if (at(cx, cy) == covered)
                continue;
            if (cellKind(image, cx, cy, cellSize) == CellKind::ink)
                at(cx, cy) = ink;
        }
    struct Found {
        PixelRect box;
        std::int64_t cells = 0;
    };
    std::vector<Found> found;
    for (std::uint8_t& cell : cells)
        cell = cell == ink;
    for (const CellStretch& stretch : cellStretches(cells, columns, true)) {
        // A lone cell is a stray mark or the end of a rule, not something to read.
        if (stretch.cells < 2)
            continue;
        const PixelRect box = cellBox(image, stretch, cellSize);
        if (box.height > maxHeight)
            continue;
        found.push_back({ box, stretch.cells });
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.cells > b.cells; });
    std::vector<PixelRect> out;
    for (std::size_t i = 0; i < found.size() && i < maxBoxes; ++i)
        out.push_back(found[i].box);
    return out;
}

RecognitionPrep::Grounds RecognitionPrep::grounds(const GreyImage& image, int minWidth, int minHeight)
{
    // A pixel this far from either end is a ground's (text on it is not); a cell belongs to a
    // ground when most of its pixels do.
    constexpr int kGroundReach = 96;
    constexpr int kCell = 16;
    // An area's cells fill at least this share of its box: windows are rectangles, the page
    // around them is not.
    constexpr double kRectangular = 0.8;
    Grounds out;
    if (image.isEmpty())
        return out;
    const auto isDark = [](std::uint8_t g) { return g <= kGroundReach; };
    const auto isLight = [](std::uint8_t g) { return g >= 255 - kGroundReach; };
    const int columns = (image.width + kCell - 1) / kCell;
    const int rows = (image.height + kCell - 1) / kCell;
    enum : std::uint8_t { neither, dark, light };
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(columns) * rows, neither);
    {
        std::vector<int> darkCount(static_cast<std::size_t>(columns)), lightCount(static_cast<std::size_t>(columns));
        for (int cy = 0; cy < rows; ++cy) {
            std::fill(darkCount.begin(), darkCount.end(), 0);
            std::fill(lightCount.begin(), lightCount.end(), 0);
            const int y1 = std::min(image.height, (cy + 1) * kCell);
            for (int y = cy * kCell; y < y1; ++y) {
                const std::uint8_t* row = image.row(y);
                for (int x = 0; x < image.width; ++x) {
                    darkCount[static_cast<std::size_t>(x / kCell)] += isDark(row[x]);
                    lightCount[static_cast<std::size_t>(x / kCell)] += isLight(row[x]);
                }
            }
            for (int cx = 0; cx < columns; ++cx) {
                const int pixels = (std::min(image.width, (cx + 1) * kCell) - cx * kCell) * (y1 - cy * kCell);
                std::uint8_t& cell = cells[static_cast<std::size_t>(cy) * columns + cx];
                if (2 * darkCount[static_cast<std::size_t>(cx)] > pixels)
                    cell = dark;
                else if (2 * lightCount[static_cast<std::size_t>(cx)] > pixels)
                    cell = light;
            }
        }
    }
    // Joined cells of one ground, side by side or one above another.
    using Component = CellStretch;
    const std::vector<Component> components = cellStretches(cells, columns, false);
    if (components.empty())
        return out;
    const auto rectangular = [&](const Component& component) {
        const std::int64_t boxCells
            = static_cast<std::int64_t>(component.right - component.left + 1) * (component.bottom - component.top + 1);
        return static_cast<double>(component.cells) >= kRectangular * static_cast<double>(boxCells);
    };
    // The page is the largest stretch of one ground that isn't a window: not a rectangle, or
    // reaching across the whole image. Failing one, the largest.
    const auto pageLike = [&](const Component& component) {
        return !rectangular(component)
            || (10 * (component.right - component.left + 1) >= 9 * columns
                && 10 * (component.bottom - component.top + 1) >= 9 * rows);
    };
    const Component* page = nullptr;
    for (const Component& component : components)
        if (pageLike(component) && (!page || component.cells > page->cells))
            page = &component;
    if (!page)
        page = &*std::max_element(components.begin(), components.end(),
            [](const Component& a, const Component& b) { return a.cells < b.cells; });
    out.darkPage = page->kind == dark;
    const std::uint8_t other = out.darkPage ? light : dark;
    const auto isOther = [&](std::uint8_t g) { return out.darkPage ? isLight(g) : isDark(g); };
    // Whether most of row `y` (or column `x`) of `box` is of the area's ground.
    const auto otherRow = [&](const PixelRect& box, int y) {
        const std::uint8_t* row = image.row(y);
        return 2 * std::count_if(row + box.x, row + box.x + box.width, isOther) > box.width;
    };
    const auto otherColumn = [&](const PixelRect& box, int x) {
        int count = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            count += isOther(image.row(y)[x]);
        return 2 * count > box.height;
    };
    for (const Component& component : components) {
        if (component.kind != other || !rectangular(component))
            continue;
        // The cells' edges lie within a cell of the ground's: out to the first rows and columns
        // mostly of another ground, then in to the first mostly of this one.
        PixelRect box = cellBox(image, component, kCell);
        if (box.width < minWidth - 2 * kCell || box.height < minHeight - 2 * kCell)
            continue;
        for (int grow = 0; grow < kCell && box.x > 0 && otherColumn(box, box.x - 1); ++grow)
            --box.x, ++box.width;
        for (int grow = 0; grow < kCell && box.x + box.width < image.width && otherColumn(box, box.x + box.width);
             ++grow)
            ++box.width;
        for (int grow = 0; grow < kCell && box.y > 0 && otherRow(box, box.y - 1); ++grow)
            --box.y, ++box.height;
        for (int grow = 0; grow < kCell && box.y + box.height < image.height && otherRow(box, box.y + box.height);
             ++grow)
            ++box.height;
        while (box.width > 0 && !otherColumn(box, box.x))
            ++box.x, --box.width;
        while (box.width > 0 && !otherColumn(box, box.x + box.width - 1))
            --box.width;
        while (box.height > 0 && !otherRow(box, box.y))
            ++box.y, --box.height;
        while (box.height > 0 && !otherRow(box, box.y + box.height - 1))
            --box.height;
        if (box.width >= minWidth && box.height >= minHeight)
            out.areas.push_back(box);
    }
    std::stable_sort(out.areas.begin(), out.areas.end(), [](const PixelRect& a, const PixelRect& b) {
        return static_cast<std::int64_t>(a.width) * a.height > static_cast<std::int64_t>(b.width) * b.height;
    });
    return out;
}

GreyImage RecognitionPrep::normalizedCrop(const GreyImage& image, PixelRect box, int margin)
{
    const int x0 = std::clamp(box.x, 0, image.width), y0 = std::clamp(box.y, 0, image.height);
    const int x1 = std::clamp(box.x + box.width, x0, image.width);
    const int y1 = std::clamp(box.y + box.height, y0, image.height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    std::array<std::uint32_t, 256> histogram {};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ++histogram[image.row(y)[x]];
    const std::uint64_t total = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
    int lo = 0, hi = 255, median = 0;
    while (histogram[static_cast<std::size_t>(lo)] == 0)
        ++lo;
    while (histogram[static_cast<std::size_t>(hi)] == 0)
        --hi;
    for (std::uint64_t seen = 0; median < 256; ++median) {
        seen += histogram[static_cast<std::size_t>(median)];
        if (seen * 2 >= total)
            break;
    }
    if (hi - lo < kMinInkContrast)
        return {};
    // The ground is the commonest side; the ink lies furthest from it.
    const int ground = median;
    const int inkLevel = hi - ground > ground - lo ? hi : lo;
    const int span = std::abs(inkLevel - ground);
    if (span < kMinInkContrast / 2)
        return {};
    margin = std::max(margin, 0);
    GreyImage out { x1 - x0 + 2 * margin, y1 - y0 + 2 * margin, {} };
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 255);
    const bool lightInk = inkLevel > ground;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* from = image.row(y);
        std::uint8_t* to = out.row(y - y0 + margin) + margin;
        for (int x = x0; x < x1; ++x) {
            const int towardsInk = lightInk ? from[x] - ground : ground - from[x];
            const int level = std::clamp(towardsInk * 255 / span, 0, 255);
            to[x - x0] = static_cast<std::uint8_t>(255 - level);
        }
    }
    return out;
}

} // namespace zorv
