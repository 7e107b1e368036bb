// The executable's own definitions of the recognisers' entry points: each opens the module on
// first use and hands over to it; without the module, text comes from the null recogniser and
// codes from a reader that says why it can't read.
#include "platform/modules/TextModule.h"

#include "platform/modules/StubLoader.h"

extern "C" const zorv::ModuleStubs zorv_text_stubs;

namespace zorv {

namespace {

const TextModuleEntries* text(std::string* failure)
{
    return StubLoader::entries<TextModuleEntries>(zorv_text_stubs, failure);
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
    std::string why;
    const auto* t = text(&why);
    if (!t)
        return makeNullTextRecognizer("text recognition couldn't be loaded (" + why + ")");
    return t->textRecognizer(threads);
}

std::unique_ptr<BarcodeReader> makeBarcodeReader()
{
    std::string why;
    const auto* t = text(&why);
    if (!t)
        return std::make_unique<UnavailableBarcodeReader>("code reading couldn't be loaded (" + why + ")");
    return t->barcodeReader();
}

} // namespace zorv
