/*
 * Implements the engine's HEIC reading. size reports the primary image's dimensions, and decode
 * turns the primary image into a four-channel QImage, scaled when asked. Both call
 * heif::initialise and run their helper inside a try, so a thrown exception becomes unreadable.
 * libheif pulls bytes from the QIODevice through kReader's callbacks, which receive the device as
 * userdata. primaryImage checks the file type, sets libheif's side bound and fetches the primary
 * handle. decodeImage checks the limits against the requested, stored and decoded sizes; when the
 * bounded read fails, a second unbounded read through readSize tells tooLarge apart from
 * unreadable.
 */
#include "platform/engines/libheif/LibheifEngine.h"

#include "platform/engines/libheif/Heif.h"

#include <QIODevice>

#include <climits>
#include <cstdint>
#include <exception>
#include <memory>

namespace zorv {

namespace {

using heif::Context;
using heif::Handle;

// libheif pulls the bytes it needs through these, so only the boxes it reads are loaded.
QIODevice* deviceOf(void* userdata)
{
    return static_cast<QIODevice*>(userdata);
}

int64_t position(void* userdata)
{
    return deviceOf(userdata)->pos();
}

// Loops because a QIODevice read can return fewer bytes than asked. Returns 0 on success and 1
// when the device ends or fails before size bytes arrive.
int readBytes(void* data, size_t size, void* userdata)
{
    QIODevice* device = deviceOf(userdata);
    auto* out = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const qint64 n = device->read(out + done, static_cast<qint64>(size - done));
        if (n <= 0)
            return 1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Positions up to and including the size are accepted, so seeking to the very end succeeds;
// anything else returns 1.
int seekTo(int64_t target, void* userdata)
{
    QIODevice* device = deviceOf(userdata);
    return target >= 0 && target <= device->size() && device->seek(target) ? 0 : 1;
}

// The whole device is already present, so the target is either reached or lies beyond the end;
// this never waits.
heif_reader_grow_status waitForSize(int64_t target, void* userdata)
{
    return target <= deviceOf(userdata)->size() ? heif_reader_grow_status_size_reached
                                                : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kReader = {
    .reader_api_version = 1,
    .get_position = position,
    .read = readBytes,
    .seek = seekTo,
    .wait_for_file_size = waitForSize,
};

// The primary image's handle, or nothing for a device libheif can't read. libheif refuses
// images with a side of `maxSide` or more while it reads the header.
Handle primaryImage(QIODevice& device, const Context& context, int maxSide)
{
    // Sequential devices are refused because libheif seeks. Rewinding to 0 lets the peek below see
    // the file-type box.
    if (!device.isOpen() || !device.isReadable() || device.isSequential() || !device.seek(0))
        return {};
    // Anything without a HEIF file-type box is turned away before libheif parses it.
    const QByteArray start = device.peek(64);
    // peek leaves the position unchanged. A device shorter than 12 bytes is turned away without
    // calling the check.
    if (start.size() < 12
        || heif_check_filetype(reinterpret_cast<const std::uint8_t*>(start.constData()), static_cast<int>(start.size()))
            != heif_filetype_yes_supported)
        return {};
    // The bound is set before reading so libheif can reject the image while parsing the header.
    heif_context_set_maximum_image_size_limit(context.get(), maxSide);
    if (heif_context_read_from_reader(context.get(), &kReader, &device, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok || !handle)
        return {};
    return Handle(handle);
}

// The product is taken in long long so that, for example, 50000 × 50000 does not overflow int.
bool withinLimits(int width, int height, const HeifDecoder::Limits& limits)
{
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide
        && static_cast<long long>(width) * height <= limits.maxPixels;
}

Expected<QSize, HeifDecoder::Error> readSize(QIODevice& device)
{
    using Error = HeifDecoder::Error;
    Context context(heif_context_alloc());
    if (!context)
        return Unexpected(Error::unreadable);
    // No pixels are made here, so libheif's bound is lifted: the caller judges the size itself
    // (and can then say how large the image is).
    const Handle handle = primaryImage(device, context, INT_MAX);
    if (!handle)
        return Unexpected(Error::unreadable);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        return Unexpected(Error::unreadable);
    return QSize(width, height);
}

Expected<QImage, HeifDecoder::Error> decodeImage(QIODevice& device, const HeifDecoder::Limits& limits, QSize scaledSize)
{
    using Error = HeifDecoder::Error;
    // An empty scaledSize means the stored size is used.
    const bool scaled = !scaledSize.isEmpty();
    // A requested size beyond the limits fails before anything is read.
    if (scaled && !withinLimits(scaledSize.width(), scaledSize.height(), limits))
        return Unexpected(Error::tooLarge);
    Context context(heif_context_alloc());
    if (!context)
        return Unexpected(Error::unreadable);
    // libheif refuses a side at or above its bound, so maxSide + 1 lets a side of exactly maxSide
    // pass; for example, 8192 gives 8193. INT_MAX is kept as it is to avoid overflow.
    const Handle handle = primaryImage(device, context, limits.maxSide < INT_MAX ? limits.maxSide + 1 : INT_MAX);
    if (!handle) {
        // Read again without the bound only to tell "too large" from "unreadable".
        const auto stored = readSize(device);
        // readSize goes through primaryImage, which rewinds the device to 0 itself.
        return Unexpected(stored ? Error::tooLarge : Error::unreadable);
    }
    const int storedWidth = heif_image_handle_get_width(handle.get());
    const int storedHeight = heif_image_handle_get_height(handle.get());
    if (storedWidth <= 0 || storedHeight <= 0)
        return Unexpected(Error::unreadable);
    // This also applies maxPixels, which libheif's side bound does not cover.
    if (!withinLimits(storedWidth, storedHeight, limits))
        return Unexpected(Error::tooLarge);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif::DecodingOptions options(heif_decoding_options_alloc());
    if (!options)
        return Unexpected(Error::unreadable);
    // With 8 bits per channel, the check below can expect 24 or 32 bits per pixel.
    options->convert_hdr_to_8bit = 1;
    heif_image* raw = nullptr;
    if (heif_decode_image(handle.get(), &raw, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
            .code
        != heif_error_Ok)
        return Unexpected(Error::unreadable);
    const heif::Image decoded(raw);

    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    // The decoded plane is checked on its own: its size against the limits, its stride against one
    // row of 3 or 4 bytes per pixel, and its bit depth.
    if (!plane || !withinLimits(width, height, limits) || stride < width * (alpha ? 4 : 3)
        || heif_image_get_bits_per_pixel(decoded.get(), heif_channel_interleaved) != (alpha ? 32 : 24))
        return Unexpected(Error::unreadable);

    // The wrappers borrow libheif's plane; the conversion and copy give the result its own.
    QImage image;
    if (alpha) {
        // The QImage format follows libheif's premultiplied flag, so the pixel values are not
        // reinterpreted.
        const QImage::Format format = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0
            ? QImage::Format_RGBA8888_Premultiplied
            : QImage::Format_RGBA8888;
        // The copy detaches the pixels from libheif's plane before decoded frees it on return.
        image = QImage(plane, width, height, stride, format).copy();
    } else {
        // The conversion makes an owned buffer and gives opaque images four bytes per pixel as
        // well.
        image = QImage(plane, width, height, stride, QImage::Format_RGB888).convertToFormat(QImage::Format_RGBA8888);
    }
    if (image.isNull())
        return Unexpected(Error::unreadable);
    // The aspect ratio is ignored, so the caller gets exactly the size it asked for.
    if (scaled && scaledSize != image.size()) {
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return Unexpected(Error::unreadable);
    }
    return image;
}

} // namespace

Expected<QSize, HeifDecoder::Error> LibheifEngine::size(QIODevice& device)
{
    heif::initialise();
    try {
        return readSize(device);
    } catch (const std::exception&) { // libheif's C++ inside may still run out of memory
        return Unexpected(HeifDecoder::Error::unreadable);
    }
}

Expected<QImage, HeifDecoder::Error> LibheifEngine::decode(
    QIODevice& device, const HeifDecoder::Limits& limits, QSize scaledSize)
{
    heif::initialise();
    try {
        return decodeImage(device, limits, scaledSize);
    } catch (const std::exception&) {
        return Unexpected(HeifDecoder::Error::unreadable);
    }
}

} // namespace zorv
