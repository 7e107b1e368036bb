// The text module's entry: Tesseract for text, ZXing for codes.
#include "platform/engines/ModuleEntry.h"
#include "platform/engines/tesseract/TesseractRecognizer.h"
#include "platform/engines/tesseract/ZXingBarcodeReader.h"

namespace zorv {

// Hands each text recogniser the same host it was built with, and makes barcode readers that need
// no host at all.
class TesseractTextEngine final : public TextEngine {
public:
    // The pointer is dereferenced at once, so it must not be null; only the reference is kept, and
    // every recogniser made later reads through it.
    explicit TesseractTextEngine(Host* host)
        : host_(*host)
    {
    }

    Expected<std::unique_ptr<TextRecognizer>, EngineError> makeTextRecognizer(unsigned threads) override
    {
        std::string failure;
        // create fills `failure` only when it returns nothing, and that reason is passed on
        // unchanged together with moduleFile.
        if (auto recognizer = TesseractRecognizer::create(host_, &failure, threads))
            return std::unique_ptr<TextRecognizer>(std::move(recognizer));
        return Unexpected(EngineError { moduleFile, failure });
    }
    std::unique_ptr<BarcodeReader> makeBarcodeReader() override { return makeZXingBarcodeReader(); }

private:
    Host& host_;
};

} // namespace zorv

ZORV_MODULE_ENTRY(zorv::TextEngine, zorv::TesseractTextEngine)
