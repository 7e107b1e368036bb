// What the user waits for after the text key: the frozen screen, a 600 × 100 selection over a
// line of text, recognition on its worker (engine warm) and the toast, timed in process.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/SelectionView.h"
#include "ZorvApp/capture/TextRecognitionService.h"
#include "ZorvApp/kit/Toast.h"
#include "bench/TextSamples.h"
#include "platform/engines/TextRecognizer.h"
#include "tests/fakes/FakeDisplayCapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {
namespace ZORV_UNITY_ID {

// A white screen with one 14-pixel line in its top-left 600 × 100.
void paintLine(zorv::RgbaImage& desktop)
{
    const QImage image = zorv::bench::invoiceLine({ desktop.width, desktop.height });
    for (int y = 0; y < desktop.height; ++y)
        std::memcpy(desktop.row(y), image.constScanLine(y), desktop.rowBytes());
}

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void drag(QWidget* view, QPointF from, QPointF to)
{
    QMouseEvent down(
        QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &down);
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &up);
}

void BM_TextKeyToToastLine600x100(benchmark::State& state)
{
    zorv::Settings::useFile(QDir::temp().filePath("zorvbench-text-flow.conf"));
    zorv::Settings::registerDefaults();
    zorv::WorkerPools pools;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect pixels = zorv::ScreenCaptureService::pixelGeometry(screen);
    auto fake = zorv::test::FakeDisplayCapture::single(pixels.width(), pixels.height());
    fake->displayList[0].name = screen->name().toStdString();
    paintLine(fake->desktop);
    zorv::ScreenCaptureService service(std::move(fake));
    zorv::TextRecognitionService recognition(
        [] { return std::shared_ptr<zorv::TextRecognizer>(zorv::makeTextRecognizer()); },
        [] { return std::shared_ptr<zorv::BarcodeReader>(zorv::makeBarcodeReader()); }, pools.recognition());

    zorv::CaptureCoordinator::Backend backend = zorv::CaptureCoordinator::Backend::system();
    backend.captureService = [&]() -> zorv::ScreenCaptureService& { return service; };
    backend.screenUnderPointer = [screen] { return screen; };
    // The toast is shown right after the copy, in the same call.
    QString copied;
    int copies = 0;
    backend.copyText = [&](const QString& text) {
        copied = text;
        ++copies;
    };
    backend.recognizeImage = [&](const QImage& image, zorv::TextRecognitionService::Completion done) {
        recognition.recognize(image, std::move(done));
    };
    zorv::CaptureCoordinator coordinator(backend);

    const auto once = [&] {
        const int before = copies;
        coordinator.recognizeText();
        if (!waitFor([&] { return coordinator.overlay().isShown(); }))
            return false;
        drag(coordinator.overlay().view(), { 0, 0 }, { 600, 100 });
        return waitFor([&] { return copies > before; });
    };
    // The first run starts the recognition thread's engine.
    if (!once())
        return state.SkipWithError("the flow never ended");
    for (auto _ : state) {
        // The last toast would otherwise be taken off the screen for the grab and waited for.
        state.PauseTiming();
        if (zorv::ToastPanel* toast = zorv::Toast::panel())
            toast->close();
        state.ResumeTiming();
        once();
    }
    state.SetLabel(copied.toStdString());
}
BENCHMARK(BM_TextKeyToToastLine600x100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
