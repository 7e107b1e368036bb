// The text module's entry: Tesseract for text, ZXing for codes.
#include "platform/engines/ModuleEntry.h"
#include "platform/engines/tesseract/TesseractRecognizer.h"
#include "platform/engines/tesseract/ZXingBarcodeReader.h"

namespace zorv {

class TesseractTextEngine final : public TextEngine {
public:
    explicit TesseractTextEngine(Host* host)
        : host_(*host)
    {
    }

    std::unique_ptr<TextRecognizer> makeTextRecognizer(unsigned threads, std::string* failure) override
    {
        return TesseractRecognizer::create(host_, failure, threads);
    }
    std::unique_ptr<BarcodeReader> makeBarcodeReader() override { return makeZXingBarcodeReader(); }

private:
    Host& host_;
};

} // namespace zorv

ZORV_MODULE_ENTRY(zorv::TextEngine, zorv::TesseractTextEngine)
