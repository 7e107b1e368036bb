#include "platform/text/TesseractRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace zorv {

namespace {

// Resolution the engine is told for a screen image at its own size; screens show about this many
// pixels per inch, and the engine's size heuristics follow it.
constexpr int kScreenPpi = 96;
// Lines the engine is less sure of than this (0 to 100) are left out.
constexpr float kMinLineConfidence = 40;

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

    api->SetImage(prepared.pixels.data(), prepared.width, prepared.height, 1, prepared.width);
    api->SetSourceResolution(std::max(1, static_cast<int>(std::lround(kScreenPpi * reading.plan.scale))));
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return Unexpected(RecognitionFailure { "the text-recognition engine failed on the image" });
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    const double width = prepared.width;
    const double height = prepared.height;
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
            line.midY = 1 - (top + bottom) / 2.0 / height;
            line.height = (bottom - top) / height;
            reading.lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    // Drop the image and results now; the loaded models stay.
    api->Clear();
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
