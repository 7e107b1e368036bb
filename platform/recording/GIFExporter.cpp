#include "platform/recording/GIFExporter.h"

#include "core/recording/GIFPlan.h"
#include "platform/engines/GifWriter.h"
#include "platform/engines/VideoDecoder.h"

namespace zorv {

namespace {

constexpr double kGifFps = 15;
constexpr int kGifMaxWidth = 1000;

} // namespace

std::optional<RecordingError> GIFExporter::exportVideo(
    const std::filesystem::path& video, const std::filesystem::path& gif)
{
    std::optional<GIFPlan> plan;
    {
        auto probe = VideoDecoder::open(video, { std::nullopt, 1 });
        if (!probe)
            return probe.error();
        plan = GIFPlan::make((*probe)->duration(), (*probe)->width(), (*probe)->height(), kGifFps, kGifMaxWidth);
    }
    if (!plan)
        return RecordingError::noFrames();
    // Pictures are scaled as they are decoded, so full-size ones never reach the GIF.
    auto decoder = VideoDecoder::open(video, { PixelSize { plan->width, plan->height } });
    if (!decoder)
        return decoder.error();
    auto writer = GifWriter::create(gif, plan->width, plan->height, plan->frameDelay);
    if (!writer)
        return writer.error();

    // Each planned moment shows the latest picture that has started by then: pictures in
    // between are passed over unconverted, and once the video ends its last picture stays.
    DecodedFrame current;
    bool hasCurrent = false;
    const double base = (*decoder)->nextTime().value_or(0);
    for (double t : plan->frameTimes) {
        if ((*decoder)->advanceTo(base + t, current))
            hasCurrent = true;
        if (hasCurrent)
            if (auto failed = (*writer)->add(current.image))
                return failed;
    }
    // A video that stopped decoding partway is reported rather than turned into a short GIF.
    if (const auto& failed = (*decoder)->failure())
        return *failed;
    if (!hasCurrent)
        return RecordingError::noFrames();
    return (*writer)->finish();
}

} // namespace zorv
