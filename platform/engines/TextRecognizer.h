#pragma once

#include "core/image/RgbaImage.h"
#include "core/text/RecognitionPrep.h"
#include "core/text/TextAssembly.h"
#include "core/util/Expected.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Why an image could not be read, for the log.
struct RecognitionFailure {
    std::string reason;

    bool operator==(const RecognitionFailure&) const = default;
};

// The lines found in one image and how the image was prepared for them.
struct TextReading {
    // In the image's normalised coordinates (0 to 1, origin at the bottom-left, y upwards), in the
    // order the engine found them; TextAssembly::join puts them together.
    std::vector<RecognizedLine> lines;
    RecognitionPlan plan; // the measured preparation: scale and inversion
    std::string languages; // the engine's languages, such as "eng+deu"
};

// Reads the text in images. Thread-safe: any number of threads may call readText at once. Engines
// start once and stay warm for the readings after.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // What answers here ("tesseract", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    // The lines of text in `image`; no lines for an image without text. A failure when the engine
    // can't run at all, or when `cancel` (raised from any thread) stopped the reading early.
    virtual Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image, const std::atomic<bool>* cancel)
        = 0;
    // The same, read to the end.
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage& image) { return readText(image, nullptr); }
    // Starts what a reading on the calling thread needs, which can't be cancelled once begun.
    virtual void prepareThisThread() { }
    // How many parts of a large image are read at once at most.
    virtual int maxBands() const { return 1; }
};

// One code found in an image.
struct CodeReading {
    std::string payload;
    PixelRect bounds; // where it lies, in the image's pixels

    bool operator==(const CodeReading&) const = default;
};

// Reads the machine-readable codes in images (QR, Data Matrix, Aztec, PDF417, EAN/UPC, Code 128,
// Code 39, Code 93, Codabar, ITF). Thread-safe; keeps no state between calls.
class BarcodeReader {
public:
    virtual ~BarcodeReader() = default;

    virtual std::string_view backendName() const = 0;
    // The codes in `image`, in the order found; repeated codes each count.
    virtual Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage& image) = 0;
};

// Tesseract's LSTM engine with English and every other installed language ("osd" aside), reading
// on at most `threads` threads at once (0: one a core); the null recogniser with the reason when
// no English data is installed or the text module can't be loaded.
std::unique_ptr<TextRecognizer> makeTextRecognizer(unsigned threads = 0);
// Fails every call with `reason`.
std::unique_ptr<TextRecognizer> makeNullTextRecognizer(std::string reason);

// ZXing's multi-format reader; without the text module, one that fails every call saying why.
std::unique_ptr<BarcodeReader> makeBarcodeReader();

// The text and codes of an image as one string: the assembled lines (but for scraps read off the
// codes themselves), then an empty line and the code payloads, one a line; the empty string means nothing was found.
// The text's failure when it couldn't be read, even with codes found beside it: an answer without the text would be
// taken for all the image holds. A search for codes that fails finds no code. Thread-safe when the two readers are;
// slow (call it off the main thread). Raising `cancel` from another thread ends the text's reading early (the search
// for codes runs to its end) with a failure.
Expected<std::string, RecognitionFailure> recognizeText(
    TextRecognizer& text, BarcodeReader& codes, const RgbaImage& image, const std::atomic<bool>* cancel = nullptr);

} // namespace zorv
