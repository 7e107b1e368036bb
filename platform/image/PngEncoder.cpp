#include "platform/image/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zorv {

namespace {

constexpr std::uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
// Rows per strip: big enough that the restart of each strip's dictionary costs little.
constexpr int kRowsPerStrip = 64;
constexpr int kMinBytesPerStrip = 256 * 1024;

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
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    putU32(out, static_cast<std::uint32_t>(crc));
}

// The filter's number in the file.
std::uint8_t filterType(PngFilter filter)
{
    switch (filter) {
    case PngFilter::sub:
        return 1;
    case PngFilter::up:
        return 2;
    case PngFilter::paeth:
        return 4;
    case PngFilter::none:
    case PngFilter::adaptive:
        break;
    }
    return 0;
}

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
void filterRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, int bpp,
               std::uint8_t* out)
{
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
            const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
            o[i] = static_cast<std::uint8_t>(row[i] - paethPredictor(a, b, c));
        }
        break;
    case PngFilter::adaptive:
        break;
    }
}

std::uint64_t magnitude(const std::uint8_t* filtered, std::size_t bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += static_cast<std::uint8_t>(std::abs(static_cast<std::int8_t>(filtered[i])));
    return sum;
}

struct Source {
    const std::uint8_t* rgba;
    std::size_t stride;
    int width;
    int bpp; // 3 or 4
};

// The row as it goes into the file: RGBA as it is, or RGB.
const std::uint8_t* packedRow(const Source& source, int y, std::vector<std::uint8_t>& scratch)
{
    const std::uint8_t* row = source.rgba + static_cast<std::size_t>(y) * source.stride;
    if (source.bpp == 4)
        return row;
    std::uint8_t* out = scratch.data();
    for (int x = 0; x < source.width; ++x) {
        out[x * 3 + 0] = row[x * 4 + 0];
        out[x * 3 + 1] = row[x * 4 + 1];
        out[x * 3 + 2] = row[x * 4 + 2];
    }
    return out;
}

struct Strip {
    int firstRow = 0;
    int rows = 0;
    bool last = false;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    bool ok = false;
};

void compressStrip(const Source& source, const PngOptions& options, Strip& strip)
{
    const std::size_t rowBytes = static_cast<std::size_t>(source.width) * source.bpp;
    std::vector<std::uint8_t> current(source.bpp == 3 ? rowBytes : 0);
    std::vector<std::uint8_t> previous(source.bpp == 3 ? rowBytes : 0);
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(strip.rows) * (rowBytes + 1));
    std::vector<std::uint8_t> candidate(options.filter == PngFilter::adaptive ? rowBytes + 1 : 0);

    const std::uint8_t* above = strip.firstRow > 0 ? packedRow(source, strip.firstRow - 1, previous) : nullptr;
    for (int r = 0; r < strip.rows; ++r) {
        const std::uint8_t* row = packedRow(source, strip.firstRow + r, current);
        std::uint8_t* out = filtered.data() + static_cast<std::size_t>(r) * (rowBytes + 1);
        if (options.filter != PngFilter::adaptive) {
            filterRow(options.filter, row, above, rowBytes, source.bpp, out);
        } else {
            std::uint64_t best = UINT64_MAX;
            for (PngFilter f : { PngFilter::none, PngFilter::sub, PngFilter::up, PngFilter::paeth }) {
                filterRow(f, row, above, rowBytes, source.bpp, candidate.data());
                const std::uint64_t m = magnitude(candidate.data() + 1, rowBytes);
                if (m < best) {
                    best = m;
                    std::memcpy(out, candidate.data(), rowBytes + 1);
                }
            }
        }
        if (source.bpp == 3) {
            std::swap(current, previous);
            above = previous.data();
        } else {
            above = row;
        }
    }
    strip.filteredBytes = filtered.size();
    strip.adler = adler32(1L, filtered.data(), static_cast<uInt>(filtered.size()));

    z_stream stream {};
    // Raw deflate: the zlib header and checksum are written once for the whole stream.
    if (deflateInit2(&stream, std::clamp(options.level, 0, 9), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    strip.deflated.resize(deflateBound(&stream, static_cast<uLong>(filtered.size())) + 16);
    stream.next_in = filtered.data();
    stream.avail_in = static_cast<uInt>(filtered.size());
    stream.next_out = strip.deflated.data();
    stream.avail_out = static_cast<uInt>(strip.deflated.size());
    // A sync flush ends the strip on a byte boundary with its blocks open to the next strip.
    const int result = deflate(&stream, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.ok = strip.last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    strip.deflated.resize(strip.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
}

} // namespace

std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, std::size_t stride, int width, int height,
                                    const PngOptions& options)
{
    // PNG sides are 31-bit; a filtered strip must fit zlib's 32-bit counters.
    if (!rgba || width < 1 || height < 1 || width > (1 << 24) || height > (1 << 30)
        || stride < static_cast<std::size_t>(width) * 4)
        return {};

    bool opaque = false;
    if (options.dropOpaqueAlpha) {
        opaque = true;
        for (int y = 0; y < height && opaque; ++y) {
            const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                if (row[x * 4 + 3] != 255) {
                    opaque = false;
                    break;
                }
        }
    }
    const Source source { rgba, stride, width, opaque ? 3 : 4 };

    const std::size_t rowBytes = static_cast<std::size_t>(width) * source.bpp + 1;
    const int rowsForSize = static_cast<int>(std::max<std::size_t>(1, kMinBytesPerStrip / rowBytes));
    const int rowsPerStrip = std::max(kRowsPerStrip, rowsForSize);
    std::vector<Strip> strips;
    for (int first = 0; first < height; first += rowsPerStrip) {
        Strip strip;
        strip.firstRow = first;
        strip.rows = std::min(rowsPerStrip, height - first);
        strips.push_back(std::move(strip));
    }
    strips.back().last = true;

    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, static_cast<int>(strips.size()));
    if (threads == 1) {
        for (Strip& strip : strips)
            compressStrip(source, options, strip);
    } else {
        std::atomic<std::size_t> next { 0 };
        auto work = [&] {
            for (std::size_t i = next++; i < strips.size(); i = next++)
                compressStrip(source, options, strips[i]);
        };
        std::vector<std::jthread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
    }

    std::size_t total = 0;
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.ok)
            return {};
        total += strip.deflated.size();
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes));
    }

    std::vector<std::uint8_t> out;
    out.reserve(total + 128);
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));

    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);                   // bits a sample
    header.push_back(opaque ? 2 : 6);      // RGB or RGBA
    header.insert(header.end(), { 0, 0, 0 }); // deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header.data(), header.size());

    if (options.dotsPerInch && std::isfinite(*options.dotsPerInch) && *options.dotsPerInch > 0) {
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
    const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    std::uint8_t flags = static_cast<std::uint8_t>(levelClass << 6);
    flags = static_cast<std::uint8_t>(flags + (31 - ((0x78 * 256 + flags) % 31)) % 31);
    std::vector<std::uint8_t> data { 0x78, flags };
    // Each strip becomes one IDAT chunk (the first with the zlib header, the last with the sum).
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const Strip& strip = strips[i];
        data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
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

} // namespace zorv
