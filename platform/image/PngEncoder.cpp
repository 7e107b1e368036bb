/*
 * Encodes 8-bit RGBA pixels as a PNG file by cutting the image into horizontal strips that are
 * filtered and deflated separately, on a worker pool or on the calling thread. Strips end with a
 * sync flush, the last with a finish, so their bytes, laid end to end after a hand-made zlib
 * header, form a single zlib stream. Each strip's Adler-32 is combined in order and appended after
 * the last strip. Alpha is dropped only when asked and every pixel is opaque. QImage input is
 * first converted to straight RGBA in small pieces, and a raised stop flag, a bad size or a failed
 * deflate all give an empty result.
 */
#include "platform/image/PngEncoder.h"

#include "platform/image/PngScratch.h"
#include "platform/image/PngWorkers.h"

#include <QByteArray>
#include <QImage>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zorv {

namespace {

// The PNG signature, written before the first chunk.
constexpr std::uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
// Rows per strip: big enough that the restart of each strip's dictionary costs little.
constexpr int kRowsPerStrip = 64;
// Narrow images get more rows per strip so each strip still holds this many filtered bytes: a
// 100-pixel RGB row is 301 bytes, giving 262144 / 301 = 870 rows instead of 64.
constexpr int kMinBytesPerStrip = 256 * 1024;

// PNG stores lengths, sizes and CRCs big-endian.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size)
{
    putU32(out, static_cast<std::uint32_t>(size));
    // The CRC covers the type and data but not the length, so it starts after the length is
    // written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    // IEND passes null data with size 0.
    if (size)
        out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putU32(out, static_cast<std::uint32_t>(crc));
}

// The filter's number in the file.
std::uint8_t filterType(PngFilter filter)
{
    // adaptive and subOrUp are never written with this number: compressStrip stores the byte of
    // the concrete filter it picked.
    switch (filter) {
    case PngFilter::sub:
        return 1;
    case PngFilter::up:
        return 2;
    case PngFilter::paeth:
        return 4;
    case PngFilter::none:
    case PngFilter::adaptive:
    case PngFilter::subOrUp:
        break;
    }
    return 0;
}

// The cost of a filtered byte read as signed: 0x01 and 0xFF both cost 1, 0x80 costs 128.
std::uint64_t magnitude(std::uint8_t filtered)
{
    return static_cast<std::uint8_t>(std::abs(static_cast<std::int8_t>(filtered)));
}

// out = row − reference, byte by byte; returns the sum of the results' magnitudes as signed
// bytes. Sixteen bytes at a time where the processor has SSE2 (every x86-64 has), with the same
// sum as the plain loop, so the filter chosen never depends on the path.
std::uint64_t difference(const std::uint8_t* row, const std::uint8_t* reference, std::size_t bytes, std::uint8_t* out)
{
    std::uint64_t sum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(reference + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), d);
        // |d| as a signed byte is the smaller of d and −d read unsigned (128 for −128).
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_min_epu8(d, _mm_sub_epi8(zero, d)), zero));
    }
    // Each _mm_sad_epu8 leaves two 64-bit partial sums, one for each eight-byte half; adding both
    // lanes gives the vector total before the loop below adds the leftover bytes.
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(total))
        + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
#endif
    // The remaining 0–15 bytes, or every byte without SSE2, continue from where the vector loop
    // stopped.
    for (; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - reference[i]);
        sum += magnitude(out[i]);
    }
    return sum;
}

// The first bpp bytes have no left neighbour and pass through raw; passing the row itself as the
// reference makes difference subtract the byte bpp earlier, e.g. for RGB, byte 5 minus byte 2.
std::uint64_t subRow(const std::uint8_t* row, std::size_t bytes, int bpp, std::uint8_t* out)
{
    std::uint64_t sum = 0;
    const std::size_t lead = std::min(bytes, static_cast<std::size_t>(bpp));
    for (std::size_t i = 0; i < lead; ++i) {
        out[i] = row[i];
        sum += magnitude(row[i]);
    }
    return sum + difference(row + lead, row, bytes - lead, out + lead);
}

// With no row above (the image's first row) PNG takes the row above as zeros, so the output equals
// the row.
std::uint64_t upRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::uint8_t* out)
{
    if (above)
        return difference(row, above, bytes, out);
    std::memcpy(out, row, bytes);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += magnitude(row[i]);
    return sum;
}

// Counts zero bytes: the comparison gives 0xFF for each zero, masking with 1 turns it into 1, and
// _mm_sad_epu8 adds those up.
std::size_t zeroBytes(const std::uint8_t* data, std::size_t bytes)
{
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i total = zero;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, zero), one), zero));
    }
    count = static_cast<std::size_t>(_mm_cvtsi128_si64(total))
        + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
#endif
    for (; i < bytes; ++i)
        count += data[i] == 0;
    return count;
}

// Runs only where repeats farther back are rare: a flat strip is one long run after filtering,
// and a photo's small residuals gain from Huffman codes but lose to zlib's fast level taking
// three-byte matches. Measured on captured desktops, terminals, photos and noise, runs make
// flat strips 3–4 times and photo strips 15% smaller, and text strips 30–40% larger.
int zlibStrategy(PngStrategy strategy, const std::uint8_t* filtered, std::size_t bytes)
{
    switch (strategy) {
    case PngStrategy::matches:
        return Z_DEFAULT_STRATEGY;
    case PngStrategy::runs:
        return Z_RLE;
    case PngStrategy::perStrip:
        break;
    }
    // The share of zero bytes after filtering; the max with 1 keeps an empty buffer from dividing
    // by zero.
    const double zeros
        = static_cast<double>(zeroBytes(filtered, bytes)) / static_cast<double>(std::max<std::size_t>(bytes, 1));
    // Nearly all zeros (flat) or at most 60% zeros (photo-like) takes runs, and the middle (text)
    // takes full matching: 2,000,000 zeros in 2,100,000 bytes is 0.952, which gives the default
    // strategy.
    return zeros >= 0.99 || zeros <= 0.6 ? Z_RLE : Z_DEFAULT_STRATEGY;
}

// PNG's Paeth predictor picks whichever of left, above and upper-left is nearest to a + b − c,
// with ties going to a, then b: for a=10, b=20, c=15, p=15 and pc=0, so it picks c.
int paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One packed source row (bpp bytes a pixel, alpha dropped or kept) into `out` with the filter.
void filterRow(
    PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, int bpp, std::uint8_t* out)
{
    // The type byte comes first, so `out` must hold bytes + 1.
    out[0] = filterType(filter);
    std::uint8_t* o = out + 1;
    switch (filter) {
    case PngFilter::none:
        std::memcpy(o, row, bytes);
        break;
    case PngFilter::sub:
        for (int i = 0; i < bpp; ++i)
            o[i] = row[i];
        for (std::size_t i = bpp; i < bytes; ++i)
            o[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
        break;
    case PngFilter::up:
        if (!above) {
            std::memcpy(o, row, bytes);
            break;
        }
        for (std::size_t i = 0; i < bytes; ++i)
            o[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        break;
    case PngFilter::paeth:
        for (std::size_t i = 0; i < bytes; ++i) {
            // Missing neighbours count as zero: left of the first pixel, and above and upper-left
            // on the image's first row.
            const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
            o[i] = static_cast<std::uint8_t>(row[i] - paethPredictor(a, b, c));
        }
        break;
    case PngFilter::adaptive:
    case PngFilter::subOrUp:
        break;
    }
}

// The total cost of a filtered row, which the adaptive choice compares across filters.
std::uint64_t magnitude(const std::uint8_t* filtered, std::size_t bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += magnitude(filtered[i]);
    return sum;
}

// rgba always holds four bytes a pixel with rows `stride` bytes apart; bpp is what each pixel
// becomes in the file.
struct Source {
    const std::uint8_t* rgba;
    std::size_t stride;
    int width;
    int bpp; // 3 or 4
};

// The row as it goes into the file: RGBA as it is, or RGB.
const std::uint8_t* packedRow(const Source& source, int y, std::vector<std::uint8_t>& scratch)
{
    // With alpha kept, the source row is returned with no copy; otherwise the row is packed into
    // `scratch`, which must already hold width × 3 bytes.
    const std::uint8_t* row = source.rgba + static_cast<std::size_t>(y) * source.stride;
    if (source.bpp == 4)
        return row;
    std::uint8_t* out = scratch.data();
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels in three words: R0G0B0R1 G1B1R2G2 B2R3G3B3.
        for (; x + 4 <= source.width; x += 4) {
            std::uint32_t p[4];
            std::memcpy(p, row + x * 4, sizeof p);
            // A little-endian load of R0G0B0A0 puts A0 in the top byte: the mask drops it and R1
            // shifted into the top byte takes its place, so storing the words lays down the bytes
            // in RGB order.
            const std::uint32_t packed[3] = { (p[0] & 0xFFFFFFu) | p[1] << 24, (p[1] >> 8 & 0xFFFFu) | p[2] << 16,
                (p[2] >> 16 & 0xFFu) | p[3] << 8 };
            std::memcpy(out + x * 3, packed, sizeof packed);
        }
    }
    // The last 0–3 pixels, or every pixel on a big-endian machine.
    for (; x < source.width; ++x) {
        out[x * 3 + 0] = row[x * 4 + 0];
        out[x * 3 + 1] = row[x * 4 + 1];
        out[x * 3 + 2] = row[x * 4 + 2];
    }
    return out;
}

bool opaqueRow(const std::uint8_t* row, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // Loaded little-endian, each pixel's alpha is the top byte of its 32-bit lane.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i all = alpha;
    for (; x + 4 <= width; x += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 4)));
    // ANDing every pixel keeps 0xFF in a lane's alpha only if each pixel in that lane had it; all
    // four lanes must match.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) != 0xFFFF)
        return false;
#endif
    for (; x < width; ++x)
        if (row[x * 4 + 3] != 255)
            return false;
    return true;
}

// `ok` stays false until the strip's deflate succeeds, so a strip skipped after a stop, or one
// that failed, fails the whole encoding. `adler` starts at zlib's initial value 1, and
// `filteredBytes` is the length adler32_combine needs.
struct Strip {
    int firstRow = 0;
    int rows = 0;
    bool last = false;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    bool ok = false;
};

void compressStrip(const Source& source, const PngOptions& options, Strip& strip, PngScratch& scratch)
{
    const std::size_t rowBytes = static_cast<std::size_t>(source.width) * source.bpp;
    // Only RGB output needs packing buffers; RGBA rows are read in place.
    if (source.bpp == 3) {
        scratch.current.resize(rowBytes);
        scratch.previous.resize(rowBytes);
    }
    // Each row takes its filtered bytes plus one filter-type byte.
    scratch.filtered.resize(static_cast<std::size_t>(strip.rows) * (rowBytes + 1));
    if (options.filter == PngFilter::adaptive || options.filter == PngFilter::subOrUp)
        scratch.candidate.resize(rowBytes + 1);

    // A strip that starts mid-image filters its first row against the last row of the strip
    // before, so the rows filter as they would in a single pass.
    const std::uint8_t* above = strip.firstRow > 0 ? packedRow(source, strip.firstRow - 1, scratch.previous) : nullptr;
    for (int r = 0; r < strip.rows; ++r) {
        const std::uint8_t* row = packedRow(source, strip.firstRow + r, scratch.current);
        std::uint8_t* out = scratch.filtered.data() + static_cast<std::size_t>(r) * (rowBytes + 1);
        switch (options.filter) {
        case PngFilter::sub:
            out[0] = filterType(PngFilter::sub);
            subRow(row, rowBytes, source.bpp, out + 1);
            break;
        case PngFilter::up:
            out[0] = filterType(PngFilter::up);
            upRow(row, above, rowBytes, out + 1);
            break;
        case PngFilter::subOrUp: {
            // Ties go to up: a row like the one above it stays all zeros.
            out[0] = filterType(PngFilter::up);
            const std::uint64_t up = upRow(row, above, rowBytes, out + 1);
            std::uint8_t* candidate = scratch.candidate.data();
            // Sub replaces up only when its sum is strictly smaller.
            candidate[0] = filterType(PngFilter::sub);
            if (subRow(row, rowBytes, source.bpp, candidate + 1) < up)
                std::memcpy(out, candidate, rowBytes + 1);
            break;
        }
        case PngFilter::adaptive: {
            // Each filter is tried in the order none, sub, up, paeth, and the first one with the
            // smallest sum is kept, so ties go to the earlier filter.
            std::uint64_t best = UINT64_MAX;
            for (PngFilter f : { PngFilter::none, PngFilter::sub, PngFilter::up, PngFilter::paeth }) {
                filterRow(f, row, above, rowBytes, source.bpp, scratch.candidate.data());
                const std::uint64_t m = magnitude(scratch.candidate.data() + 1, rowBytes);
                if (m < best) {
                    best = m;
                    std::memcpy(out, scratch.candidate.data(), rowBytes + 1);
                }
            }
            break;
        }
        case PngFilter::none:
        case PngFilter::paeth:
            filterRow(options.filter, row, above, rowBytes, source.bpp, out);
            break;
        }
        // packedRow writes into `current`, so after swapping, this row becomes `previous` (the
        // next row's above) and the other buffer is free for the next pack. RGBA rows point into
        // the source and need no copy.
        if (source.bpp == 3) {
            std::swap(scratch.current, scratch.previous);
            above = scratch.previous.data();
        } else {
            above = row;
        }
    }
    const std::uint8_t* filtered = scratch.filtered.data();
    const std::size_t filteredBytes = scratch.filtered.size();
    strip.filteredBytes = filteredBytes;
    // The strip's share of the zlib trailer, taken over the uncompressed filtered bytes and
    // combined in strip order later.
    strip.adler = adler32(1L, filtered, static_cast<uInt>(filteredBytes));

    const int level = std::clamp(options.level, 0, 9);
    // With no stream, `ok` stays false and the encoding fails.
    z_stream* stream = scratch.deflater(level, zlibStrategy(options.strategy, filtered, filteredBytes));
    if (!stream)
        return;
    // Room for the whole strip to come out of a single deflate call.
    scratch.deflated.resize(deflateBound(stream, static_cast<uLong>(filteredBytes)) + 16);
    stream->next_in = const_cast<std::uint8_t*>(filtered);
    stream->avail_in = static_cast<uInt>(filteredBytes);
    stream->next_out = scratch.deflated.data();
    stream->avail_out = static_cast<uInt>(scratch.deflated.size());
    // A sync flush ends the strip on a byte boundary with its blocks open to the next strip.
    const int result = deflate(stream, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
    // A middle strip counts only if all of its input was consumed; the last one must reach the end
    // of the stream.
    strip.ok = strip.last ? result == Z_STREAM_END : (result == Z_OK && stream->avail_in == 0);
    // Only the compressed bytes stay with the image; the big buffers stay with the thread.
    strip.deflated.assign(
        scratch.deflated.data(), scratch.deflated.data() + (scratch.deflated.size() - stream->avail_out));
}

} // namespace

std::vector<std::uint8_t> encodePng(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, const PngOptions& options, PngWorkers* workers)
{
    // PNG sides are 31-bit; a filtered strip must fit zlib's 32-bit counters.
    if (!rgba || width < 1 || height < 1 || width > (1 << 24) || height > (1 << 30)
        || stride < static_cast<std::size_t>(width) * 4)
        return {};

    // The scan stops at the first row with any non-opaque pixel.
    bool opaque = false;
    if (options.dropOpaqueAlpha) {
        opaque = true;
        for (int y = 0; y < height && opaque; ++y)
            opaque = opaqueRow(rgba + static_cast<std::size_t>(y) * stride, width);
    }
    const Source source { rgba, stride, width, opaque ? 3 : 4 };

    const std::size_t rowBytes = static_cast<std::size_t>(width) * source.bpp + 1;
    // A 1920-pixel RGBA row is 7681 bytes: 262144 / 7681 = 34, so the 64-row floor wins.
    const int rowsForSize = static_cast<int>(std::max<std::size_t>(1, kMinBytesPerStrip / rowBytes));
    const int rowsPerStrip = std::max(kRowsPerStrip, rowsForSize);
    std::vector<Strip> strips;
    for (int first = 0; first < height; first += rowsPerStrip) {
        Strip strip;
        strip.firstRow = first;
        strip.rows = std::min(rowsPerStrip, height - first);
        strips.push_back(std::move(strip));
    }
    // height ≥ 1 guarantees at least one strip, and only the last one finishes the stream.
    strips.back().last = true;

    const auto stopped = [&] { return options.stop && options.stop->load(std::memory_order_relaxed); };
    // One thread means the calling thread with a scratch of its own, and no pool.
    if (options.threads == 1) {
        PngScratch scratch;
        for (Strip& strip : strips)
            if (!stopped())
                compressStrip(source, options, strip, scratch);
    } else {
        PngWorkers& pool = workers ? *workers : PngWorkers::shared();
        // A thread count of 0 or less means the pool's size; the result is also capped by the pool
        // size and the number of strips.
        const int threads = std::min(
            { options.threads > 0 ? options.threads : pool.size(), pool.size(), static_cast<int>(strips.size()) });
        std::atomic<std::size_t> next { 0 };
        // Workers claim strip indices from a shared counter, so a fast worker takes more strips,
        // while each result stays in its own Strip and keeps the image's order.
        pool.runOnEach(threads, [&](PngScratch& scratch) {
            for (std::size_t i = next++; i < strips.size() && !stopped(); i = next++)
                compressStrip(source, options, strips[i], scratch);
        });
    }
    // A stop raised at any point gives nothing, even if every strip finished.
    if (stopped())
        return {};

    std::size_t total = 0;
    uLong adler = 1;
    for (const Strip& strip : strips) {
        // A strip that failed, or was never compressed, makes the whole encoding fail.
        if (!strip.ok)
            return {};
        total += strip.deflated.size();
        // Each strip's sum is merged with its byte length, giving the Adler-32 of the entire
        // filtered image.
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes));
    }

    std::vector<std::uint8_t> out;
    out.reserve(total + 128);
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));

    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.push_back(8); // bits a sample
    // Colour type 2 is RGB, 6 is RGBA.
    header.push_back(opaque ? 2 : 6); // RGB or RGBA
    header.insert(header.end(), { 0, 0, 0 }); // deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header.data(), header.size());

    if (options.dotsPerInch && std::isfinite(*options.dotsPerInch) && *options.dotsPerInch > 0) {
        // Dots per inch become pixels per metre: 96 / 0.0254 rounds to 3780. The value is capped
        // at 2^31 − 1 and written for both axes.
        const double perMetre = std::round(*options.dotsPerInch / 0.0254);
        const auto value = static_cast<std::uint32_t>(std::min(perMetre, 2147483647.0));
        std::vector<std::uint8_t> phys;
        putU32(phys, value);
        putU32(phys, value);
        phys.push_back(1); // metres
        putChunk(out, "pHYs", phys.data(), phys.size());
    }

    // The zlib header: deflate with a 32 KiB window, the level class, and the check bits.
    const int level = std::clamp(options.level, 0, 9);
    // The FLEVEL class: levels 0–1 are 0, 2–5 are 1, level 6 is 2 and 7–9 are 3.
    const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    std::uint8_t flags = static_cast<std::uint8_t>(levelClass << 6);
    // FCHECK makes (0x78 × 256 + flags) a multiple of 31: at level 6, flags is 128, 30848 % 31 =
    // 3, so it adds 28, giving 0x9C.
    flags = static_cast<std::uint8_t>(flags + (31 - ((0x78 * 256 + flags) % 31)) % 31);
    std::vector<std::uint8_t> data { 0x78, flags };
    // Each strip becomes one IDAT chunk (the first with the zlib header, the last with the sum).
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const Strip& strip = strips[i];
        data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
        // The Adler-32 goes big-endian after the last strip's bytes, closing the zlib stream.
        if (strip.last) {
            data.push_back(static_cast<std::uint8_t>(adler >> 24));
            data.push_back(static_cast<std::uint8_t>(adler >> 16));
            data.push_back(static_cast<std::uint8_t>(adler >> 8));
            data.push_back(static_cast<std::uint8_t>(adler));
        }
        putChunk(out, "IDAT", data.data(), data.size());
        data.clear();
    }
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

QImage convertedRows(const QImage& image, int first, int count, QImage::Format format, const std::atomic<bool>* stop)
{
    // Rows [first, first + count) must lie inside the image.
    if (image.isNull() || first < 0 || count < 1 || first + count > image.height())
        return {};
    QImage out(image.width(), count, format);
    if (out.isNull())
        return {};
    // Qt converts an image of more than 2^16 pixels on its shared GUI thread pool, whose
    // threads the main thread's painting waits for too: pieces stay below that size.
    const int rows = std::max(1, ((1 << 16) - 1) / image.width());
    // Where the formats are alike in depth, every piece is converted in place in one scratch
    // image. A fresh one for each would be freed at the top of its heap and handed back to the
    // system every time: new pages touched for the next, and every processor's address cache
    // flushed, thousands of times for a large image.
    const bool inPlace = image.depth() == out.depth() && image.colorCount() == 0;
    QImage scratch;
    // For a 1920-wide image each piece is 65535 / 1920 = 34 rows, or 65280 pixels.
    for (int done = 0; done < count; done += rows) {
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const int piece = std::min(rows, count - done);
        QImage converted;
        if (inPlace) {
            // The scratch is reused when its height fits and it can be relabelled back to the
            // source format after the previous convertTo; a shorter last piece gets a fresh image.
            if (scratch.height() != piece || !scratch.reinterpretAsFormat(image.format()))
                scratch = QImage(image.width(), piece, image.format());
            if (scratch.isNull())
                return {};
            // Copying the shorter of the two line lengths keeps a difference in padding from
            // overrunning either buffer.
            const auto sourceBytes = static_cast<std::size_t>(std::min(image.bytesPerLine(), scratch.bytesPerLine()));
            for (int y = 0; y < piece; ++y)
                std::memcpy(scratch.scanLine(y), image.constScanLine(first + done + y), sourceBytes);
            scratch.convertTo(format);
            converted = scratch;
        } else {
            // The source rows are wrapped without copying, and the colour table is carried over
            // for indexed formats.
            QImage source(
                image.constScanLine(first + done), image.width(), piece, image.bytesPerLine(), image.format());
            source.setColorTable(image.colorTable());
            converted = source.convertToFormat(format);
        }
        // A failed conversion, or one that gave another format, makes the whole result empty.
        if (converted.isNull() || converted.format() != format)
            return {};
        // The shorter line length again, so differing padding never overruns either image.
        const auto bytes = static_cast<std::size_t>(std::min(out.bytesPerLine(), converted.bytesPerLine()));
        for (int y = 0; y < piece; ++y)
            std::memcpy(out.scanLine(done + y), converted.constScanLine(y), bytes);
    }
    return out;
}

QImage straightRgba(const QImage& image, const std::atomic<bool>* stop)
{
    // Images already in either format are returned as they are, with no conversion.
    if (image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888)
        return image;
    // RGBX is chosen only when the image has no alpha channel.
    return convertedRows(
        image, 0, image.height(), image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888, stop);
}

std::vector<std::uint8_t> encodePng(const QImage& image, const PngOptions& options, PngWorkers* workers)
{
    // A stop raised before starting skips the conversion entirely.
    if (image.isNull() || (options.stop && options.stop->load()))
        return {};
    const QImage rgba = straightRgba(image, options.stop);
    if (rgba.isNull())
        return {};
    return encodePng(
        rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()), rgba.width(), rgba.height(), options, workers);
}

QByteArray encodePngData(const QImage& image, const PngOptions& options, PngWorkers* workers)
{
    const std::vector<std::uint8_t> png = encodePng(image, options, workers);
    // A failed encoding gives an empty QByteArray.
    return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

} // namespace zorv
