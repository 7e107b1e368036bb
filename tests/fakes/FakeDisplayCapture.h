#pragma once

#include "core/image/ImageCrop.h"
#include "platform/capture/DisplayCapture.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace zorv::test {

// A desktop made of scripted displays over one scripted picture. Failures can be injected for
// the next calls; every grab is recorded.
class FakeDisplayCapture final : public DisplayCapture {
public:
    // One display of the given size showing a flat colour.
    static std::unique_ptr<FakeDisplayCapture> single(int width, int height, std::uint32_t rgba = 0x336699FF)
    {
        auto fake = std::make_unique<FakeDisplayCapture>();
        fake->displayList = { { 1, "FAKE-1", { 0, 0, width, height }, true } };
        fake->desktop = RgbaImage::blank(width, height);
        for (std::size_t i = 0; i < fake->desktop.pixels.size(); i += 4) {
            fake->desktop.pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
            fake->desktop.pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
            fake->desktop.pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
            fake->desktop.pixels[i + 3] = static_cast<std::uint8_t>(rgba);
        }
        return fake;
    }

    std::string_view backendName() const override { return "fake"; }

    Expected<std::vector<DisplayInfo>, CaptureFailure> displays() override
    {
        ++displayCalls;
        if (displaysFailure)
            return Unexpected(*displaysFailure);
        return displayList;
    }

    Expected<RgbaImage, CaptureFailure> grab(const PixelRect& area) override
    {
        grabs.push_back(area);
        if (beforeGrab)
            beforeGrab();
        if (grabFailure)
            return Unexpected(*grabFailure);
        std::optional<RgbaImage> part = crop(desktop, area);
        if (!part)
            return Unexpected(CaptureFailure { "the area lies outside the screen" });
        return std::move(*part);
    }

    // Records how much memory each grab was handed to write over, then grabs as usual.
    Expected<RgbaImage, CaptureFailure> grabFiltered(
        const PixelRect& area, const WindowFilter& filter, RgbaImage reuse) override
    {
        reusedBytes.push_back(reuse.pixels.capacity());
        return DisplayCapture::grabFiltered(area, filter);
    }

    void releaseMemory() override { ++releases; }

    std::vector<DisplayInfo> displayList;
    RgbaImage desktop; // the whole desktop, in its pixels
    std::optional<CaptureFailure> displaysFailure;
    std::optional<CaptureFailure> grabFailure;
    // Runs at the moment of each grab (to look at what is on screen then).
    std::function<void()> beforeGrab;

    int displayCalls = 0;
    std::vector<PixelRect> grabs;
    std::vector<std::size_t> reusedBytes;
    std::atomic<int> releases { 0 };
};

} // namespace zorv::test
