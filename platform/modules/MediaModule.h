#pragma once

#include "platform/recording/AudioPackets.h"
#include "platform/recording/AudioTrackMixer.h"
#include "platform/recording/GifWriter.h"
#include "platform/recording/Mp4Writer.h"
#include "platform/recording/VideoDecoder.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zorv {

// The ways into the video engine (FFmpeg): each is the first call of a task, so the executable
// can answer a missing engine with the task's own error.
struct MediaModuleEntries {
    std::size_t size = sizeof(MediaModuleEntries);
    decltype(&Mp4Writer::open) openMp4Writer = nullptr;
    Expected<std::unique_ptr<VideoDecoder>, RecordingError> (*openVideoDecoder)(
        const std::filesystem::path&, const VideoDecoder::Options&)
        = nullptr;
    decltype(&GifWriter::create) createGifWriter = nullptr;
    decltype(&AudioPackets::open) openAudioPackets = nullptr;
    decltype(&AudioTrackMixer::mixDown) mixDown = nullptr;
};

// Why the video engine can't be used, loading it if need be; nothing when it can. For the tasks
// that use it from their start rather than through one of the entries above (the recording
// editor plays sound through it as soon as it opens).
std::optional<std::string> mediaEngineFailure();

} // namespace zorv
