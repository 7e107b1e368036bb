/*
 * Turns each finished still capture into a history entry and then, each behind a setting snapshot,
 * a clipboard copy, a saved file, a sound and a quick-access thumbnail. `handle` runs on the main
 * thread: it reserves the capture's bytes on the backlog, starts the full-size PNG and adds the
 * history entry, then posts the rest to a single serial worker. The worker encodes and saves, then
 * posts a completion back to the main thread that logs, reports a failed save, plays the sound,
 * shows the thumbnail and lowers `inFlight_`. `self_` is a shared pointer to this object, and the
 * tasks hold only weak copies of it, so a completion that runs after the object is gone skips
 * every member.
 */
#include "ZorvApp/aftercapture/AfterCapture.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/capture/SaveNaming.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/kit/Toast.h"
#include "platform/sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>

namespace zorv {

namespace {

// Runs `work` on the main thread, after what was posted before it.
void onMainThread(std::function<void()> work)
{
    // Queued on the application object, so `work` runs in that object's event loop after the
    // events already posted there; the clipboard step and the completion of one capture therefore
    // arrive in the order they were posted.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

// `self_` is destroyed along with this object, so any weak copy still held by a posted completion
// expires.
AfterCapture::AfterCapture(std::unique_ptr<SoundPlayer> sound, std::function<void(const Capture&)> showQuickAccess,
    HistoryStore::RecognizeText recognizeText)
    : sound_(std::move(sound))
    , showQuickAccess_(std::move(showQuickAccess))
    , recognizeText_(std::move(recognizeText))
    , self_(std::make_shared<AfterCapture*>(this))
{
}

AfterCapture::~AfterCapture()
{
    // Lets the worker tasks already queued run to the end (including the waits that release their
    // backlog holds) before the members they reach go away.
    waitForDone();
}

void AfterCapture::waitForDone()
{
    queue_.waitForDone();
}

void AfterCapture::handle(const Capture& incoming)
{
    // A capture that comes with an id (from another path) still becomes a new entry.
    Capture capture { incoming.image, incoming.scale, std::nullopt };
    // Read once here, so a setting changed while the task waits in the queue does not affect this
    // capture.
    const OutputSettings settings = OutputSettings::current();

    // The full-size PNG is made once, for the history's "original.png" and, when nothing is
    // downscaled, for the clipboard and the file.
    auto waiting = std::make_shared<ByteBudget::Hold>(backlog_->add(capture.image.sizeInBytes()));
    const PendingPng fullPng = OutputService::startPngData(capture.image, capture.scale);
    // The id may be empty; `written` then stays a default future that is not valid, and the wait
    // before the release is skipped.
    capture.historyID = HistoryStore::add(capture, fullPng, recognizeText_);
    const std::shared_future<void> written
        = capture.historyID ? HistoryStore::imagesWritten(*capture.historyID) : std::shared_future<void>();

    // For example, with copying off and saving on in a format other than plain PNG, no PNG is made
    // here and `saveFile` receives nullopt and encodes by itself.
    const bool needPng = settings.copyToClipboard || (settings.autoSave && settings.savesAsPlainPNG());
    // Raised and lowered only on the main thread, so `idle()` needs no synchronisation.
    ++inFlight_;
    std::weak_ptr<AfterCapture*> weak = self_;
    queue_.post([weak, capture, settings, fullPng, needPng, waiting, written] {
        std::optional<QByteArray> png;
        if (needPng) {
            // Encodes a separate point-size copy; the full-size PNG is still used by the history.
            if (settings.downscaleTo1x) {
                const Capture small = OutputService::downscaledToPoints(capture);
                png = OutputService::pngData(small.image, small.scale);
            } else {
                // Blocks the worker until the encoding started in `handle` has finished.
                png = fullPng.get();
            }
        }
        if (settings.copyToClipboard)
            onMainThread([capture, png] { OutputService::copyToClipboard(capture, png); });

        SaveOutcome saved;
        if (settings.autoSave)
            saved = OutputService::saveFile(capture, settings.savesAsPlainPNG() ? png : std::nullopt, settings);

        onMainThread([weak, capture, settings, saved] {
            for (const QString& line : saved.logLines)
                logLine(line);
            // Shown before the weak pointer is checked, so a failed save is reported even when the
            // pipeline is already gone.
            if (settings.autoSave && !saved.location)
                Toast::show(Toast::withReason(QStringLiteral("Couldn't save to ")
                                    + SaveNaming::abbreviatedHome(settings.folder, QDir::homePath()),
                                saved.reason),
                    true);
            const std::shared_ptr<AfterCapture*> self = weak.lock();
            // The object is gone: sound, thumbnail and counter belong to it and are skipped.
            if (!self)
                return;
            AfterCapture& pipeline = **self;
            if (settings.playSound && pipeline.sound_)
                pipeline.sound_->play(SoundPlayer::captureEvent, "Screenshot taken");
            if (settings.showQuickAccess && pipeline.showQuickAccess_)
                pipeline.showQuickAccess_(capture);
            --pipeline.inFlight_;
        });
        // The history's copy of the pixels goes once its images are written; only then are
        // they off the backlog.
        fullPng.wait();
        if (written.valid())
            written.wait();
        // Frees backlog room, which the capture service waits for before it takes the next screen.
        waiting->reset();
    });
}

void AfterCapture::playCaptureSound()
{
    // Uses the same event as a screenshot, with a different label.
    if (sound_)
        sound_->play(SoundPlayer::captureEvent, "Text copied");
}

} // namespace zorv
