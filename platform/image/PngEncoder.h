#pragma once

#include <QImage>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QByteArray;

namespace zorv {

class PngWorkers;

// How each row is predicted from its neighbours before compression.
enum class PngFilter {
    none,
    sub,
    up,
    paeth,
    // The one of the four above whose output has the smallest sum of magnitudes, row by row.
    adaptive,
    // The same choice between sub and up only: on screens nearly all of adaptive's gain at a
    // fraction of its cost (paeth is the slow one).
    subOrUp,
};

// How zlib looks for repeats in the filtered rows.
enum class PngStrategy {
    // Any earlier bytes: text and icons, whose glyphs repeat.
    matches,
    // Runs of one byte only: much smaller on flat colour and on photographs, worse on text.
    runs,
    // Runs for a strip whose filtered bytes are almost all zero (flat) or mostly not (photo-like),
    // matches otherwise; judged strip by strip, so a screen of both gets both.
    perStrip,
};

struct PngOptions {
    // zlib level, 0 (stored) to 9 (smallest).
    int level = 2;
    PngFilter filter = PngFilter::subOrUp;
    PngStrategy strategy = PngStrategy::perStrip;
    // Threads that work on this image at most: 0 for all of the worker set's, 1 for the calling
    // thread alone. The bytes written don't depend on it: the image is cut into the same strips
    // whatever the count.
    int threads = 0;
    // Written as the pHYs chunk (72 × scale for a capture); nothing leaves the chunk out.
    std::optional<double> dotsPerInch;
    // Whether to look at the alpha bytes: an image whose every alpha is 255 is written as RGB.
    // False writes RGBA as given.
    bool dropOpaqueAlpha = true;
    // Raised from any thread, the encode ends at its next strip with nothing: a quit needn't
    // wait a minute for a huge image's PNG.
    const std::atomic<bool>* stop = nullptr;
};

// Encodes an 8-bit straight-alpha RGBA image (`height` rows of `width` pixels, `stride` bytes
// apart) as PNG. Strips of rows are compressed in parallel into one zlib stream, the way
// parallel gzip tools do, which any PNG reader reads as a single stream. Empty for sizes below
// 1, sizes beyond what PNG holds, or a stride shorter than a row. The strips run on `workers`
// (PngWorkers::shared() when null). Empty too when `options.stop` was raised. Thread-safe.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, std::size_t stride, int width, int height,
    const PngOptions& options = {}, PngWorkers* workers = nullptr);

// `count` rows of the image from `first`, converted to `format` on the calling thread a few rows
// at a time, so a large image never takes Qt's shared GUI thread pool, which painting waits for.
// Null for rows outside the image, or once `stop` is raised. Thread-safe.
QImage convertedRows(
    const QImage& image, int first, int count, QImage::Format format, const std::atomic<bool>* stop = nullptr);
// The image as straight RGBA8888 (RGBX8888 without alpha), converted as convertedRows does.
QImage straightRgba(const QImage& image, const std::atomic<bool>* stop = nullptr);

// Any QImage, converted to straight RGBA where its layout isn't that already (premultiplied
// colours are divided out, indexed and grey images expanded). Empty for a null image.
std::vector<std::uint8_t> encodePng(const QImage& image, const PngOptions& options = {}, PngWorkers* workers = nullptr);
// The same as bytes ready for a file, the clipboard or Base64; empty for a null image.
QByteArray encodePngData(const QImage& image, const PngOptions& options = {}, PngWorkers* workers = nullptr);

} // namespace zorv
