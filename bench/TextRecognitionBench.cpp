// Text recognition with a warm engine: a 1920 × 1080 screen full of text, one 600 × 100 line,
// the whole text-and-codes path of a screen, the measuring step alone, and the assembly of
// 1,000 recognised lines.
#include "bench/TextSamples.h"
#include "core/text/RecognitionPrep.h"
#include "core/text/TextAssembly.h"
#include "platform/text/TesseractRecognizer.h"
#include "platform/text/TextRecognizer.h"
#include "tests/support/TextScreens.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <optional>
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

using zorv::test::toRgba;

zorv::RgbaImage textScreen()
{
    return toRgba(zorv::test::textScreen1080p());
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

// The command line's time for the same picture, in milliseconds (the best of `runs`), with its
// default threads or limited to one; nothing when it isn't installed.
std::optional<double> commandLineMs(const QImage& image, bool oneThread, int runs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.png"));
    if (program.isEmpty() || !dir.isValid() || !image.save(path))
        return std::nullopt;
    std::optional<double> best;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        if (oneThread) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            process.setProcessEnvironment(environment);
        }
        const auto start = std::chrono::steady_clock::now();
        process.start(program, { path, QStringLiteral("stdout") });
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            return std::nullopt;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = best ? std::min(*best, ms) : ms;
    }
    return best;
}

// What the user waits for after mouse-up on a 1080p screen of text, beside the tesseract command
// line reading the same picture: "vs_cli_1thread" and "vs_cli_default" are our time as a share of
// its time (below 1 is faster).
void BM_RecognizeScreen1080pAgainstCommandLine(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const QImage picture = zorv::test::textScreen1080p();
    static const zorv::RgbaImage screen = toRgba(picture);
    const auto codes = zorv::makeBarcodeReader();
    benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
    double total = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    const double ours = total / static_cast<double>(std::max<std::int64_t>(runs, 1));
    state.counters["ours_ms"] = ours;
    if (const auto single = commandLineMs(picture, true, 2)) {
        state.counters["cli_1thread_ms"] = *single;
        state.counters["vs_cli_1thread"] = ours / *single;
    }
    if (const auto threaded = commandLineMs(picture, false, 2)) {
        state.counters["cli_default_ms"] = *threaded;
        state.counters["vs_cli_default"] = ours / *threaded;
    }
}
BENCHMARK(BM_RecognizeScreen1080pAgainstCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TextAssembly1000Lines(benchmark::State& state)
{
    static const char* const kWords[] = { "invoice", "total", "amount", "due", "shipping", "address", "order", "number",
        "customer", "payment", "received", "balance", "42.50", "2026", "window", "capture" };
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
