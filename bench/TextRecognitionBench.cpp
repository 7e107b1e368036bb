// Text recognition with a warm engine: a 1920 × 1080 screen full of text, one 600 × 100 line,
// the whole text-and-codes path of a screen, the measuring step alone, and the assembly of
// 1,000 recognised lines.
#include "bench/TextSamples.h"
#include "core/text/RecognitionPrep.h"
#include "core/text/TextAssembly.h"
#include "platform/text/TesseractRecognizer.h"
#include "platform/text/TextRecognizer.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

bool ensureApplication()
{
    if (QCoreApplication::instance())
        return true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zorvbench";
    static char* argv[] = { name, nullptr };
    static auto* app = new QApplication(argc, argv);
    return app != nullptr;
}

zorv::RgbaImage toRgba(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    zorv::RgbaImage out = zorv::RgbaImage::blank(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.row(y), image.constScanLine(y), out.rowBytes());
    return out;
}

const char* const kWords[] = { "invoice", "total", "amount", "due", "shipping", "address", "order", "number",
    "customer", "payment", "received", "balance", "42.50", "2026", "window", "capture", "screen", "text", "settings",
    "general", "export", "history", "recent", "file" };

// A screen of an editor or a mail window: two columns of 14-pixel lines under a title.
zorv::RgbaImage textScreen()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1920, 36, QColor(230, 230, 235));
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(20, 24, "Inbox — Invoices and receipts");
    std::mt19937 random(7);
    for (int column = 0; column < 2; ++column)
        for (int y = 70; y < 1060; y += 22) {
            QString line;
            const int words = 6 + static_cast<int>(random() % 6);
            for (int w = 0; w < words; ++w)
                line += QString(kWords[random() % std::size(kWords)]) + ' ';
            painter.drawText(20 + column * 960, y, line.trimmed());
        }
    return toRgba(image);
}

zorv::RgbaImage oneLine()
{
    return toRgba(zorv::bench::invoiceLine({ 600, 100 }));
}

zorv::TextRecognizer& recognizer()
{
    static std::unique_ptr<zorv::TextRecognizer> shared = zorv::makeTextRecognizer();
    return *shared;
}

void recognize(benchmark::State& state, const zorv::RgbaImage& image)
{
    // One reading outside the timing: the engine of this thread starts warm.
    auto warm = recognizer().readText(image);
    if (!warm) {
        state.SkipWithError(warm.error().reason.c_str());
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        auto reading = recognizer().readText(image);
        lines = reading ? reading->lines.size() : 0;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["scale"] = warm->plan.scale;
}

void BM_RecognizeScreen1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage screen = textScreen();
    recognize(state, screen);
}
BENCHMARK(BM_RecognizeScreen1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecognizeLine600x100(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage line = oneLine();
    recognize(state, line);
}
BENCHMARK(BM_RecognizeLine600x100)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the user waits for: text, codes and assembly of a whole screen.
void BM_RecognizeTextAndCodesScreen1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage screen = textScreen();
    const auto codes = zorv::makeBarcodeReader();
    benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
}
BENCHMARK(BM_RecognizeTextAndCodesScreen1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarcodesScreen1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage screen = textScreen();
    const auto codes = zorv::makeBarcodeReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(codes->readCodes(screen));
}
BENCHMARK(BM_BarcodesScreen1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecognitionPlanScreen1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage screen = textScreen();
    for (auto _ : state) {
        const zorv::GreyImage grey = zorv::RecognitionPrep::grey(screen);
        benchmark::DoNotOptimize(zorv::RecognitionPrep::plan(grey));
    }
}
BENCHMARK(BM_RecognitionPlanScreen1080p)->Unit(benchmark::kMillisecond);

void BM_TextAssembly1000Lines(benchmark::State& state)
{
    std::vector<zorv::RecognizedLine> lines;
    std::mt19937 random(3);
    for (int i = 0; i < 1000; ++i) {
        const int row = i / 2;
        const double midY = 1 - (row + 0.5) / 500.0 + (static_cast<int>(random() % 5) - 2) * 0.0001;
        lines.push_back(
            { std::string(kWords[random() % std::size(kWords)]) + " " + kWords[random() % std::size(kWords)],
                (i % 2) * 0.5 + (random() % 100) * 0.0001, midY, 0.0015 });
    }
    std::shuffle(lines.begin(), lines.end(), random);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::TextAssembly::join(lines));
}
BENCHMARK(BM_TextAssembly1000Lines)->Unit(benchmark::kMicrosecond);

} // namespace
