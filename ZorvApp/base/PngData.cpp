#include "ZorvApp/base/PngData.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/WorkerPools.h"
#include "platform/image/PngEncoder.h"

#include <cmath>
#include <memory>

namespace zorv {

namespace {

// Screenshots compress best with the Sub filter at a low level; the encoder spreads strips of
// rows over the cores (see bench/CaptureBench.cpp).
PngOptions pngOptions(double scale)
{
    PngOptions options;
    options.level = 2;
    options.filter = PngFilter::sub;
    options.dotsPerInch = 72 * (std::isfinite(scale) && scale > 0 ? scale : 1.0);
    return options;
}

} // namespace

std::optional<QByteArray> PngData::encode(const QImage& image, double scale)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgba = asRgba8(image);
    if (rgba.isNull())
        return std::nullopt;
    std::vector<std::uint8_t> bytes = encodePng(rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()),
                                                rgba.width(), rgba.height(), pngOptions(scale));
    if (bytes.empty())
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

PendingPng PngData::start(const QImage& image, double scale)
{
    auto task = std::make_shared<std::packaged_task<std::optional<QByteArray>()>>(
        [image, scale] { return encode(image, scale); });
    PendingPng result = task->get_future().share();
    WorkerPools::current().encoding().start([task] { (*task)(); });
    return result;
}

} // namespace zorv
