// The program's ways to the video engine: each opens the media module on first use and hands over
// to its engine, or fails as its task does when the module can't be loaded.
#include "platform/engines/MediaEngine.h"

#include "core/util/Log.h"
#include "platform/engines/AudioTrackMixer.h"
#include "platform/engines/ModuleLoader.h"

namespace zorv {

namespace {

// Sends the engine's lines into the program's log.
class ProgramMediaHost final : public MediaEngine::Host {
public:
    void log(std::string_view text) override { logText(text); }
};

ProgramMediaHost* mediaHost()
{
    // A function-local static outlives every load, so the pointer handed to the module stays valid
    // however late the engine uses it.
    static ProgramMediaHost host;
    return &host;
}

Expected<MediaEngine*, EngineError> mediaEngine()
{
    // Every way below reaches the engine through this call, with the same host.
    return openModule<MediaEngine>(mediaHost());
}

RecordingError unloadable(const EngineError& why)
{
    // Every load failure becomes writeFailed with the EngineError's text in parentheses, e.g. "the
    // video engine couldn't be loaded (couldn't load zorvik-media.so: is missing)".
    return RecordingError::writeFailed("the video engine couldn't be loaded (" + why.text() + ")");
}

// `make` of the engine, or the task's failure saying why the module couldn't be loaded.
template <class Made, class Make> Expected<Made, RecordingError> withEngine(const Make& make)
{
    auto engine = mediaEngine();
    // A load failure returns before `make` runs.
    if (!engine)
        return Unexpected(unloadable(engine.error()));
    // Whatever `make` returns passes through unchanged, its own RecordingError included.
    return make(**engine);
}

// Without the engine nothing plays, as without a sound server.
class SilentPlayback final : public SoundPlayback {
public:
    // Fails at once whatever the times, so a caller sees the outcome of a failed playback rather
    // than waiting for sound.
    void start(double, double) override { outcome_ = Outcome::failed; }
    void stop() override { }
    Outcome outcome() const override { return outcome_; }

private:
    // Stays none until start is called.
    Outcome outcome_ = Outcome::none;
};

} // namespace

void loadMediaEngine(std::function<void(const std::optional<EngineError>&)> loaded)
{
    // The loader's result is reduced to its error, or nothing when the engine was made.
    loadModule<MediaEngine>(
        mediaHost(), [loaded = std::move(loaded)](const Expected<MediaEngine*, EngineError>& engine) {
            loaded(engine ? std::nullopt : std::optional(engine.error()));
        });
}

bool mediaEngineLoaded()
{
    // Only reads an outcome already recorded, so it never starts a load.
    return loadedModule<MediaEngine>().has_value();
}

std::optional<EngineError> mediaEngineFailure()
{
    auto engine = mediaEngine();
    return engine ? std::nullopt : std::optional(engine.error());
}

Expected<std::unique_ptr<Mp4Writer>, RecordingError> Mp4Writer::open(
    const std::filesystem::path& path, const Mp4WriterSettings& settings)
{
    return withEngine<std::unique_ptr<Mp4Writer>>(
        [&](MediaEngine& engine) { return engine.openMp4Writer(path, settings); });
}

Expected<std::unique_ptr<VideoDecoder>, RecordingError> VideoDecoder::open(
    const std::filesystem::path& path, const Options& options)
{
    return withEngine<std::unique_ptr<VideoDecoder>>(
        [&](MediaEngine& engine) { return engine.openVideoDecoder(path, options); });
}

Expected<std::unique_ptr<GifWriter>, RecordingError> GifWriter::create(
    const std::filesystem::path& path, int width, int height, double frameDelay)
{
    return withEngine<std::unique_ptr<GifWriter>>(
        [&](MediaEngine& engine) { return engine.createGifWriter(path, width, height, frameDelay); });
}

Expected<std::unique_ptr<AudioPackets>, RecordingError> AudioPackets::open(
    const std::filesystem::path& path, double start, double end)
{
    return withEngine<std::unique_ptr<AudioPackets>>(
        [&](MediaEngine& engine) { return engine.openAudioPackets(path, start, end); });
}

Expected<std::unique_ptr<FrameConverter>, RecordingError> FrameConverter::make(
    PixelSize output, PictureLayout layout, int threads)
{
    return withEngine<std::unique_ptr<FrameConverter>>([&](MediaEngine& engine) {
        // makeFrameConverter gives a bare pointer with no error of its own, so it is wrapped to
        // match withEngine's result type.
        return Expected<std::unique_ptr<FrameConverter>, RecordingError>(
            engine.makeFrameConverter(output, layout, threads));
    });
}

std::unique_ptr<SoundPlayback> SoundPlayback::make(const std::filesystem::path& file)
{
    // This factory has no error to return: without the engine, a SilentPlayback stands in, so
    // callers always get an object.
    auto engine = mediaEngine();
    if (!engine)
        return std::make_unique<SilentPlayback>();
    return (*engine)->makeSoundPlayback(file);
}

std::optional<RecordingError> AudioTrackMixer::mixDown(
    const std::filesystem::path& file, const std::atomic<bool>* cancel)
{
    // Returns only an optional error, so it checks the engine itself instead of going through
    // withEngine.
    auto engine = mediaEngine();
    if (!engine)
        return unloadable(engine.error());
    return (*engine)->mixDown(file, cancel);
}

Expected<VideoRepair::WholeFrames, RecordingError> VideoRepair::keepWholeFrames(
    const std::filesystem::path& file, const std::atomic<bool>* cancel)
{
    return withEngine<WholeFrames>([&](MediaEngine& engine) { return engine.keepWholeFrames(file, cancel); });
}

} // namespace zorv
