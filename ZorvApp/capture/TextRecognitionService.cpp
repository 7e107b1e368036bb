#include "ZorvApp/capture/TextRecognitionService.h"

#include "ZorvApp/base/QtBridge.h"
#include "platform/text/TextRecognizer.h"

#include <QPointer>

#include <mutex>

namespace zorv {

struct TextRecognitionService::Readers {
    TextFactory makeText;
    CodesFactory makeCodes;
    std::once_flag made;
    std::shared_ptr<TextRecognizer> text;
    std::shared_ptr<BarcodeReader> codes;

    // Thread-safe.
    std::string read(const RgbaImage& image)
    {
        std::call_once(made, [this] {
            if (makeText)
                text = makeText();
            if (makeCodes)
                codes = makeCodes();
        });
        if (!text || !codes)
            return {};
        return recognizeText(*text, *codes, image);
    }
};

TextRecognitionService::TextRecognitionService(TextFactory makeText, CodesFactory makeCodes, QThreadPool& workers)
    : readers_(std::make_shared<Readers>())
    , workers_(workers)
    , context_(std::make_unique<QObject>())
{
    readers_->makeText = std::move(makeText);
    readers_->makeCodes = std::move(makeCodes);
}

TextRecognitionService::~TextRecognitionService() = default;

void TextRecognitionService::recognize(const QImage& image, Completion done)
{
    QPointer<QObject> context(context_.get());
    std::shared_ptr<Readers> readers = readers_;
    // QImage shares its pixels; the copy made for the worker is only the conversion.
    workers_.start([context, readers, image, done = std::move(done)]() mutable {
        std::string found = readers->read(toRgbaImage(image));
        QMetaObject::invokeMethod(
            context.data(), [done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); },
            Qt::QueuedConnection);
    });
}

} // namespace zorv
