#pragma once

#include "core/recording/RecordingError.h"
#include "core/recording/VideoEncoding.h"
#include "core/util/Expected.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/MediaFrames.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zorv {

class AudioPackets;

struct Mp4WriterSettings {
    PixelSize video;
    VideoEncoding encoding;
    // One AAC track per entry, by channel count (2 for the computer's sound, 1 for the microphone).
    std::vector<int> audioTracks;
    // Another file's sound whose packets go into the file as they are stored (the recorded sound
    // of an export); it must outlive the writer's opening.
    const AudioPackets* copiedAudio = nullptr;
    // The encoder trades some quality for speed (exports, where the user waits for the file).
    bool preferSpeed = false;
    // Written as fragments of at most half a second, each flushed as it is cut, by an encoder that
    // holds no pictures back, so a crash leaves a file that plays up to its last fragment (live
    // recordings). The header waits for the first fragment, so that it can trim the encoders'
    // start-up delays as a whole file does.
    bool fragmented = false;
};

// Encodes pictures and sound and writes them into one MP4 file: H.264 High or HEVC tagged BT.709,
// AAC at 48 kHz. Pictures carry their time in the file, so pauses cut out of the timeline leave
// no gap. The first failure to encode or write is kept; everything after it is dropped. One
// thread at a time: the recorder's encoder thread. Made by the video engine.
class Mp4Writer {
public:
    // Creates the file at `path` (its folder must exist) and writes its header.
    static Expected<std::unique_ptr<Mp4Writer>, RecordingError> open(
        const std::filesystem::path& path, const Mp4WriterSettings& settings);
    virtual ~Mp4Writer() = default;

    // The picture layout the video encoder takes.
    virtual PictureLayout pictureLayout() const = 0;
    // A picture of the engine's shown from `fileTime` seconds until the next one (or the end).
    virtual void writeVideo(VideoPicturePtr picture, double fileTime) = 0;
    // Interleaved samples of a track whose first sample belongs at `fileTime` seconds.
    virtual void writeAudio(std::size_t track, const AudioBlock& block, double fileTime) = 0;
    // Encodes what is held back, ends the video at `endTime` seconds and completes the file.
    // Nothing when the file is whole and closed.
    virtual std::optional<RecordingError> finish(double endTime) = 0;
    // Closes the file as it stands, without completing it.
    virtual void abandon() = 0;

    // The first failure so far.
    virtual const std::optional<RecordingError>& failure() const = 0;
};

} // namespace zorv
