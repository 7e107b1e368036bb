/*
 * Declares a GIF writer behind the media engine's GifWriter interface. Callers get one only
 * through create, then pass pictures one at a time to add, then call finish, which takes a
 * progress callback. Between calls the writer keeps the last picture added, a palette object fed
 * as each picture arrives, a descriptor for a scratch file and a possible recorded failure.
 */
#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/GifWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace zorv {

// The video engine's GIF writer (GifWriter).
class FfmpegGifWriter final : public GifWriter {
public:
    // The default constructor is private, so this is the only way to get a writer. Failure comes
    // back as a RecordingError, not a null pointer.
    static Expected<std::unique_ptr<FfmpegGifWriter>, RecordingError> create(
        const std::filesystem::path& path, int width, int height, double frameDelay);
    ~FfmpegGifWriter() override;
    // Copying is deleted so the scratch file descriptor has a single owner.
    FfmpegGifWriter(const FfmpegGifWriter&) = delete;
    FfmpegGifWriter& operator=(const FfmpegGifWriter&) = delete;

    std::optional<RecordingError> add(const std::uint8_t* rgba, std::size_t stride) override;
    std::optional<RecordingError> add(const RgbaImage& picture) override;
    std::optional<RecordingError> finish(const std::function<bool(double)>& onProgress) override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    long long frameCount() const override { return frames_; }

private:
    struct Filters;

    FfmpegGifWriter() = default;
    std::optional<RecordingError> fail(const std::string& what, int error);
    std::optional<RecordingError> writeGif(const std::function<bool(double)>& onProgress);
    void discard();

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int width_ = 0;
    int height_ = 0;
    // The GIF frame delay, in hundredths of a second.
    int delayHundredths_ = 7;
    long long frames_ = 0;
    int scratch_ = -1; // descriptor of the unnamed scratch file
    std::vector<std::uint8_t> previous_; // the last picture added, packed
    std::unique_ptr<Filters> palette_; // gathers the colours of every picture as it is added
    std::optional<RecordingError> failure_;
    bool done_ = false;
};

} // namespace zorv
