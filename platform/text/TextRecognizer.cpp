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
    std::vector<std::string> payloads;
    std::vector<PixelRect> places;
    if (auto found = codes.readCodes(image))
        for (CodeReading& code : *found) {
            payloads.push_back(std::move(code.payload));
            places.push_back(code.bounds);
        }
    std::string lines;
    if (auto reading = text.readText(image))
        lines = TextAssembly::join(
            TextAssembly::linesOffCodes(std::move(reading->lines), places, image.width, image.height));
    return TextAssembly::withCodes(lines, payloads);
}

} // namespace zorv
