#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace zorv {

// Writes RGBA pictures of one size as an animated GIF that loops forever, every picture shown for
// the same delay, with one palette chosen for the whole animation. Pictures wait in a scratch file
// (rows unchanged from the picture before are not stored again), so memory stays at a few pictures
// however long the GIF. The GIF is written beside the destination under a temporary name and only
// takes the destination's name once complete: a failed or abandoned GIF leaves nothing behind.
// One thread at a time. Made by the video engine.
class GifWriter {
public:
    // The largest side accepted; a GIF can't store more than 65535.
    static constexpr int maxSide = 16384;

    // `frameDelay` in seconds, stored in whole hundredths (at least 0.02 s, as browsers show it).
    static Expected<std::unique_ptr<GifWriter>, RecordingError> create(
        const std::filesystem::path& path, int width, int height, double frameDelay);
    // Abandons the GIF unless it was finished.
    virtual ~GifWriter() = default;

    // Adds a picture of the writer's size: straight RGBA rows `stride` bytes apart.
    virtual std::optional<RecordingError> add(const std::uint8_t* rgba, std::size_t stride) = 0;
    virtual std::optional<RecordingError> add(const RgbaImage& picture) = 0;
    // Encodes the pictures and puts the GIF at its destination. Without any picture, noFrames.
    // `onProgress`, when set, hears 0 … 1 of the encoding after each picture; returning false
    // stops it with cancelled, leaving nothing at the destination.
    virtual std::optional<RecordingError> finish(const std::function<bool(double)>& onProgress = {}) = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual long long frameCount() const = 0;
};

} // namespace zorv
