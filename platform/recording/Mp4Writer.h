#pragma once

#include "core/recording/RecordingError.h"
#include "core/recording/StreamSession.h"
#include "core/recording/VideoEncoding.h"
#include "core/util/Expected.h"
#include "platform/recording/FrameConverter.h"
#include "platform/recording/MediaSource.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;

namespace zorv {

struct Mp4WriterSettings {
    PixelSize video;
    VideoEncoding encoding;
    // One AAC track per entry, by channel count (2 for the computer's sound, 1 for the microphone).
    std::vector<int> audioTracks;
    // A stream of another file whose packets go into the file as they are stored (the recorded
    // sound of an export); it must outlive the writer's opening.
    const AVStream* copiedAudio = nullptr;
    // The encoder trades some quality for speed (exports, where the user waits for the file).
    bool preferSpeed = false;
    // Written as fragments of at most a second, each flushed as it is cut, so a crash leaves a
    // file that plays up to its last fragment (live recordings). The header waits for the first
    // fragment, so that it can trim the encoders' start-up delays as a whole file does.
    bool fragmented = false;
};

// Encodes pictures and sound and writes them into one MP4 file: H.264 High or HEVC tagged BT.709,
// AAC at 48 kHz. Pictures carry their time in the file, so pauses cut out of the timeline leave
// no gap. The first failure to encode or write is kept; everything after it is dropped. One
// thread at a time: the recorder's encoder thread.
class Mp4Writer {
public:
    // Creates the file at `path` (its folder must exist) and writes its header.
    static Expected<std::unique_ptr<Mp4Writer>, RecordingError> open(
        const std::filesystem::path& path, const Mp4WriterSettings& settings);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // The picture layout the video encoder takes.
    PictureLayout pictureLayout() const { return layout_; }
    // A picture shown from `fileTime` seconds until the next one (or the end).
    void writeVideo(AVFramePtr picture, double fileTime);
    // Interleaved samples of a track whose first sample belongs at `fileTime` seconds.
    void writeAudio(std::size_t track, const AudioBlock& block, double fileTime);
    // A packet read from the settings' copied stream, its times moved `shift` seconds earlier.
    // The packet is left empty.
    void writeCopiedAudio(AVPacket* packet, double shift);
    // Encodes what is held back, ends the video at `endTime` seconds and completes the file.
    // Nothing when the file is whole and closed.
    std::optional<RecordingError> finish(double endTime);
    // Closes the file as it stands, without completing it.
    void abandon();

    // The first failure so far.
    const std::optional<RecordingError>& failure() const { return failure_; }

private:
    struct AudioTrack;

    Mp4Writer() = default;
    bool fail(const std::string& what, int error);
    bool openVideo(const Mp4WriterSettings& settings);
    bool openAudio(int channels);
    void encodeVideo(AVFrame* picture);
    void encodeAudioFrames(AudioTrack& track, bool flush);
    void drain(AVCodecContext* codec, AVStream* stream, bool videoDurations);
    bool writePacket(AVPacket* packet, AVCodecContext* codec, AVStream* stream);
    void writeLastVideoPacket(std::int64_t end);
    void closeFile();
    void releaseEncoders();
    void syncToDisk();

    std::filesystem::path path_;
    std::optional<RecordingError> failure_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVStream* videoStream_ = nullptr;
    const AVStream* copiedSource_ = nullptr;
    AVStream* copiedStream_ = nullptr;
    AVPacket* packet_ = nullptr;
    PictureLayout layout_ = PictureLayout::yuv420p;
    std::vector<std::unique_ptr<AudioTrack>> audio_;
    AVFramePtr held_; // the newest picture, waiting for the next to know its duration
    int fps_ = 30;
    std::int64_t lastPts_ = -1; // of the newest picture, in the video time base
    std::map<std::int64_t, std::int64_t> durations_; // pts → duration of pictures in the encoder
    // The newest video packet in decode order, held until the next: the file's samples end with
    // the last one stored, so that one carries the video's end.
    AVPacket* heldPacket_ = nullptr;
    std::int64_t firstPts_ = 0; // of the first video packet, in the video time base
    std::int64_t firstDts_ = 0;
    bool sawVideoPacket_ = false;
    bool fragmented_ = false;
    bool headerWritten_ = false;
    bool closed_ = false;
};

} // namespace zorv
