#pragma once

#include "platform/engines/TextEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace zorv {

// Text through Tesseract 5's LSTM engine. Engines belong to threads: a recogniser reading on
// several threads reads on workers of its own, which start their engines as soon as it is made
// and keep them as long as it lives; one reading on a single thread reads on the calling thread,
// which makes an engine on its first call and keeps it until the thread ends. A large image (a
// whole screen) is read in horizontal bands cut between lines, on every worker at once. What the
// page's layout pass reads doubtfully or misses (light on dark inside a light page, faint text, a
// lone word) gets a second look on its own, in its own polarity and contrast, as a single line.
class TesseractRecognizer final : public TextRecognizer {
public:
    // Nothing, with the reason in `failure`, when no English data is installed. A reading runs
    // on `threads` workers, or on the calling thread for 1; 0 for one a core, up to 8.
    // The engines' threads run their OpenMP regions inline through `host`, which must outlive it.
    static std::unique_ptr<TesseractRecognizer> create(
        TextEngine::Host& host, std::string* failure, unsigned threads = 0);
    ~TesseractRecognizer() override;

    std::string_view backendName() const override { return "tesseract"; }
    using TextRecognizer::readText;
    // A raised `cancel` stops the engines within a word, and the reading between its passes.
    Expected<TextReading, RecognitionFailure> readText(
        const RgbaImage& image, const std::atomic<bool>* cancel) override;
    // The calling thread's engine, when it reads alone.
    void prepareThisThread() override;

    // The languages each engine loads: "eng" and every other installed one.
    const std::string& languages() const { return languages_; }

    // One a thread that reads.
    int maxBands() const override;

private:
    struct Workers;
    // Runs job(i, that thread's engine, null when it couldn't start) for every i below `count` on
    // the workers at once, or on the calling thread without workers; returns when all are done.
    void runAll(std::size_t count, const std::function<void(std::size_t, tesseract::TessBaseAPI*)>& job);
    TesseractRecognizer(TextEngine::Host& host, std::string languages, unsigned threads);
    // Memory for a reading's grey image, and back once it is done: a recogniser that reads on
    // workers (the one the user waits for) keeps the last screen's, up to a 4K screen's.
    std::vector<std::uint8_t> takeMemory();
    void keepMemory(std::vector<std::uint8_t> memory);

    TextEngine::Host& host_;
    std::string languages_;
    std::unique_ptr<Workers> workers_;
    std::mutex memoryMutex_;
    std::vector<std::uint8_t> memory_;
};

} // namespace zorv
