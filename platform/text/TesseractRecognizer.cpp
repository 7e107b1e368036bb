#include "platform/text/TesseractRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

namespace zorv {

namespace {

// Resolution the engine is told for a screen image at its own size; screens show about this many
// pixels per inch, and the engine's size heuristics follow it.
constexpr int kScreenPpi = 96;
// Lines the engine is less sure of than this (0 to 100) are left out.
constexpr float kMinLineConfidence = 40;
// Images of at least this many pixels (after preparation) are read in bands, each at least this
// many rows tall.
constexpr std::int64_t kBandedPixels = 1'000'000;
constexpr int kMinBandRows = 200;
constexpr unsigned kMostBands = 4;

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
// machine, slowing a reading twentyfold: its parallel regions run on the calling thread alone.
// Looked up rather than linked, so an engine built without OpenMP needs nothing.
// The setting belongs to each thread, so every thread makes it before its first reading.
void keepEnginesOnTheirThread()
{
    thread_local const bool done = [] {
        using SetLevels = void (*)(int);
        static const auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
        if (set)
            set(0);
        return true;
    }();
    (void)done;
}

} // namespace

std::unique_ptr<TesseractRecognizer> TesseractRecognizer::create(std::string* failure)
{
    keepEnginesOnTheirThread();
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
    return std::unique_ptr<TesseractRecognizer>(new TesseractRecognizer(std::move(languages)));
}

namespace {

// Reads rows [band.top, band.top + band.height) of `image`; the lines are placed in the whole
// image's normalised coordinates. False when the engine failed.
bool readBand(tesseract::TessBaseAPI* api, const GreyImage& image, RecognitionPrep::Band band, int ppi,
    std::vector<RecognizedLine>& out)
{
    api->SetImage(image.row(band.top), image.width, band.height, 1, image.width);
    api->SetSourceResolution(ppi);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return false;
    }
    const double width = image.width;
    const double height = image.height;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            // Patterns that aren't text (the modules of a code, textures) come out as short
            // scraps the engine itself hardly believes; text it reads scores far above this.
            if (it->Confidence(tesseract::RIL_TEXTLINE) < kMinLineConfidence)
                continue;
            RecognizedLine line;
            line.text = trimmedLine(text.get());
            line.x = left / width;
            line.midY = 1 - (band.top + (top + bottom) / 2.0) / height;
            line.height = (bottom - top) / height;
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
    explicit Workers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this] { run(); });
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
    // Recognise bands with Tesseract; no Qt objects are used on them. Joined when the workers go.
    std::vector<std::thread> threads;
};

TesseractRecognizer::TesseractRecognizer(std::string languages)
    : languages_(std::move(languages))
    , workers_(std::make_unique<Workers>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostBands) - 1))
{
}

TesseractRecognizer::~TesseractRecognizer() = default;

int TesseractRecognizer::maxBands() const
{
    return static_cast<int>(workers_->threads.size()) + 1;
}

Expected<TextReading, RecognitionFailure> TesseractRecognizer::readText(const RgbaImage& image)
{
    TextReading reading;
    reading.languages = languages_;
    if (image.isEmpty())
        return reading;
    keepEnginesOnTheirThread();
    tesseract::TessBaseAPI* api = engineForThisThread(languages_);
    if (!api)
        return Unexpected(RecognitionFailure { "the text-recognition engine couldn't start for " + languages_ });

    const GreyImage grey = RecognitionPrep::grey(image);
    if (grey.isEmpty())
        return reading;
    reading.plan = RecognitionPrep::plan(grey);
    const GreyImage prepared = RecognitionPrep::prepared(grey, reading.plan);
    const int ppi = std::max(1, static_cast<int>(std::lround(kScreenPpi * reading.plan.scale)));

    const bool large = static_cast<std::int64_t>(prepared.width) * prepared.height >= kBandedPixels;
    const std::vector<RecognitionPrep::Band> bands
        = RecognitionPrep::bands(prepared, large ? maxBands() : 1, kMinBandRows);
    std::vector<std::vector<RecognizedLine>> found(bands.size());
    std::vector<char> ok(bands.size(), 0);
    std::latch done(static_cast<std::ptrdiff_t>(bands.size()) - 1);
    for (std::size_t i = 1; i < bands.size(); ++i)
        workers_->post([&, i] {
            keepEnginesOnTheirThread();
            if (tesseract::TessBaseAPI* engine = engineForThisThread(languages_))
                ok[i] = readBand(engine, prepared, bands[i], ppi, found[i]);
            done.count_down();
        });
    ok[0] = readBand(api, prepared, bands[0], ppi, found[0]);
    done.wait();

    // What could be read counts; only an image of which nothing could be read fails.
    if (std::find(ok.begin(), ok.end(), 1) == ok.end())
        return Unexpected(RecognitionFailure { "the text-recognition engine failed on the image" });
    for (std::size_t i = 0; i < bands.size(); ++i)
        reading.lines.insert(
            reading.lines.end(), std::make_move_iterator(found[i].begin()), std::make_move_iterator(found[i].end()));
    return reading;
}

std::unique_ptr<TextRecognizer> makeTextRecognizer()
{
    std::string failure;
    if (auto tesseract = TesseractRecognizer::create(&failure))
        return tesseract;
    return makeNullTextRecognizer(failure);
}

} // namespace zorv
