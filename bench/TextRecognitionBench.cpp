// Text recognition with a warm engine: a 1920 × 1080 screen full of text, one 600 × 100 line,
// the whole text-and-codes path of a screen (also beside the tesseract command line, as
// scripts/bench-recognition.sh runs it) and of a screen of windows of both grounds, the measuring step alone, and the
// assembly of 1,000 recognised lines; and the first reading after start, with and without the engines started while the
// area was chosen.
#include "bench/TextSamples.h"
#include "core/text/RecognitionPrep.h"
#include "core/text/TextAssembly.h"
#include "core/util/ThreadPool.h"
#include "platform/engines/TextRecognizer.h"
#include "tests/support/TextScreens.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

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

// Minor page faults of the whole process so far: fresh memory from the system costs a reading
// more than its arithmetic on some machines.
double pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Times the whole path (text, codes and assembly) on `screen`, with its page faults a reading.
void readWhole(benchmark::State& state, const zorv::RgbaImage& screen)
{
    const auto codes = zorv::makeBarcodeReader();
    benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
    const double before = pageFaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::recognizeText(recognizer(), *codes, screen));
    state.counters["faults"] = benchmark::Counter(pageFaults() - before, benchmark::Counter::kAvgIterations);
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
    readWhole(state, screen);
}
BENCHMARK(BM_RecognizeTextAndCodesScreen1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole path on a screen of windows of both grounds: a dark terminal beside light windows,
// a photo, faint captions (range(0) 0); light windows on a dark desktop (range(0) 1).
void BM_RecognizeTextAndCodesWindows1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    const zorv::RgbaImage screen = zorv::test::toRgba(
        (state.range(0) == 0 ? zorv::test::terminalBesideWindows1080p() : zorv::test::windowsOnADarkDesktop1080p())
            .image);
    readWhole(state, screen);
}
BENCHMARK(BM_RecognizeTextAndCodesWindows1080p)
    ->ArgName("darkDesktop")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first reading after start, from mouse-up (range(0) 0): the engines start then. With
// range(0) 1 the recogniser was made when the user chose to read text, and its engines started
// while the area was being chosen (half a second here).
void BM_FirstReadingOfAScreen1080p(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const zorv::RgbaImage screen = textScreen();
    const bool prepared = state.range(0) != 0;
    const auto codes = zorv::makeBarcodeReader();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zorv::TextRecognizer> text;
        if (prepared) {
            text = zorv::makeTextRecognizer();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        state.ResumeTiming();
        if (!prepared)
            text = zorv::makeTextRecognizer();
        benchmark::DoNotOptimize(zorv::recognizeText(*text, *codes, screen));
        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstReadingOfAScreen1080p)
    ->ArgName("prepared")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

// The processors this process may run on (taskset narrows them), at most the recogniser's 8.
unsigned coresToUse()
{
    return static_cast<unsigned>(std::clamp(zorv::ThreadPool::hardwareThreads(), 1, 8));
}

// One recogniser a thread count, kept warm across benchmarks.
zorv::TextRecognizer& recognizerOn(unsigned threads)
{
    static std::map<unsigned, std::unique_ptr<zorv::TextRecognizer>> recognizers;
    std::unique_ptr<zorv::TextRecognizer>& found = recognizers[threads];
    if (!found)
        found = zorv::makeTextRecognizer(threads);
    return *found;
}

// The tesseract command line reading `path` into standard output, in milliseconds, with its
// default threads or limited to one; nothing when it isn't installed, fails or takes longer
// than `patienceMs` (its default threads spin on a busy machine).
std::optional<double> commandLineMs(const QString& path, bool oneThread, int patienceMs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    if (oneThread) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
    }
    const auto start = std::chrono::steady_clock::now();
    process.start(program, { path, QStringLiteral("stdout") });
    if (!process.waitForFinished(patienceMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What the user waits for after mouse-up on a 1080p screen of text (text, codes and assembly),
// beside the tesseract command line reading the same picture from a PNG, single-threaded and
// with its default threads. Ours runs on range(0) threads, 0 for one a processor this process may
// use. Every iteration times ours and both command lines once, in an order that alternates, so
// drift in a busy machine's speed falls on both sides; "vs_cli_1thread" and "vs_cli_default" are
// the medians of our time over the command line's, pair by pair (below 1: ours is faster). The
// reported time is ours.
void BM_RecognizeScreen1080pAgainstCommandLine(benchmark::State& state)
{
    if (!ensureApplication())
        return state.SkipWithError("no application");
    static const QImage picture = zorv::test::textScreen1080p();
    static const zorv::RgbaImage screen = toRgba(picture);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.png"));
    if (!dir.isValid() || !picture.save(path))
        return state.SkipWithError("couldn't write the picture for the command line");
    const unsigned threads = state.range(0) > 0 ? static_cast<unsigned>(state.range(0)) : coresToUse();
    zorv::TextRecognizer& ours = recognizerOn(threads);
    const auto codes = zorv::makeBarcodeReader();
    benchmark::DoNotOptimize(zorv::recognizeText(ours, *codes, screen));

    std::vector<double> oursMs, singleMs, defaultMs, singleRatios, defaultRatios;
    bool cliMissing = false;
    for (auto _ : state) {
        const auto timeOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(zorv::recognizeText(ours, *codes, screen));
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        // Once the command line on its default threads has timed out, it isn't tried again.
        const bool tryThreaded = defaultMs.size() == oursMs.size();
        double mine = 0;
        std::optional<double> single, threaded;
        if (oursMs.size() % 2 == 0) {
            mine = timeOurs();
            single = commandLineMs(path, true, 120000);
            threaded = tryThreaded ? commandLineMs(path, false, 60000) : std::nullopt;
        } else {
            threaded = tryThreaded ? commandLineMs(path, false, 60000) : std::nullopt;
            single = commandLineMs(path, true, 120000);
            mine = timeOurs();
        }
        state.SetIterationTime(mine / 1000);
        oursMs.push_back(mine);
        if (single) {
            singleMs.push_back(*single);
            singleRatios.push_back(mine / *single);
        }
        if (threaded) {
            defaultMs.push_back(*threaded);
            defaultRatios.push_back(mine / *threaded);
        }
        cliMissing = cliMissing || !single;
    }
    state.counters["threads"] = threads;
    state.counters["ours_ms"] = median(oursMs);
    if (!singleMs.empty()) {
        state.counters["cli_1thread_ms"] = median(singleMs);
        state.counters["vs_cli_1thread"] = median(singleRatios);
    }
    if (!defaultMs.empty()) {
        state.counters["cli_default_ms"] = median(defaultMs);
        state.counters["vs_cli_default"] = median(defaultRatios);
    }
    if (cliMissing)
        state.SetLabel("the tesseract command line failed or is missing on some runs");
    else if (defaultMs.size() < oursMs.size())
        state.SetLabel("the command line on its default threads took over a minute and was stopped");
}
BENCHMARK(BM_RecognizeScreen1080pAgainstCommandLine)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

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

} // namespace ZORV_UNITY_ID
} // namespace
