#include "core/text/RecognitionPrep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace zorv {

GreyImage RecognitionPrep::grey(const RgbaImage& image)
{
    GreyImage out;
    if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
        return out;
    out.width = image.width;
    out.height = image.height;
    out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const std::uint8_t* p = image.pixels.data();
    for (std::uint8_t& g : out.pixels) {
        const unsigned luma = (306u * p[0] + 601u * p[1] + 117u * p[2] + 512u) >> 10;
        const unsigned alpha = p[3];
        g = static_cast<std::uint8_t>((luma * alpha + 255u * (255u - alpha) + 127u) / 255u);
        p += 4;
    }
    return out;
}

std::uint8_t RecognitionPrep::splitThreshold(const GreyImage& image)
{
    std::array<std::uint64_t, 256> histogram {};
    for (std::uint8_t g : image.pixels)
        ++histogram[g];
    const double total = static_cast<double>(image.pixels.size());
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

std::vector<RecognitionPrep::Band> RecognitionPrep::bands(const GreyImage& image, int count, int minHeight)
{
    if (image.isEmpty())
        return {};
    minHeight = std::max(minHeight, 1);
    count = std::clamp(count, 1, std::max(1, image.height / minHeight));
    if (count == 1)
        return { { 0, image.height } };
    // The prepared image has dark ink on a light ground.
    const std::vector<bool> ink = inkRows(image, splitThreshold(image), false);
    std::vector<Band> out;
    int top = 0;
    for (int cut = 1; cut < count; ++cut) {
        const int ideal = static_cast<int>(static_cast<std::int64_t>(image.height) * cut / count);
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

GreyImage RecognitionPrep::prepared(const GreyImage& image, const RecognitionPlan& plan)
{
    if (image.isEmpty())
        return image;
    GreyImage source = image;
    if (plan.invert)
        for (std::uint8_t& g : source.pixels)
            g = static_cast<std::uint8_t>(255 - g);
    const double scale = std::isfinite(plan.scale) && plan.scale > 0 ? plan.scale : 1;
    if (scale == 1)
        return source;
    const int width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
    return scale > 1 ? upscaled(source, width, height) : downscaled(source, width, height);
}

} // namespace zorv
