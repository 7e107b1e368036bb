// The executable's own definitions of the video engine's entry points: each opens the module on
// first use and hands over to it, or fails as its task does when the module can't be loaded.
#include "platform/modules/MediaModule.h"

#include "platform/modules/StubLoader.h"

#include <type_traits>
#include <utility>

extern "C" const zorv::ModuleStubs zorv_media_stubs;

namespace zorv {

namespace {

const MediaModuleEntries* media(std::string* failure)
{
    return StubLoader::entries<MediaModuleEntries>(zorv_media_stubs, failure);
}

// `call` on the module's entries, or the task's failure saying why the module couldn't be loaded.
template <class Call> auto withMedia(const Call& call)
{
    using Result = decltype(call(std::declval<const MediaModuleEntries&>()));
    std::string failure;
    if (const auto* m = media(&failure))
        return call(*m);
    const auto error = RecordingError::writeFailed("the video engine couldn't be loaded (" + failure + ")");
    if constexpr (std::is_same_v<Result, std::optional<RecordingError>>)
        return Result(error);
    else
        return Result(Unexpected(error));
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
    return withMedia([&](const MediaModuleEntries& m) { return m.openMp4Writer(path, settings); });
}

Expected<std::unique_ptr<VideoDecoder>, RecordingError> VideoDecoder::open(
    const std::filesystem::path& path, const Options& options)
{
    return withMedia([&](const MediaModuleEntries& m) { return m.openVideoDecoder(path, options); });
}

Expected<std::unique_ptr<GifWriter>, RecordingError> GifWriter::create(
    const std::filesystem::path& path, int width, int height, double frameDelay)
{
    return withMedia([&](const MediaModuleEntries& m) { return m.createGifWriter(path, width, height, frameDelay); });
}

Expected<std::unique_ptr<AudioPackets>, RecordingError> AudioPackets::open(
    const std::filesystem::path& path, double start, double end)
{
    return withMedia([&](const MediaModuleEntries& m) { return m.openAudioPackets(path, start, end); });
}

std::optional<RecordingError> AudioTrackMixer::mixDown(const std::filesystem::path& file)
{
    return withMedia([&](const MediaModuleEntries& m) { return m.mixDown(file); });
}

} // namespace zorv
