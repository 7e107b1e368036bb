// The image editor window on a 5K capture: opening it until the canvas has painted once, and the
// write-back of one edit (history metadata, and with copying on, the flattened PNG on the
// clipboard), with the services the application wires.
#include "BenchApplication.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/shell/Services.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {
namespace ZORV_UNITY_ID {

using namespace zorv;

QImage screen5K()
{
    QImage image(5120, 2880, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xFF000000u | static_cast<std::uint32_t>((x / 9) << 16 | (y / 7) << 8 | ((x ^ y) & 0x7F));
    }
    return image;
}

// A private data folder and settings, the editor's real services, and one stored 5K capture.
struct EditorBenchSetup {
    QTemporaryDir folder;
    WorkerPools pools;
    EditorServices services;
    Capture capture;

    EditorBenchSetup()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
        Settings::useFile(folder.path() + "/Zorvik.conf");
        Settings::registerDefaults();
        services = Services::editorServices(pools.presentRender(), pools.encoding());
        capture = Capture { screen5K(), 2, std::nullopt };
        capture.historyID = HistoryStore::add(capture);
        HistoryStore::waitForPendingWrites();
    }
};

EditorBenchSetup& setup()
{
    static EditorBenchSetup made;
    return made;
}

// Counts the canvas's paints.
class PaintWatch : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void closeEditors()
{
    while (!EditorWindowController::open().empty())
        EditorWindowController::open().front()->window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_EditorOpen5KToFirstPaint(benchmark::State& state)
{
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    EditorBenchSetup& bench = setup();
    for (auto _ : state) {
        EditorWindowController::show(bench.services, bench.capture, EditorState {}, false);
        EditorWindowController* editor = EditorWindowController::open().back();
        PaintWatch watch;
        editor->canvas()->installEventFilter(&watch);
        QElapsedTimer waited;
        waited.start();
        while (watch.paints == 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        editor->canvas()->removeEventFilter(&watch);
        state.PauseTiming();
        if (watch.paints == 0)
            state.SkipWithError("the canvas never painted");
        closeEditors();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorOpen5KToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// One committed edit written back: 0 with copying off; 1 with copying on, the main thread's
// share (the flattening and the PNG run on a worker); 2 the same until the PNG is on the
// clipboard.
void BM_EditorWriteBack5K(benchmark::State& state)
{
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    EditorBenchSetup& bench = setup();
    Settings::setBool(SettingsKey::copyToClipboard, state.range(0) != 0);
    EditorWindowController::show(bench.services, bench.capture, EditorState {}, false);
    EditorWindowController* editor = EditorWindowController::open().back();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        const double x = 100 + (step % 40) * 100;
        editor->canvas()->document().add(Annotation::make(Uuid::generate(), AnnotationKind::rectangle, { x, 200 },
            Point { x + 400, 900 }, { 1, 0.23, 0.19, 1 }, 6, 0, "", 0));
        editor->scheduleClipboardSync();
        state.ResumeTiming();
        editor->syncClipboard();
        if (state.range(0) == 2) {
            bench.pools.encoding().waitForDone();
            QCoreApplication::processEvents();
        }
    }
    closeEditors();
    bench.pools.encoding().waitForDone();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_EditorWriteBack5K)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
