// The program's ways to the text module: without it, text comes from the null recogniser and
// codes from a reader that says why it can't read.
#include "platform/engines/TextEngine.h"

#include "platform/engines/ModuleLoader.h"
#include "platform/text/InlineOpenMp.h"

namespace zorv {

namespace {

class ProgramTextHost final : public TextEngine::Host {
public:
    void runOpenMpRegionsInline() override { zorv::runOpenMpRegionsInline(); }
};

Expected<TextEngine*, EngineError> textEngine()
{
    // The host is static because the engine keeps it for as long as the process uses it.
    // openModule waits for the module's load, and later calls answer at once with the same engine
    // or the same failure.
    static ProgramTextHost host;
    return openModule<TextEngine>(&host);
}

class UnavailableBarcodeReader final : public BarcodeReader {
public:
    explicit UnavailableBarcodeReader(std::string reason)
        : reason_(std::move(reason))
    {
    }
    std::string_view backendName() const override { return "null"; }
    Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage&) override
    {
        return Unexpected(RecognitionFailure { reason_ });
    }

private:
    std::string reason_;
};

} // namespace

std::unique_ptr<TextRecognizer> makeTextRecognizer(unsigned threads)
{
    const auto engine = textEngine();
    if (!engine)
        return makeNullTextRecognizer("text recognition couldn't be loaded (" + engine.error().text() + ")");
    // The module can load and still refuse a recogniser, for instance when no English data is
    // installed. That refusal also falls back to the null recogniser, which carries the engine's
    // own reason.
    auto recognizer = (*engine)->makeTextRecognizer(threads);
    if (!recognizer)
        return makeNullTextRecognizer(recognizer.error().what);
    return std::move(recognizer).value();
}

std::unique_ptr<BarcodeReader> makeBarcodeReader()
{
    const auto engine = textEngine();
    // Without the module, every readCodes call fails with this reason. recognizeText then finds no
    // code and reads the text alone.
    if (!engine)
        return std::make_unique<UnavailableBarcodeReader>(
            "code reading couldn't be loaded (" + engine.error().text() + ")");
    return (*engine)->makeBarcodeReader();
}

} // namespace zorv
