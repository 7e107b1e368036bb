/*
 * Encodes an RGBA buffer as HEVC-compressed HEIF bytes held in memory. encode first scans for any
 * alpha below 255 to choose RGB or RGBA chroma, copies the rows into a libheif image plane, and
 * encodes with quality mapped to 0–100. It then writes the context through appendBytes into a
 * vector. Every failure returns an empty vector, and the owning pointers from Heif.h free the
 * libheif objects on each path.
 */
#include "platform/engines/libheif/LibheifEngine.h"

#include "platform/engines/libheif/Heif.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace zorv {

namespace {

// libheif hands over the file in pieces; each is appended to the caller's vector and always
// reported as successful.
heif_error appendBytes(heif_context*, const void* data, std::size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return { heif_error_Ok, heif_suberror_Unspecified, "" };
}

} // namespace

bool LibheifEngine::encodingAvailable()
{
    heif::initialise();
    // Nonzero when libheif has an HEVC encoder available.
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

std::vector<std::uint8_t> LibheifEngine::encode(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality)
{
    // Each row must hold width * 4 bytes; for example, a width of 100 needs a stride of at least
    // 400.
    if (!rgba || width < 1 || height < 1 || stride < static_cast<std::size_t>(width) * 4)
        return {};
    heif::initialise();

    // The scan stops at the first alpha value below 255.
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 255) {
                opaque = false;
                break;
            }
    }

    heif::Context context(heif_context_alloc());
    if (!context)
        return {};
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return {};
    heif::Encoder encoder(rawEncoder);
    // A non-finite quality is treated as 1.0, that is 100. For example, 0.856 becomes 86.
    const double clamped = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    heif_encoder_set_lossy_quality(encoder.get(), static_cast<int>(std::lround(clamped * 100)));

    heif_image* rawImage = nullptr;
    const heif_chroma chroma = opaque ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA;
    if (heif_image_create(width, height, heif_colorspace_RGB, chroma, &rawImage).code != heif_error_Ok)
        return {};
    heif::Image image(rawImage);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8).code != heif_error_Ok)
        return {};
    int planeStride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &planeStride);
    if (!plane)
        return {};
    // Rows are addressed by planeStride because libheif's rows may be longer than the pixel data.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rgba + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(planeStride);
        if (opaque) {
            // The alpha byte of each pixel is dropped, since the image has only three channels.
            for (int x = 0; x < width; ++x)
                std::memcpy(out + x * 3, in + x * 4, 3);
        } else {
            std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
        }
    }

    heif::EncodingOptions options(heif_encoding_options_alloc());
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle).code
        != heif_error_Ok)
        return {};
    heif::Handle handle(rawHandle);

    std::vector<std::uint8_t> out;
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = appendBytes;
    // heif_context_write calls appendBytes with &out as its userdata.
    if (heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
        return {};
    return out;
}

} // namespace zorv
