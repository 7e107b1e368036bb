#pragma once

#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/AudioPackets.h"
#include "platform/engines/EngineError.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/GifWriter.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/engines/SoundPlayback.h"
#include "platform/engines/VideoDecoder.h"
#include "platform/engines/VideoRepair.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The video engine (FFmpeg, and libpulse for playing sound), made by the media module: it makes
// the writers, readers and converters the program uses, each behind its interface. The static
// factories of those interfaces are the program's ways to it (platform/engines/MediaEngine.cpp).
// Thread-safe.
class MediaEngine {
public:
    static constexpr const char* moduleFile = "zorvik-media.so";
    static constexpr const char* interfaceName = "zorv::MediaEngine";
    // What the engine uses of the program.
    class Host {
    public:
        virtual ~Host() = default;
        // A line of the program's log (core/util/Log.h): the engine has no log of its own.
        virtual void log(std::string_view text) = 0;
    };

    virtual ~MediaEngine() = default;
    virtual Expected<std::unique_ptr<Mp4Writer>, RecordingError> openMp4Writer(
        const std::filesystem::path& path, const Mp4WriterSettings& settings)
        = 0;
    virtual Expected<std::unique_ptr<VideoDecoder>, RecordingError> openVideoDecoder(
        const std::filesystem::path& path, const VideoDecoder::Options& options)
        = 0;
    virtual Expected<std::unique_ptr<GifWriter>, RecordingError> createGifWriter(
        const std::filesystem::path& path, int width, int height, double frameDelay)
        = 0;
    virtual Expected<std::unique_ptr<AudioPackets>, RecordingError> openAudioPackets(
        const std::filesystem::path& path, double start, double end)
        = 0;
    virtual std::unique_ptr<FrameConverter> makeFrameConverter(PixelSize output, PictureLayout layout, int threads) = 0;
    virtual std::unique_ptr<SoundPlayback> makeSoundPlayback(const std::filesystem::path& file) = 0;
    // AudioTrackMixer::mixDown.
    virtual std::optional<RecordingError> mixDown(const std::filesystem::path& file, const std::atomic<bool>* cancel)
        = 0;
    // VideoRepair::keepWholeFrames.
    virtual Expected<VideoRepair::WholeFrames, RecordingError> keepWholeFrames(
        const std::filesystem::path& file, const std::atomic<bool>* cancel)
        = 0;
};

// Loads the video engine without waiting; `loaded` hears, on any thread, why it can't be used or
// nothing when it can, after which the factories answer without waiting for it. For the main
// thread, which never waits for a load, ahead of the tasks that use it from their start (a
// recording, the recording editor's sound).
void loadMediaEngine(std::function<void(const std::optional<EngineError>&)> loaded);

// Whether the video engine's load has ended, with the engine or without: the factories then
// answer without waiting. Never waits.
bool mediaEngineLoaded();

// Why the video engine can't be used, loading it and waiting for that if need be; nothing when it
// can. For workers that check before they start (recovering unfinished recordings).
std::optional<EngineError> mediaEngineFailure();

} // namespace zorv
