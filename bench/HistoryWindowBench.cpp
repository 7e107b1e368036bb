// The history window with 1,000 captures: opening to the first paint, scrolling a page, and one
// search keystroke against matching with each entry lower-cased again.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "core/util/Uuid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kEntries = 1000;

// A private data folder with 1,000 stored captures, made once.
struct SeededHistory {
    // Made before the variables below point the data and config folders into it, and removed with
    // this object at the end of the run.
    QTemporaryDir folder;
    WorkerPools pools;

    SeededHistory()
    {
        // Set before Settings and the store are first used in this object, so the settings file
        // and the entries created below land inside the temporary folder.
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
        Settings::useFile(folder.path() + "/Zorvik.conf");
        Settings::registerDefaults();
        QImage thumbnail(160, 100, QImage::Format_RGB32);
        const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
        for (int i = 0; i < kEntries; ++i) {
            HistoryMeta meta;
            meta.id = Uuid::generate().text();
            // Each entry is a minute older than the one before: entry 0 is now and entry 999 is
            // 999 minutes back.
            meta.createdAt = now - std::chrono::seconds(i * 60);
            // Widths cycle through 1440 to 1446 by i mod 7; for example, entry 10 gets 1443.
            meta.pixelWidth = 1440 + i % 7;
            meta.pixelHeight = 900;
            meta.recognizedText = "Quarterly report page " + std::to_string(i) + " with revenue, costs and notes";
            const QString entry = *HistoryStore::folder(meta.id);
            QDir().mkpath(entry);
            QFile file(entry + "/meta.json");
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(meta.encoded().value()));
            // One thumbnail image is refilled with a hue stepping through i mod 360 and saved for
            // each entry, so neighbouring thumbnails differ.
            thumbnail.fill(QColor::fromHsv(i % 360, 160, 200));
            thumbnail.save(entry + "/thumb.png");
        }
    }
};

SeededHistory& seeded()
{
    // Seeded on the first call only; every benchmark in this file shares the same 1,000 entries.
    static SeededHistory history;
    return history;
}

void BM_HistoryWindowOpenToFirstPaint(benchmark::State& state)
{
    seeded();
    for (auto _ : state) {
        // A new controller each iteration, so each iteration pays for the whole open; grabbing the
        // window makes it paint.
        HistoryWindowController controller { HistoryServices {} };
        controller.show();
        benchmark::DoNotOptimize(controller.window()->grab());
        controller.window()->hide();
    }
}
BENCHMARK(BM_HistoryWindowOpenToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_HistoryWindowScrollPage(benchmark::State& state)
{
    seeded();
    HistoryWindowController controller { HistoryServices {} };
    controller.show();
    QScrollBar* bar = controller.grid()->verticalScrollBar();
    // Thumbnails arrive from the workers once; later pages paint from the cache.
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        controller.grid()->viewport()->grab();
        QElapsedTimer waited;
        waited.start();
        while (controller.model().thumbnailsPending() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    int value = 0;
    for (auto _ : state) {
        // Wraps to the top once the next page would pass the maximum; with a page step of 500 and
        // a maximum of 1200, the values go 500, 1000, then 0.
        value = value + bar->pageStep() > bar->maximum() ? 0 : value + bar->pageStep();
        bar->setValue(value);
        benchmark::DoNotOptimize(controller.grid()->viewport()->grab());
    }
}
BENCHMARK(BM_HistoryWindowScrollPage)->Unit(benchmark::kMillisecond);

void BM_HistorySearchKeystroke(benchmark::State& state)
{
    seeded();
    HistoryWindowController controller { HistoryServices {} };
    controller.show();
    // Alternating the two queries makes each iteration a real change of the text: one character
    // added, then one removed.
    bool longer = false;
    for (auto _ : state) {
        controller.setSearchText(longer ? "revenue 144" : "revenue 1440");
        longer = !longer;
        benchmark::DoNotOptimize(controller.model().rowCount());
    }
}
BENCHMARK(BM_HistorySearchKeystroke)->Unit(benchmark::kMicrosecond);

// The peer: each keystroke lower-cases every entry's text again.
void BM_HistorySearchKeystrokeLowercasingEachTime(benchmark::State& state)
{
    seeded();
    // The metadata is copied once, outside the timed loop, so only the matching is measured.
    std::vector<HistoryMeta> metas;
    for (const HistoryEntry& entry : HistoryStore::entries())
        metas.push_back(entry.meta);
    bool longer = false;
    for (auto _ : state) {
        int matched = 0;
        for (const HistoryMeta& meta : metas)
            matched += meta.matches(longer ? "revenue 144" : "revenue 1440");
        longer = !longer;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_HistorySearchKeystrokeLowercasingEachTime)->Unit(benchmark::kMicrosecond);

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
