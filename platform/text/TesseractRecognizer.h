#pragma once

#include "platform/text/TextRecognizer.h"

#include <memory>
#include <string>

namespace zorv {

// Text through Tesseract 5's LSTM engine. Engines belong to threads, not to recognisers: a thread
// makes one for a set of languages on its first call and keeps it until the thread ends, so a
// pool thread pays the start-up once. A large image (a whole screen) is read in horizontal bands
// cut between lines, one on the calling thread and the others on the recogniser's own few
// workers, each with its own warm engine.
class TesseractRecognizer final : public TextRecognizer {
public:
    // Nothing, with the reason in `failure`, when no English data is installed.
    static std::unique_ptr<TesseractRecognizer> create(std::string* failure);
    ~TesseractRecognizer() override;

    std::string_view backendName() const override { return "tesseract"; }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image) override;

    // The languages each engine loads: "eng" and every other installed one.
    const std::string& languages() const { return languages_; }

    // How many bands a large image is read in at most (the workers and the calling thread).
    int maxBands() const;

private:
    struct Workers;
    explicit TesseractRecognizer(std::string languages);

    std::string languages_;
    std::unique_ptr<Workers> workers_;
};

} // namespace zorv
