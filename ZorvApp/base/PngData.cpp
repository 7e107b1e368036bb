#include "ZorvApp/base/PngData.h"

#include "ZorvApp/base/WorkerPools.h"
#include "platform/image/PngEncoder.h"

#include <cmath>
#include <memory>

namespace zorv {

namespace {

// The encoder's defaults (sub or up row by row, runs or matches strip by strip) were chosen on
// real screens; the strips are spread over the application's PNG threads.
PngOptions pngOptions(double scale)
{
    PngOptions options;
    options.dotsPerInch = 72 * (std::isfinite(scale) && scale > 0 ? scale : 1.0);
    return options;
}

} // namespace

std::optional<QByteArray> PngData::encode(const QImage& image, double scale, const std::atomic<bool>* stop)
{
    if (image.isNull())
        return std::nullopt;
    PngOptions options = pngOptions(scale);
    options.stop = stop;
    QByteArray bytes = encodePngData(image, options, &WorkerPools::current().png());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

PendingPng PngData::start(const QImage& image, double scale)
{
    return startTask(WorkerPools::current().encoding(), [image, scale] { return encode(image, scale); });
}

} // namespace zorv
