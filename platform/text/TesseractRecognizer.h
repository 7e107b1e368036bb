#pragma once

#include "platform/text/TextRecognizer.h"

namespace zorv {

// Text through Tesseract 5's LSTM engine. Engines belong to threads, not to recognisers: a thread
// makes one for a set of languages on its first call and keeps it until the thread ends, so a
// pool thread pays the start-up once.
class TesseractRecognizer final : public TextRecognizer {
public:
    // Nothing, with the reason in `failure`, when no English data is installed.
    static std::unique_ptr<TesseractRecognizer> create(std::string* failure);

    std::string_view backendName() const override { return "tesseract"; }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image) override;

    // The languages each engine loads: "eng" and every other installed one.
    const std::string& languages() const { return languages_; }

private:
    explicit TesseractRecognizer(std::string languages)
        : languages_(std::move(languages))
    {
    }

    std::string languages_;
};

} // namespace zorv
