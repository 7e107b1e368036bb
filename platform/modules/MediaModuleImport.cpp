// The executable's own definitions of the video engine's entry points: each opens the module on
// first use and hands over to it, or fails as its task does when the module can't be loaded.
#include "platform/modules/MediaModule.h"

#include "platform/modules/ModuleLoader.h"

extern "C" const zorv::ModuleStubs zorv_media_stubs;

namespace zorv {

namespace {

const MediaModuleEntries* media(std::string* failure)
{
    return ModuleLoader::entries<MediaModuleEntries>(zorv_media_stubs, failure);
}

RecordingError unavailable(const std::string& failure)
{
    return RecordingError::writeFailed("the video engine couldn't be loaded (" + failure + ")");
}

} // namespace

std::optional<std::string> mediaEngineFailure()
{
    std::string failure;
    if (!media(&failure))
        return failure;
    return std::nullopt;
}

Expected<std::unique_ptr<Mp4Writer>, RecordingError> Mp4Writer::open(
    const std::filesystem::path& path, const Mp4WriterSettings& settings)
{
    std::string failure;
    const auto* m = media(&failure);
    if (!m)
        return Unexpected(unavailable(failure));
    return m->openMp4Writer(path, settings);
}

Expected<std::unique_ptr<VideoDecoder>, RecordingError> VideoDecoder::open(
    const std::filesystem::path& path, const Options& options)
{
    std::string failure;
    const auto* m = media(&failure);
    if (!m)
        return Unexpected(unavailable(failure));
    return m->openVideoDecoder(path, options);
}

Expected<std::unique_ptr<GifWriter>, RecordingError> GifWriter::create(
    const std::filesystem::path& path, int width, int height, double frameDelay)
{
    std::string failure;
    const auto* m = media(&failure);
    if (!m)
        return Unexpected(unavailable(failure));
    return m->createGifWriter(path, width, height, frameDelay);
}

Expected<std::unique_ptr<AudioPackets>, RecordingError> AudioPackets::open(
    const std::filesystem::path& path, double start, double end)
{
    std::string failure;
    const auto* m = media(&failure);
    if (!m)
        return Unexpected(unavailable(failure));
    return m->openAudioPackets(path, start, end);
}

std::optional<RecordingError> AudioTrackMixer::mixDown(const std::filesystem::path& file)
{
    std::string failure;
    const auto* m = media(&failure);
    if (!m)
        return unavailable(failure);
    return m->mixDown(file);
}

} // namespace zorv
