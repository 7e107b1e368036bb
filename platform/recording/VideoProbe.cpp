#include "platform/recording/VideoProbe.h"

#include "platform/engines/VideoDecoder.h"

#include <algorithm>
#include <cmath>

namespace zorv::VideoProbe {

namespace {

bool isRegularFile(const std::filesystem::path& file)
{
    std::error_code error;
    // A pipe or a device in its place would block the reader.
    return std::filesystem::is_regular_file(file, error);
}

} // namespace

std::optional<double> duration(const std::filesystem::path& file)
{
    if (!isRegularFile(file))
        return std::nullopt;
    // Pictures need not be converted to be counted: the smallest output size will do.
    const auto decoder = VideoDecoder::open(file, { PixelSize { 16, 16 }, 1 });
    if (!decoder)
        return std::nullopt;
    const double stated = (*decoder)->duration();
    double length = stated > 0 && std::isfinite(stated) ? stated : 0;
    // A file cut short by a crash may state less than it holds: its last picture counts too.
    DecodedFrame last;
    if ((*decoder)->seek(std::max(length - 1, 0.0)) && (*decoder)->advanceTo(HUGE_VAL, last)) {
        const double rate = (*decoder)->frameRate();
        length = std::max(length, last.time + (rate > 0 && std::isfinite(rate) ? 1 / rate : 0));
    }
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    return length;
}

std::optional<RgbaImage> frame(const std::filesystem::path& file, double seconds, PixelSize maxSize)
{
    if (maxSize.width < 1 || maxSize.height < 1 || !std::isfinite(seconds) || !isRegularFile(file))
        return std::nullopt;
    PixelSize size;
    {
        const auto probe = VideoDecoder::open(file, { std::nullopt, 1 });
        if (!probe)
            return std::nullopt;
        const double w = (*probe)->width();
        const double h = (*probe)->height();
        const double factor = std::min({ maxSize.width / w, maxSize.height / h, 1.0 });
        size = { std::max(1, static_cast<int>(std::lround(w * factor))),
            std::max(1, static_cast<int>(std::lround(h * factor))) };
    }
    const auto decoder = VideoDecoder::open(file, { size, 1 });
    if (!decoder)
        return std::nullopt;
    (*decoder)->seek(std::max(seconds, 0.0));
    std::optional<DecodedFrame> picture = (*decoder)->next();
    if (!picture) {
        // Shorter than that: its last picture.
        (*decoder)->seek(0);
        while (std::optional<DecodedFrame> later = (*decoder)->next())
            picture = std::move(later);
    }
    if (!picture)
        return std::nullopt;
    return std::move(picture->image);
}

} // namespace zorv::VideoProbe
