#include "platform/engines/ffmpeg/FfmpegMediaEngine.h"

#include "platform/engines/ffmpeg/FfmpegAudioPackets.h"
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"
#include "platform/engines/ffmpeg/FfmpegGifWriter.h"
#include "platform/engines/ffmpeg/FfmpegMp4Writer.h"
#include "platform/engines/ffmpeg/FfmpegVideoDecoder.h"
#include "platform/engines/ffmpeg/PulseSoundPlayback.h"

namespace zorv {

namespace {

// What one of the engine's classes made, as its interface.
template <class Interface, class Made>
Expected<std::unique_ptr<Interface>, RecordingError> asInterface(Expected<std::unique_ptr<Made>, RecordingError> made)
{
    if (!made)
        return Unexpected(made.error());
    return std::unique_ptr<Interface>(std::move(made.value()));
}

} // namespace

Expected<std::unique_ptr<Mp4Writer>, RecordingError> FfmpegMediaEngine::openMp4Writer(
    const std::filesystem::path& path, const Mp4WriterSettings& settings)
{
    return asInterface<Mp4Writer>(FfmpegMp4Writer::open(path, settings));
}

Expected<std::unique_ptr<VideoDecoder>, RecordingError> FfmpegMediaEngine::openVideoDecoder(
    const std::filesystem::path& path, const VideoDecoder::Options& options)
{
    return asInterface<VideoDecoder>(FfmpegVideoDecoder::open(path, options));
}

Expected<std::unique_ptr<GifWriter>, RecordingError> FfmpegMediaEngine::createGifWriter(
    const std::filesystem::path& path, int width, int height, double frameDelay)
{
    return asInterface<GifWriter>(FfmpegGifWriter::create(path, width, height, frameDelay));
}

Expected<std::unique_ptr<AudioPackets>, RecordingError> FfmpegMediaEngine::openAudioPackets(
    const std::filesystem::path& path, double start, double end)
{
    return asInterface<AudioPackets>(FfmpegAudioPackets::open(path, start, end));
}

std::unique_ptr<FrameConverter> FfmpegMediaEngine::makeFrameConverter(
    PixelSize output, PictureLayout layout, int threads)
{
    return std::make_unique<FfmpegFrameConverter>(output, layout, threads);
}

std::unique_ptr<SoundPlayback> FfmpegMediaEngine::makeSoundPlayback(const std::filesystem::path& file)
{
    return std::make_unique<PulseSoundPlayback>(file, host_);
}

} // namespace zorv
