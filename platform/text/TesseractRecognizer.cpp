#include "platform/text/TesseractRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

namespace zorv {

namespace {

// Resolution the engine is told for a screen image at its own size; screens show about this many
// pixels per inch, and the engine's size heuristics follow it.
constexpr int kScreenPpi = 96;
// Lines the engine is less sure of than this (0 to 100) are left out; of a second look's lines
// of one or two characters, those less sure than the second.
constexpr float kMinLineConfidence = 40;
constexpr float kMinMarkConfidence = 70;
// Images of at least this many pixels (after preparation) are read in bands, each at least this
// many rows tall.
constexpr std::int64_t kBandedPixels = 1'000'000;
constexpr int kMinBandRows = 100;
constexpr unsigned kMostBands = 8;
// Columns of a band further apart than this many lines are read apart.
constexpr int kGutterLines = 4;
// Areas of the other ground at least this large (in the source's pixels) are read apart.
constexpr int kAreaWidth = 192;
constexpr int kAreaHeight = 48;
// Pictures at least this wide and tall (in the source's pixels) count as pictures.
constexpr int kPictureSide = 96;
// A recogniser keeps the memory of grey images up to this size between readings.
constexpr std::size_t kKeptPixels = 3840 * 2160;
// At most this many areas get a second look, the largest first.
constexpr std::size_t kMostSecondLooks = 48;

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
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostBands);
    return std::unique_ptr<TesseractRecognizer>(new TesseractRecognizer(host, std::move(languages), threads));
}

namespace {

// One line as read, in the pixels of the prepared image, with how sure the engine was.
struct ReadLine {
    std::string text;
    PixelRect box;
    float confidence = 0;
};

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

// The characters of `text` but spaces.
std::size_t visibleCharacters(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
        [](char c) { return c != ' ' && c != '\t' && (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The characters but spaces of the lines read with confidence.
std::size_t sureCharacters(const std::vector<ReadLine>& lines)
{
    std::size_t count = 0;
    for (const ReadLine& line : lines)
        if (line.confidence >= kMinLineConfidence)
            count += visibleCharacters(line.text);
    return count;
}

// Whether the two boxes share any pixel.
bool overlap(const PixelRect& a, const PixelRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether the two boxes share at least half of the smaller one.
bool mostlyOverlap(const PixelRect& a, const PixelRect& b)
{
    const std::int64_t width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const std::int64_t height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (width <= 0 || height <= 0)
        return false;
    const std::int64_t smaller
        = std::min(static_cast<std::int64_t>(a.width) * a.height, static_cast<std::int64_t>(b.width) * b.height);
    return 2 * width * height >= smaller;
}

PixelRect grown(PixelRect box, int by)
{
    return { box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by };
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
    reading.plan = RecognitionPrep::plan(grey);
    GreyImage prepared = RecognitionPrep::prepared(std::move(grey), reading.plan);
    if (raised(cancel))
        return cancelled();
    const int ppi = std::max(1, static_cast<int>(std::lround(kScreenPpi * reading.plan.scale)));

    // First the page as a whole, in bands cut between lines and read at once, each without its
    // blank rows; bands without ink aren't read at all. On a large image each band's columns are
    // read apart, cut at the gutters between them: the engine can't run two columns together
    // then, and the smaller pieces, largest first, keep every thread busy to the end. The bands
    // are trimmed and cut on the threads at once, which costs next to nothing.
    // Areas of the other ground (a terminal beside light windows) are read apart in the same way,
    // turned into dark ink on white, and blanked on the page: there they hide the blank rows
    // between its lines, and the engine reads light text on dark doubtfully or not at all.
    const bool large = static_cast<std::int64_t>(prepared.width) * prepared.height >= kBandedPixels;
    const int bandCount = large ? maxBands() : 1;
    // The grounds and the pictures are looked for at once; both only read the image.
    RecognitionPrep::Grounds grounds;
    std::vector<RecognitionPrep::Picture> pictures;
    runAll(2, [&](std::size_t i, tesseract::TessBaseAPI*) {
        if (i == 0)
            grounds = RecognitionPrep::grounds(prepared, static_cast<int>(kAreaWidth * reading.plan.scale),
                static_cast<int>(kAreaHeight * reading.plan.scale));
        else
            pictures = RecognitionPrep::pictures(prepared, static_cast<int>(kPictureSide * reading.plan.scale));
    });
    // A picture inside an area of the other ground is read with the area, not the page.
    std::erase_if(pictures, [&](const RecognitionPrep::Picture& picture) {
        return std::any_of(grounds.areas.begin(), grounds.areas.end(),
            [&](const PixelRect& area) { return mostlyOverlap(picture.box, area); });
    });
    if (grounds.darkPage) {
        // The plan turned the image by its commoner ground, but the page is the other one: light
        // windows covering most of a dark desktop.
        for (std::uint8_t& g : prepared.pixels)
            g = static_cast<std::uint8_t>(255 - g);
        reading.plan.invert = !reading.plan.invert;
    }
    std::vector<GreyImage> areaImages;
    for (const PixelRect& area : grounds.areas) {
        GreyImage& own = areaImages.emplace_back(GreyImage {
            area.width, area.height, std::vector<std::uint8_t>(static_cast<std::size_t>(area.width) * area.height) });
        for (int y = 0; y < area.height; ++y) {
            std::uint8_t* ground = prepared.row(area.y + y) + area.x;
            std::transform(ground, ground + area.width, own.row(y), [](std::uint8_t g) { return 255 - g; });
            std::fill_n(ground, area.width, 255);
        }
    }
    // A photo standing apart is blanked before reading: there is no text in it, and its grain
    // only costs the engine time and gives stray characters.
    for (const RecognitionPrep::Picture& picture : pictures)
        if (picture.framed)
            for (int y = picture.box.y; y < picture.box.y + picture.box.height; ++y)
                std::fill_n(prepared.row(y) + picture.box.x, picture.box.width, 255);
    std::erase_if(pictures, [](const RecognitionPrep::Picture& picture) { return picture.framed; });
    int lineHeight = static_cast<int>(
        std::lround((reading.plan.lineHeight > 0 ? reading.plan.lineHeight : 14) * reading.plan.scale));
    // The plan measured its line height across the areas too, whose grounds hide the blank rows
    // between lines: the page alone is measured again.
    if (!grounds.areas.empty())
        if (const int measured = RecognitionPrep::plan(prepared).lineHeight; measured > 0)
            lineHeight = measured;
    lineHeight = std::max(8, lineHeight);
    struct Piece {
        const GreyImage* image = nullptr;
        PixelRect region; // in `image`
        PixelRect offset; // where `image` lies in the prepared image
        std::int64_t work = 0;
    };
    struct Source {
        const GreyImage* image = nullptr;
        RecognitionPrep::Band band;
        PixelRect offset;
    };
    // The page and each area get bands in proportion to the strokes they hold, what reading them
    // takes: a terminal packed with text beside sparse windows is cut finer than its height says.
    std::vector<const GreyImage*> images { &prepared };
    std::vector<PixelRect> offsets { {} };
    for (std::size_t i = 0; i < grounds.areas.size(); ++i) {
        images.push_back(&areaImages[i]);
        offsets.push_back({ grounds.areas[i].x, grounds.areas[i].y, 0, 0 });
    }
    std::vector<std::int64_t> strokes(images.size(), 0);
    if (images.size() > 1)
        runAll(images.size(),
            [&](std::size_t i, tesseract::TessBaseAPI*) { strokes[i] = RecognitionPrep::strokes(*images[i]); });
    const std::int64_t allStrokes = std::accumulate(strokes.begin(), strokes.end(), std::int64_t { 0 });
    std::vector<Source> sources;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int count = images.size() == 1 || allStrokes == 0
            ? bandCount
            : std::max(1, static_cast<int>(std::lround(static_cast<double>(bandCount) * strokes[i] / allStrokes)));
        for (const RecognitionPrep::Band& band : RecognitionPrep::bands(*images[i], count, kMinBandRows))
            sources.push_back({ images[i], band, offsets[i] });
    }
    std::vector<std::vector<Piece>> bandPieces(sources.size());
    runAll(sources.size(), [&](std::size_t i, tesseract::TessBaseAPI*) {
        const GreyImage& image = *sources[i].image;
        const std::optional<RecognitionPrep::Band> inked = RecognitionPrep::inked(image, sources[i].band);
        if (!inked)
            return;
        std::vector<RecognitionPrep::Column> columns;
        if (large)
            columns = RecognitionPrep::columns(image, *inked, kGutterLines * lineHeight);
        // A band with ink is read whole when its columns can't be told apart.
        if (columns.empty())
            columns = { { 0, image.width, 0 } };
        for (const RecognitionPrep::Column& column : columns)
            bandPieces[i].push_back(
                { &image, { column.left, inked->top, column.width, inked->height }, sources[i].offset, column.ink });
    });
    std::vector<Piece> pieces;
    for (std::vector<Piece>& some : bandPieces)
        pieces.insert(pieces.end(), some.begin(), some.end());
    std::vector<std::size_t> largestFirst(pieces.size());
    std::iota(largestFirst.begin(), largestFirst.end(), 0);
    std::stable_sort(largestFirst.begin(), largestFirst.end(),
        [&](std::size_t a, std::size_t b) { return pieces[a].work > pieces[b].work; });
    // A piece is read as a block of lines, but one beside a photo after the engine's layout pass,
    // which sets pictures aside: read as lines, their grain gives stray characters.
    std::vector<tesseract::PageSegMode> firstMode(pieces.size(), tesseract::PSM_SINGLE_BLOCK);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PixelRect at { pieces[i].offset.x + pieces[i].region.x, pieces[i].offset.y + pieces[i].region.y,
            pieces[i].region.width, pieces[i].region.height };
        if (pieces[i].image == &prepared
            && std::any_of(pictures.begin(), pictures.end(),
                [&](const RecognitionPrep::Picture& picture) { return overlap(at, picture.box); }))
            firstMode[i] = tesseract::PSM_AUTO;
    }
    std::vector<std::vector<ReadLine>> found(pieces.size());
    std::vector<char> ok(pieces.size(), 0);
    std::atomic<bool> started { false };
    const auto readPiece = [&](const Piece& piece, tesseract::TessBaseAPI* engine, tesseract::PageSegMode mode,
                               std::vector<ReadLine>& out) {
        return readRegion(engine, *piece.image, piece.region, mode, ppi, piece.offset, out, cancel);
    };
    if (raised(cancel))
        return cancelled();
    runAll(pieces.size(), [&](std::size_t k, tesseract::TessBaseAPI* engine) {
        const std::size_t i = largestFirst[k];
        if (engine)
            started = true;
        ok[i] = engine && readPiece(pieces[i], engine, firstMode[i], found[i]);
    });
    if (raised(cancel))
        return cancelled();
    if (!pieces.empty() && !started)
        return Unexpected(RecognitionFailure { "the text-recognition engine couldn't start for " + languages_ });
    if (!pieces.empty() && std::find(ok.begin(), ok.end(), 1) == ok.end())
        return Unexpected(RecognitionFailure { "the text-recognition engine failed on the image" });

    // A piece with doubtful lines is read again the other way: as lines across its whole width
    // they can run into another window beside it, and the layout pass splits a table or a
    // terminal's columns into scraps. The reading with more confidently read characters stands.
    std::vector<std::size_t> redo;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (std::any_of(found[i].begin(), found[i].end(),
                [](const ReadLine& line) { return line.confidence < kMinLineConfidence; }))
            redo.push_back(i);
    std::vector<std::vector<ReadLine>> otherWay(redo.size());
    runAll(redo.size(), [&](std::size_t k, tesseract::TessBaseAPI* engine) {
        if (engine)
            readPiece(pieces[redo[k]], engine,
                firstMode[redo[k]] == tesseract::PSM_AUTO ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_AUTO,
                otherWay[k]);
    });
    if (raised(cancel))
        return cancelled();
    for (std::size_t k = 0; k < redo.size(); ++k)
        if (sureCharacters(otherWay[k]) > sureCharacters(found[redo[k]]))
            found[redo[k]] = std::move(otherWay[k]);

    // Where the image has areas of both grounds, the lines read measure their height better than
    // the rows of ink across them.
    if (!grounds.areas.empty()) {
        std::vector<int> heights;
        for (const std::vector<ReadLine>& lines : found)
            for (const ReadLine& line : lines)
                if (line.confidence >= kMinLineConfidence)
                    heights.push_back(line.box.height);
        if (heights.size() >= 3) {
            std::nth_element(
                heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
            lineHeight = std::max(8, heights[heights.size() / 2]);
        }
    }
    // The areas go back onto the page as read, dark ink on white, for the second look.
    for (std::size_t i = 0; i < grounds.areas.size(); ++i)
        for (int y = 0; y < areaImages[i].height; ++y)
            std::copy_n(
                areaImages[i].row(y), areaImages[i].width, prepared.row(grounds.areas[i].y + y) + grounds.areas[i].x);

    // Then a second look at what the layout pass couldn't read with confidence or didn't see: a
    // light label on a coloured button, faint captions, a lone word or letter. Each is cut out,
    // turned into dark ink on white at full contrast and read as a line (or a block, when taller).
    std::vector<ReadLine> sure;
    std::vector<PixelRect> doubtful;
    for (std::vector<ReadLine>& lines : found)
        for (ReadLine& line : lines) {
            if (line.confidence >= kMinLineConfidence)
                sure.push_back(std::move(line));
            else
                doubtful.push_back(line.box);
        }
    // A cell holding any of a read line's ink has its centre within half a cell of the line.
    const int cell = std::clamp(lineHeight / 2, 4, 16);
    std::vector<PixelRect> read;
    for (const ReadLine& line : sure)
        read.push_back(grown(line.box, cell / 2 + 1));
    std::vector<PixelRect> again = doubtful;
    for (const PixelRect& box : doubtful)
        read.push_back(grown(box, cell / 2 + 1));
    for (const PixelRect& box : RecognitionPrep::unreadInk(prepared, read, cell, 6 * lineHeight, kMostSecondLooks))
        again.push_back(box);
    if (again.size() > kMostSecondLooks)
        again.resize(kMostSecondLooks);

    std::vector<std::vector<ReadLine>> second(again.size());
    const int margin = std::max(4, lineHeight / 2);
    runAll(again.size(), [&](std::size_t i, tesseract::TessBaseAPI* engine) {
        const GreyImage crop = RecognitionPrep::normalizedCrop(prepared, grown(again[i], 2), margin);
        if (!engine || crop.isEmpty())
            return;
        const bool oneLine = again[i].height <= 2 * lineHeight;
        const PixelRect origin { again[i].x - 2 - margin, again[i].y - 2 - margin, 0, 0 };
        readRegion(engine, crop, { 0, 0, crop.width, crop.height },
            oneLine ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK, ppi, origin, second[i], cancel);
    });
    if (raised(cancel))
        return cancelled();
    // An area can be looked at twice (a doubtful line and the ink around it): a line already read
    // in the same place isn't read again. A mark or two needs more certainty: the edges of a
    // photo read as a lone letter or sign at middling confidence.
    for (std::vector<ReadLine>& lines : second)
        for (ReadLine& line : lines)
            if (line.confidence >= (visibleCharacters(line.text) <= 2 ? kMinMarkConfidence : kMinLineConfidence)
                && std::none_of(sure.begin(), sure.end(),
                    [&](const ReadLine& other) { return mostlyOverlap(line.box, other.box); }))
                sure.push_back(std::move(line));

    const double width = prepared.width;
    const double height = prepared.height;
    for (ReadLine& line : sure) {
        RecognizedLine out;
        out.text = std::move(line.text);
        out.x = line.box.x / width;
        out.midY = 1 - (line.box.y + line.box.height / 2.0) / height;
        out.height = line.box.height / height;
        reading.lines.push_back(std::move(out));
    }
    keepMemory(std::move(prepared.pixels));
    return reading;
}

} // namespace zorv
