// The capture coordinator's text flow: the text and codes of a selected area, to the clipboard.
#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/Toast.h"
#include "core/text/Text.h"

namespace zorv {

void CaptureCoordinator::recognizeText()
{
    // Choosing the area takes the user longer than starting the engines.
    if (!busy_ && backend_.prepareRecognition)
        backend_.prepareRecognition();
    selectArea(
        [this](Capture capture, QScreen*, Rect) {
            if (!backend_.recognizeImage) {
                Toast::show(QStringLiteral("No text found"), true);
                return;
            }
            // The coordinator lives as long as the application; a result that arrives while another
            // flow runs still goes to the clipboard.
            std::weak_ptr<CaptureCoordinator*> weak = self_;
            backend_.recognizeImage(capture.image, [weak](Expected<std::string, QString> read) {
                const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
                if (!self)
                    return;
                CaptureCoordinator& coordinator = **self;
                // "No text found" would tell the user the area holds none.
                if (!read) {
                    Toast::show(QStringLiteral("Couldn't read text: ") + read.error(), true);
                    return;
                }
                const std::string& text = *read;
                if (text.empty()) {
                    // The clipboard keeps what it held.
                    Toast::show(QStringLiteral("No text found"), true);
                    return;
                }
                coordinator.backend_.copyText(QString::fromStdString(text));
                if (Settings::boolValue(SettingsKey::playSound))
                    coordinator.backend_.playSound();
                const std::size_t n = text::graphemeCount(text);
                Toast::show(QStringLiteral("Copied %1 character%2 of text").arg(n).arg(n == 1 ? "" : "s"));
            });
        },
        // The cut is converted for reading at once and let go.
        true);
}

} // namespace zorv
