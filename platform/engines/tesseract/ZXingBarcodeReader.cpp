#include "platform/engines/TextRecognizer.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace zorv {

namespace {

class ZXingBarcodeReader final : public BarcodeReader {
public:
    std::string_view backendName() const override { return "zxing"; }

    Expected<std::vector<CodeReading>, RecognitionFailure> readCodes(const RgbaImage& image) override
    {
        std::vector<CodeReading> payloads;
        if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
            return payloads;
        ZXing::DecodeHints hints;
        hints.setTryHarder(true).setTryRotate(true).setTryDownscale(true);
        // Luminance over white, as the text is read: a transparent margin (a window capture's)
        // reads as paper, not as black.
        const GreyImage grey = RecognitionPrep::grey(image);
        read(ZXing::ImageView(grey.pixels.data(), grey.width, grey.height, ZXing::ImageFormat::Lum), hints, payloads);
        if (payloads.empty() && RecognitionPrep::plan(grey).invert) {
            // This reader only looks for dark modules: on a dark ground, light codes get a second look.
            const GreyImage inverted = RecognitionPrep::prepared(grey, { 1, true, 0 });
            read(ZXing::ImageView(inverted.pixels.data(), inverted.width, inverted.height, ZXing::ImageFormat::Lum),
                hints, payloads);
        }
        return payloads;
    }

private:
    static PixelRect bounds(const ZXing::Position& position)
    {
        int left = position[0].x, right = left, top = position[0].y, bottom = top;
        for (int i = 1; i < 4; ++i) {
            left = std::min(left, position[i].x);
            right = std::max(right, position[i].x);
            top = std::min(top, position[i].y);
            bottom = std::max(bottom, position[i].y);
        }
        return { left, top, right - left + 1, bottom - top + 1 };
    }

    static void read(const ZXing::ImageView& view, const ZXing::DecodeHints& hints, std::vector<CodeReading>& out)
    {
        try {
            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
                if (result.isValid() && !result.text().empty())
                    out.push_back({ result.text(), bounds(result.position()) });
        } catch (const std::exception&) {
            // A decoder fault reads as no code, as for an unreadable one.
        }
    }
};

} // namespace

std::unique_ptr<BarcodeReader> makeZXingBarcodeReader()
{
    return std::make_unique<ZXingBarcodeReader>();
}

} // namespace zorv
