#include "platform/text/TextRecognizer.h"

#include <ZXing/ReadBarcode.h>

namespace zorv {

namespace {

class ZXingBarcodeReader final : public BarcodeReader {
public:
    std::string_view backendName() const override { return "zxing"; }

    Expected<std::vector<std::string>, RecognitionFailure> readCodes(const RgbaImage& image) override
    {
        std::vector<std::string> payloads;
        if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
            return payloads;
        ZXing::DecodeHints hints;
        hints.setTryHarder(true).setTryRotate(true).setTryDownscale(true);
        const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::RGBX,
            static_cast<int>(image.rowBytes()));
        read(view, hints, payloads);
        if (payloads.empty()) {
            // This reader only looks for dark modules: on a dark ground, light codes get a second look.
            const GreyImage grey = RecognitionPrep::grey(image);
            if (RecognitionPrep::plan(grey).invert) {
                const GreyImage inverted = RecognitionPrep::prepared(grey, { 1, true, 0 });
                read(ZXing::ImageView(inverted.pixels.data(), inverted.width, inverted.height, ZXing::ImageFormat::Lum),
                    hints, payloads);
            }
        }
        return payloads;
    }

private:
    static void read(const ZXing::ImageView& view, const ZXing::DecodeHints& hints, std::vector<std::string>& out)
    {
        try {
            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
                if (result.isValid() && !result.text().empty())
                    out.push_back(result.text());
        } catch (const std::exception&) {
            // A decoder fault reads as no code, as for an unreadable one.
        }
    }
};

} // namespace

std::unique_ptr<BarcodeReader> makeBarcodeReader()
{
    return std::make_unique<ZXingBarcodeReader>();
}

} // namespace zorv
