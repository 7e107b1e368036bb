#pragma once

#include "platform/engines/Mp4Writer.h"
#include "support/MediaProbe.h"
#include "support/VideoEngine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <vector>

namespace zorv::test {

// The grey level of picture `index` of a sample video: each picture is one flat grey, so a
// decoded picture tells which one it was despite compression.
inline int sampleGrey(long long index)
{
    return static_cast<int>(16 + index * 8 % 240);
}

// The picture a decoded grey belongs to among the first 30.
inline long long sampleIndexOf(int grey)
{
    return std::lround((grey - 16) / 8.0);
}

struct SampleVideo {
    int width = 320;
    int height = 240;
    int fps = 30;
    long long frames = 30;
    // Channel counts of the audio tracks; each track is a tone of its own pitch all the way.
    std::vector<int> audioTracks;
    // The video ends here; the last picture lasts until then. Frames / fps when absent.
    std::optional<double> end;
};

// Writes `sample` as an H.264 (AAC) MP4 file through the recorder's own writer.
// Writes a file with a short tone and no video track.
inline void writeAudioOnly(const std::filesystem::path& file)
{
    commandOutput("ffmpeg -v error -y -f lavfi -i sine=duration=0.5 -c:a aac " + shellQuoted(file.string()));
    ASSERT_TRUE(std::filesystem::exists(file));
}

inline void writeSampleVideo(const std::filesystem::path& file, const SampleVideo& sample)
{
    Mp4WriterSettings settings;
    settings.video = { sample.width, sample.height };
    settings.encoding = VideoEncoding::choose(sample.width, sample.height, sample.fps);
    settings.audioTracks = sample.audioTracks;
    auto opened = Mp4Writer::open(file, settings);
    ASSERT_TRUE(opened) << opened.error().description();
    Mp4Writer& writer = **opened;
    const auto converter = test::frameConverter({ sample.width, sample.height }, writer.pictureLayout());
    const double end = sample.end.value_or(static_cast<double>(sample.frames) / sample.fps);
    for (long long i = 0; i < sample.frames; ++i) {
        VideoFrame frame;
        frame.width = sample.width;
        frame.height = sample.height;
        frame.stride = static_cast<std::size_t>(sample.width) * 4;
        const auto grey = static_cast<std::uint8_t>(sampleGrey(i));
        frame.bgrx.assign(frame.stride * static_cast<std::size_t>(sample.height), grey);
        writer.writeVideo(converter->convert(frame).value(), static_cast<double>(i) / sample.fps);
    }
    for (std::size_t track = 0; track < sample.audioTracks.size(); ++track) {
        AudioBlock block;
        block.channels = sample.audioTracks[track];
        const auto count = static_cast<long long>(end * kRecordingSampleRate);
        const double pitch = 440.0 * static_cast<double>(track + 1);
        for (long long i = 0; i < count; ++i)
            for (int c = 0; c < block.channels; ++c)
                block.samples.push_back(static_cast<float>(
                    0.3 * std::sin(2 * M_PI * pitch * static_cast<double>(i) / kRecordingSampleRate)));
        writer.writeAudio(track, block, 0);
    }
    ASSERT_FALSE(writer.finish(end));
}

// Every write that would make a file larger than `bytes` fails, as on a full disk, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, saved_.rlim_max };
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

} // namespace zorv::test
