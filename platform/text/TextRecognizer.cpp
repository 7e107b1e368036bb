#include "platform/text/TextRecognizer.h"

namespace zorv {

namespace {

class NullTextRecognizer final : public TextRecognizer {
public:
    explicit NullTextRecognizer(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage&) override
    {
        return Unexpected(RecognitionFailure { reason_ });
    }

private:
    std::string reason_;
};

} // namespace

std::unique_ptr<TextRecognizer> makeNullTextRecognizer(std::string reason)
{
    return std::make_unique<NullTextRecognizer>(std::move(reason));
}

std::string recognizeText(TextRecognizer& text, BarcodeReader& codes, const RgbaImage& image)
{
    std::string lines;
    if (auto reading = text.readText(image))
        lines = TextAssembly::join(reading->lines);
    std::vector<std::string> payloads;
    if (auto found = codes.readCodes(image))
        payloads = std::move(*found);
    return TextAssembly::withCodes(lines, payloads);
}

} // namespace zorv
