#include "platform/engines/TextRecognizer.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

namespace zorv {

namespace {

class NullTextRecognizer final : public TextRecognizer {
public:
    explicit NullTextRecognizer(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    Expected<TextReading, RecognitionFailure> readText(const RgbaImage&, const std::atomic<bool>*) override
    {
        return Unexpected(RecognitionFailure { reason_ });
    }

private:
    std::string reason_;
};

// The image with each code painted over in the colour just outside its corner (its quiet zone,
// the ground): a code's modules read as scraps of text, and reading them only costs time.
RgbaImage withoutCodes(const RgbaImage& image, const std::vector<PixelRect>& codes)
{
    RgbaImage out = image;
    for (const PixelRect& code : codes) {
        const int x0 = std::clamp(code.x - 2, 0, image.width - 1), y0 = std::clamp(code.y - 2, 0, image.height - 1);
        const int x1 = std::clamp(code.x + code.width + 2, x0, image.width);
        const int y1 = std::clamp(code.y + code.height + 2, y0, image.height);
        const std::uint8_t* ground = image.row(y0) + static_cast<std::size_t>(x0) * 4;
        const std::array<std::uint8_t, 4> fill { ground[0], ground[1], ground[2], ground[3] };
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                std::memcpy(out.row(y) + static_cast<std::size_t>(x) * 4, fill.data(), 4);
    }
    return out;
}

// The calling thread yields to the others of the process when both want a processor. On Linux
// the nice value belongs to each thread; a thread already lower keeps its own.
void yieldToTheReaders()
{
    constexpr int kNice = 10;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && nice < kNice)
        (void)setpriority(PRIO_PROCESS, 0, kNice);
}

} // namespace

std::unique_ptr<TextRecognizer> makeNullTextRecognizer(std::string reason)
{
    return std::make_unique<NullTextRecognizer>(std::move(reason));
}

Expected<std::string, RecognitionFailure> recognizeText(
    TextRecognizer& text, BarcodeReader& codes, const RgbaImage& image, const std::atomic<bool>* cancel)
{
    // Codes are looked for beside the text rather than before it: most screens hold none, and
    // then their search costs nothing. A screen with codes is read again with them painted over,
    // as their modules read as scraps and can join the text beside them.
    std::vector<std::string> payloads;
    std::vector<PixelRect> places;
    std::optional<Expected<TextReading, RecognitionFailure>> reading;
    {
        const std::jthread looking([&] {
            // The text takes every processor until its last lines; the codes are looked for with
            // what it leaves, rather than taking a processor from a reader and lengthening the
            // reading by their own time.
            yieldToTheReaders();
            // Nothing may leave this thread: a search that fails finds no code.
            try {
                if (auto found = codes.readCodes(image))
                    for (CodeReading& code : *found) {
                        payloads.push_back(std::move(code.payload));
                        places.push_back(code.bounds);
                    }
            } catch (const std::exception&) {
                payloads.clear();
                places.clear();
            }
        });
        reading.emplace(text.readText(image, cancel));
    }
    if (*reading && !places.empty() && !(cancel && cancel->load()))
        reading.emplace(text.readText(withoutCodes(image, places), cancel));
    if (cancel && cancel->load())
        return Unexpected(RecognitionFailure { "the reading was cancelled" });
    if (!*reading)
        return Unexpected(reading->error());
    const std::string lines = TextAssembly::join(
        TextAssembly::linesOffCodes(std::move((*reading)->lines), places, image.width, image.height));
    return TextAssembly::withCodes(lines, payloads);
}

} // namespace zorv
