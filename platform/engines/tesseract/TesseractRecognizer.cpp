#include "platform/engines/tesseract/TesseractRecognizer.h"

#include "core/text/PageReading.h"
#include "core/util/ThreadPool.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace zorv {

namespace {

// Images are read in at most this many bands at once, one a thread.
constexpr unsigned kMostBands = 8;
// A recogniser keeps the memory of grey images up to this size between readings.
constexpr std::size_t kKeptPixels = 3840 * 2160;

struct TessDeleter {
    void operator()(tesseract::TessBaseAPI* api) const
    {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, TessDeleter>;

Engine startEngine(const std::string& languages)
{
    Engine api(new tesseract::TessBaseAPI());
    // Quiet: the engine writes its notes to standard error otherwise.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // Dark grounds are inverted once for the whole image before recognition; the engine's own
    // second reading of every doubtful line inverted only costs time.
    api->SetVariable("tessedit_do_invert", "0");
    return api;
}

// This thread's engines, by language list.
tesseract::TessBaseAPI* engineForThisThread(const std::string& languages)
{
    thread_local std::map<std::string, Engine> engines;
    auto found = engines.find(languages);
    if (found == engines.end()) {
        Engine engine = startEngine(languages);
        if (!engine)
            return nullptr;
        found = engines.emplace(languages, std::move(engine)).first;
    }
    return found->second.get();
}

std::string trimmedLine(const char* text)
{
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The engine's own OpenMP threads would fight ours (one engine a thread) and spin on a busy
// machine, slowing a reading twentyfold: its parallel regions run on the calling thread alone,
// straight through where the inline regions are in place, else as libgomp's team of one.
// Looked up rather than linked, so an engine built without OpenMP needs nothing.
// The settings belong to each thread, so every thread makes them before its first reading.
void keepEnginesOnTheirThread(TextEngine::Host& host)
{
    thread_local const bool done = [&host] {
        using SetLevels = void (*)(int);
        static const auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
        if (set)
            set(0);
        host.runOpenMpRegionsInline();
        return true;
    }();
    (void)done;
}

} // namespace

std::unique_ptr<TesseractRecognizer> TesseractRecognizer::create(
    TextEngine::Host& host, std::string* failure, unsigned threads)
{
    keepEnginesOnTheirThread(host);
    Engine probe = startEngine("eng");
    if (!probe) {
        if (failure)
            *failure = "no English text-recognition data is installed (tesseract-ocr-eng)";
        return nullptr;
    }
    std::vector<std::string> installed;
    probe->GetAvailableLanguagesAsVector(&installed);
    std::sort(installed.begin(), installed.end());
    std::string languages = "eng";
    for (const std::string& language : installed)
        // "osd" finds orientation and script, "equ" equations: neither reads text.
        if (language != "eng" && language != "osd" && language != "equ" && language.find('/') == std::string::npos)
            languages += "+" + language;
    if (threads == 0)
        threads = std::clamp(static_cast<unsigned>(ThreadPool::hardwareThreads()), 1u, kMostBands);
    return std::unique_ptr<TesseractRecognizer>(new TesseractRecognizer(host, std::move(languages), threads));
}

namespace {

// Whether the reading was called off.
bool raised(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Reads `region` of `image` in `mode`; the lines' boxes are moved by `offset` (where the
// region's image lies in the prepared image). False when the engine failed or `cancel` stopped it.
bool readRegion(tesseract::TessBaseAPI* api, const GreyImage& image, PixelRect region, tesseract::PageSegMode mode,
    int ppi, PixelRect offset, std::vector<ReadLine>& out, const std::atomic<bool>* cancel)
{
    if (raised(cancel))
        return false;
    api->SetPageSegMode(mode);
    api->SetImage(image.row(region.y) + region.x, region.width, region.height, 1, image.width);
    api->SetSourceResolution(ppi);
    // The engine asks its monitor before each word: a large page otherwise reads on for a minute
    // after nobody wants it.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* flag, int) { return raised(static_cast<const std::atomic<bool>*>(flag)); };
    monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
    if (api->Recognize(cancel ? &monitor : nullptr) != 0 || raised(cancel)) {
        api->Clear();
        return false;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            ReadLine line;
            line.text = trimmedLine(text.get());
            if (line.text.find_first_not_of(" \t") == std::string::npos)
                continue;
            line.box = { offset.x + region.x + left, offset.y + region.y + top, right - left, bottom - top };
            line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
            out.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    // Drop the image and results now; the loaded models stay.
    api->Clear();
    return true;
}

} // namespace

// A few threads that live as long as the recogniser, so their engines stay warm.
struct TesseractRecognizer::Workers {
    // Each worker starts its engine at once, so a reading asked for soon after finds them warm.
    Workers(TextEngine::Host& host, unsigned count, const std::string& languages)
    {
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this, &host, languages] {
                keepEnginesOnTheirThread(host);
                (void)engineForThisThread(languages);
                run();
            });
    }

    ~Workers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    // Recognise bands with Tesseract, each with its own engine, which lives as long as the thread;
    // no Qt objects are used on them. Joined when the workers go.
    std::vector<std::thread> threads;
};

TesseractRecognizer::TesseractRecognizer(TextEngine::Host& host, std::string languages, unsigned threads)
    : host_(host)
    , languages_(std::move(languages))
    , workers_(std::make_unique<Workers>(host, threads > 1 ? threads : 0, languages_))
{
}

TesseractRecognizer::~TesseractRecognizer() = default;

std::vector<std::uint8_t> TesseractRecognizer::takeMemory()
{
    std::lock_guard lock(memoryMutex_);
    return std::exchange(memory_, {});
}

void TesseractRecognizer::keepMemory(std::vector<std::uint8_t> memory)
{
    if (workers_->threads.empty() || memory.capacity() > kKeptPixels)
        return;
    std::lock_guard lock(memoryMutex_);
    if (memory.capacity() > memory_.capacity())
        memory_ = std::move(memory);
}

int TesseractRecognizer::maxBands() const
{
    return std::max(static_cast<int>(workers_->threads.size()), 1);
}

void TesseractRecognizer::prepareThisThread()
{
    if (!workers_->threads.empty())
        return;
    keepEnginesOnTheirThread(host_);
    (void)engineForThisThread(languages_);
}

void TesseractRecognizer::runAll(
    std::size_t count, const std::function<void(std::size_t, tesseract::TessBaseAPI*)>& job)
{
    if (count == 0)
        return;
    // As many workers as there is work take jobs in turn until none is left; without workers the
    // calling thread reads alone, with an engine of its own. The caller doesn't read beside the
    // workers: whenever it is a new thread its engine would start in the reading's time, and it
    // would live as long as that thread rather than the recogniser.
    std::atomic<std::size_t> next { 0 };
    const auto take = [&] {
        keepEnginesOnTheirThread(host_);
        tesseract::TessBaseAPI* engine = engineForThisThread(languages_);
        for (std::size_t i = next++; i < count; i = next++)
            job(i, engine);
    };
    const std::size_t helpers = std::min(count, workers_->threads.size());
    if (helpers == 0)
        return take();
    std::latch done(static_cast<std::ptrdiff_t>(helpers));
    for (std::size_t i = 0; i < helpers; ++i)
        workers_->post([&] {
            take();
            done.count_down();
        });
    done.wait();
}

Expected<TextReading, RecognitionFailure> TesseractRecognizer::readText(
    const RgbaImage& image, const std::atomic<bool>* cancel)
{
    const auto cancelled = [] { return Unexpected(RecognitionFailure { "the reading was cancelled" }); };
    TextReading reading;
    reading.languages = languages_;
    if (image.isEmpty())
        return reading;
    if (raised(cancel))
        return cancelled();
    GreyImage grey = RecognitionPrep::grey(image, takeMemory());
    if (grey.isEmpty())
        return reading;
    PageReading page(std::move(grey));
    if (raised(cancel))
        return cancelled();
    // The measuring passes run on the workers too.
    page.cut(maxBands(), [this](std::size_t count, const std::function<void(std::size_t)>& job) {
        runAll(count, [&](std::size_t i, tesseract::TessBaseAPI*) { job(i); });
    });
    reading.plan = page.plan();
    const std::vector<PageReading::Piece>& pieces = page.pieces();
    const auto readPiece = [&](const PageReading::Piece& piece, tesseract::TessBaseAPI* engine, bool layout,
                               std::vector<ReadLine>& out) {
        return readRegion(engine, *piece.image, piece.region,
            layout ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK, page.ppi(), piece.offset, out, cancel);
    };
    std::vector<std::vector<ReadLine>> found(pieces.size());
    std::vector<char> ok(pieces.size(), 0);
    std::atomic<bool> started { false };
    if (raised(cancel))
        return cancelled();
    runAll(pieces.size(), [&](std::size_t k, tesseract::TessBaseAPI* engine) {
        const std::size_t i = page.order()[k];
        if (engine)
            started = true;
        ok[i] = engine && readPiece(pieces[i], engine, pieces[i].layoutFirst, found[i]);
    });
    if (raised(cancel))
        return cancelled();
    if (!pieces.empty() && !started)
        return Unexpected(RecognitionFailure { "the text-recognition engine couldn't start for " + languages_ });
    if (!pieces.empty() && std::find(ok.begin(), ok.end(), 1) == ok.end())
        return Unexpected(RecognitionFailure { "the text-recognition engine failed on the image" });

    page.takeFirstReading(std::move(found));
    const std::vector<std::size_t> redo = page.doubtfulPieces();
    std::vector<std::vector<ReadLine>> otherWay(redo.size());
    runAll(redo.size(), [&](std::size_t k, tesseract::TessBaseAPI* engine) {
        if (engine)
            readPiece(pieces[redo[k]], engine, !pieces[redo[k]].layoutFirst, otherWay[k]);
    });
    if (raised(cancel))
        return cancelled();
    for (std::size_t k = 0; k < redo.size(); ++k)
        page.takeOtherReading(redo[k], std::move(otherWay[k]));

    const std::vector<PageReading::Look>& looks = page.planLooks();
    std::vector<std::vector<ReadLine>> looked(looks.size());
    runAll(looks.size(), [&](std::size_t i, tesseract::TessBaseAPI* engine) {
        const PageReading::Crop crop = page.crop(looks[i]);
        if (!engine || crop.image.isEmpty())
            return;
        readRegion(engine, crop.image, { 0, 0, crop.image.width, crop.image.height },
            looks[i].oneLine ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK, page.ppi(), crop.origin,
            looked[i], cancel);
    });
    if (raised(cancel))
        return cancelled();
    reading.lines = page.lines(std::move(looked));
    keepMemory(page.takeMemory());
    return reading;
}

} // namespace zorv
