#pragma once

#include "core/util/Expected.h"
#include "platform/engines/EngineError.h"
#include "platform/engines/TextRecognizer.h"

#include <memory>
#include <string>

namespace zorv {

// Text recognition and code reading, made by the text module (Tesseract and ZXing).
// makeTextRecognizer and makeBarcodeReader are the program's ways to it.
class TextEngine {
public:
    static constexpr const char* moduleFile = "zorvik-text.so";
    static constexpr const char* interfaceName = "zorv::TextEngine";
    // What the engines' threads take from the program.
    class Host {
    public:
        virtual ~Host() = default;
        // The program's own OpenMP entry points run the calling thread's regions inline
        // (InlineOpenMp.h); they must be the executable's, which the engine's library binds to.
        virtual void runOpenMpRegionsInline() = 0;
    };

    virtual ~TextEngine() = default;
    // Reads on `threads` threads (0: one a core); why not when no English data is installed.
    virtual Expected<std::unique_ptr<TextRecognizer>, EngineError> makeTextRecognizer(unsigned threads) = 0;
    virtual std::unique_ptr<BarcodeReader> makeBarcodeReader() = 0;
};

} // namespace zorv
