#include "platform/engines/ffmpeg/FfmpegMediaEngine.h"

#include "platform/engines/ffmpeg/FfmpegAudioPackets.h"
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"
#include "platform/engines/ffmpeg/FfmpegGifWriter.h"
#include "platform/engines/ffmpeg/FfmpegMp4Writer.h"
#include "platform/engines/ffmpeg/FfmpegVideoDecoder.h"
#include "platform/engines/ffmpeg/PulseSoundPlayback.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <string>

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

// Where libav's lines go: the host of the one engine, which lives as long as the module.
std::atomic<MediaEngine::Host*> logHost { nullptr };

// A line libav pieces together longer than this is cut, rather than kept waiting for its end.
constexpr std::size_t kLongestLine = 4096;

// libav's callback, called from any thread with a line, or the piece of one, at a time: each
// whole line goes to the host's log once ("[h264 @ 0x…] Invalid NAL unit size …").
void logLibavLine(void* object, int level, const char* format, va_list arguments)
{
    // Warnings and errors only, and of those only what the engine's level lets through.
    if ((level & 0xff) > std::min(av_log_get_level(), AV_LOG_WARNING))
        return;
    thread_local std::string pending;
    thread_local int startsLine = 1;
    char piece[1024];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(object, level, format, copy, piece, sizeof piece, &startsLine);
    va_end(copy);
    pending += piece;
    MediaEngine::Host* host = logHost.load();
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos || pending.size() > kLongestLine;) {
        const std::size_t length = end == std::string::npos ? kLongestLine : end;
        if (host && length > 0)
            host->log(pending.substr(0, length));
        pending.erase(0, end == std::string::npos ? length : end + 1);
    }
}

} // namespace

FfmpegMediaEngine::FfmpegMediaEngine(Host* host)
    : host_(*host)
{
    // libav writes its own lines straight to standard error, without the program's prefix.
    logHost = host;
    av_log_set_callback(logLibavLine);
}

FfmpegMediaEngine::~FfmpegMediaEngine()
{
    // At the process's end the host may go first; a worker still running then writes as libav does.
    av_log_set_callback(av_log_default_callback);
    logHost = nullptr;
}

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
