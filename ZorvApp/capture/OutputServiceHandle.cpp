// The steps after every still capture, OutputService::handle.
#include "ZorvApp/capture/OutputService.h"

#include "ZorvApp/capture/SaveNaming.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/shell/Log.h"
#include "ZorvApp/shell/Toast.h"
#include "platform/sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

namespace zorv {

namespace {

// One worker: the steps of successive captures run, and come back, in the order of the captures.
QThreadPool& outputQueue()
{
    static QThreadPool* queue = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        // A file being saved when the application quits is finished, not cut off.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [pool] { pool->waitForDone(); });
        return pool;
    }();
    return *queue;
}

int& inFlight()
{
    static int count = 0;
    return count;
}

// Runs `work` on the main thread, after what was posted before it.
void onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

bool OutputService::idle()
{
    return inFlight() == 0;
}

void OutputService::handle(const Capture& incoming)
{
    // A capture that comes with an id (from another path) still becomes a new entry.
    Capture capture { incoming.image, incoming.scale, std::nullopt };
    const OutputSettings settings = OutputSettings::current();

    // The full-size PNG is made once, for the history's "original.png" and, when nothing is
    // downscaled, for the clipboard and the file.
    const PendingPng fullPng = OutputService::startPngData(capture.image, capture.scale);
    capture.historyID = HistoryStore::add(capture, fullPng);

    const bool needPng = settings.copyToClipboard || (settings.autoSave && settings.savesAsPlainPNG());
    ++inFlight();
    outputQueue().start([capture, settings, fullPng, needPng] {
        std::optional<QByteArray> png;
        if (needPng) {
            if (settings.downscaleTo1x) {
                const Capture small = downscaledToPoints(capture);
                png = pngData(small.image, small.scale);
            } else {
                png = fullPng.get();
            }
        }
        if (settings.copyToClipboard)
            onMainThread([capture, png] { copyToClipboard(capture, png); });

        SaveOutcome saved;
        if (settings.autoSave)
            saved = saveFile(capture, settings.savesAsPlainPNG() ? png : std::nullopt, settings);

        onMainThread([capture, settings, saved] {
            for (const QString& line : saved.logLines)
                logLine(line);
            if (settings.autoSave && !saved.location)
                Toast::show(QStringLiteral("Couldn't save to ") + SaveNaming::abbreviatedHome(settings.folder, QDir::homePath()),
                            true);
            if (settings.playSound)
                soundPlayer().play(SoundPlayer::captureEvent, "Screenshot taken");
            if (settings.showQuickAccess)
                QuickAccessController::show(capture);
            --inFlight();
        });
    });
}

} // namespace zorv
