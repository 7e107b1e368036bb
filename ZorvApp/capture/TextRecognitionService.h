#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>

namespace zorv {

class BarcodeReader;
class TextRecognizer;

// Reads the text and codes of images on worker threads and answers on the main thread with one
// string: the text in reading order, then an empty line and the codes' payloads; "" when nothing
// was found. Calls may overlap. Main thread only (the readers themselves run on `workers`).
class TextRecognitionService {
public:
    using Completion = std::function<void(std::string text)>;

    TextRecognitionService(
        std::shared_ptr<TextRecognizer> text, std::shared_ptr<BarcodeReader> codes, QThreadPool& workers);
    ~TextRecognitionService();
    TextRecognitionService(const TextRecognitionService&) = delete;
    TextRecognitionService& operator=(const TextRecognitionService&) = delete;

    // `done` runs on the main thread, later, never before this returns; not at all once the
    // service is gone.
    void recognize(const QImage& image, Completion done);

private:
    std::shared_ptr<TextRecognizer> text_;
    std::shared_ptr<BarcodeReader> codes_;
    QThreadPool& workers_;
    std::unique_ptr<QObject> context_;
};

} // namespace zorv
