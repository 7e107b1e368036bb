#include "ZorvApp/present/ShaderImages.h"

#include "core/background/ShaderRenderer.h"

#include <memory>

namespace zorv {

namespace {

// The image reads the renderer's bytes in place and keeps them alive until it is gone; every
// pixel is opaque, so the fourth byte is a padding byte of 255 to Qt.
QImage wrap(std::shared_ptr<const RgbaImage> pixels)
{
    auto* keep = new std::shared_ptr<const RgbaImage>(std::move(pixels));
    const RgbaImage& image = **keep;
    return QImage(
        image.pixels.data(), image.width, image.height, static_cast<qsizetype>(image.width) * 4,
        QImage::Format_RGBX8888, [](void* info) { delete static_cast<std::shared_ptr<const RgbaImage>*>(info); }, keep);
}

} // namespace

std::optional<QImage> ShaderImages::still(const ShaderBackground& background, int width, int height)
{
    auto rendered = ShaderRenderer::shared().render(background, width, height);
    if (!rendered)
        return std::nullopt;
    return wrap(std::move(rendered));
}

std::optional<QImage> ShaderImages::frame(const ShaderBackground& background, int width, int height, double time)
{
    auto rendered = ShaderRenderer::shared().frame(background, width, height, time);
    if (!rendered)
        return std::nullopt;
    return wrap(std::make_shared<const RgbaImage>(std::move(*rendered)));
}

} // namespace zorv
