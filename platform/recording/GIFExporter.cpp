#include "platform/recording/GIFExporter.h"

#include "core/recording/GIFPlan.h"
#include "platform/recording/GifWriter.h"
#include "platform/recording/VideoDecoder.h"

namespace zorv {

namespace {

constexpr double kGifFps = 15;
constexpr int kGifMaxWidth = 1000;
// A source picture belongs to a planned moment when it starts at most this much after it.
constexpr double kPickSlack = 0.0005;

} // namespace

std::optional<RecordingError> GIFExporter::exportVideo(
    const std::filesystem::path& video, const std::filesystem::path& gif)
{
    std::optional<GIFPlan> plan;
    {
        auto probe = VideoDecoder::open(video);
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

    DecodedFrame current;
    bool hasCurrent = false;
    DecodedFrame upcoming;
    bool hasUpcoming = (*decoder)->next(upcoming);
    const double base = hasUpcoming ? upcoming.time : 0;
    for (double t : plan->frameTimes) {
        // The latest picture that has started by this moment; pictures in between are skipped,
        // and once the video ends its last picture stays.
        while (hasUpcoming && upcoming.time - base <= t + kPickSlack) {
            std::swap(current, upcoming);
            hasCurrent = true;
            hasUpcoming = (*decoder)->next(upcoming);
        }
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
