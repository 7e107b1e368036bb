#include "ZorvApp/capture/TextRecognitionService.h"

#include "ZorvApp/base/QtBridge.h"
#include "platform/text/TextRecognizer.h"

#include <QPointer>

namespace zorv {

TextRecognitionService::TextRecognitionService(
    std::shared_ptr<TextRecognizer> text, std::shared_ptr<BarcodeReader> codes, QThreadPool& workers)
    : text_(std::move(text))
    , codes_(std::move(codes))
    , workers_(workers)
    , context_(std::make_unique<QObject>())
{
}

TextRecognitionService::~TextRecognitionService() = default;

void TextRecognitionService::recognize(const QImage& image, Completion done)
{
    QPointer<QObject> context(context_.get());
    // The readers are shared with the task, so a task still running when the service goes
    // finishes on readers that still exist.
    std::shared_ptr<TextRecognizer> text = text_;
    std::shared_ptr<BarcodeReader> codes = codes_;
    // QImage shares its pixels; the copy made for the worker is only the conversion.
    workers_.start([context, text, codes, image, done = std::move(done)]() mutable {
        std::string found;
        if (text && codes)
            found = recognizeText(*text, *codes, toRgbaImage(image));
        QMetaObject::invokeMethod(
            context.data(), [done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); },
            Qt::QueuedConnection);
    });
}

} // namespace zorv
