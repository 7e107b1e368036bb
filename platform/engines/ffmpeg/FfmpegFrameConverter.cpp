/*
 * Turns captured BGRX screen frames and decoded pictures into encoder pictures: limited-range
 * BT.709 AVFrames in NV12 or planar 4:2:0, at one output size fixed at construction. Captured
 * frames of the output size go through YuvConvert on the calling thread, and other sizes go
 * through a swscale area-averaging context that is rebuilt only when the source size changes.
 * Decoded frames that already have the output format, size and colour are reused in place, and all
 * other decoded frames are rescaled with a cached bicubic context. Converted pictures draw their
 * buffers from a pool that is made on first use. FfmpegPicture wraps each AVFrame as a
 * VideoPicture, so other code can read areas back as BGRX, write drawn areas back into the planes,
 * and sample single pixels.
 */
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"

#include "core/image/YuvConvert.h"
#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/process/ProcessHeap.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zorv {

namespace {

// Chooses swscale's coefficient table for a decoded frame's colour space: the two BT.601 spaces,
// the two BT.2020 spaces, and BT.709 for everything else, including an unspecified colour space.
int swsMatrixOf(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_ITU709;
    }
}

// Rounds to the nearest integer, with halves rounding away from zero, and then clamps the result
// to a byte, e.g. 127.5 gives 128, 261.4 gives 255 and -3.2 gives 0.
std::uint8_t clampByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Where the chroma of picture pixel (x, y) is, for the layouts of PictureLayout.
struct Chroma {
    std::uint8_t* u;
    std::uint8_t* v;
};
// In NV12, U and V sit side by side in plane 1 with one pair per 2x2 block, so pixel (5, 3) reads
// chroma row 1 at bytes 4 and 5. In planar 4:2:0, U is in plane 1 and V is in plane 2, at byte x/2
// of row y/2.
Chroma chromaAt(const AVFrame& picture, int x, int y)
{
    if (picture.format == AV_PIX_FMT_NV12) {
        std::uint8_t* uv = picture.data[1] + (y / 2) * picture.linesize[1] + (x / 2) * 2;
        return { uv, uv + 1 };
    }
    return { picture.data[1] + (y / 2) * picture.linesize[1] + x / 2,
        picture.data[2] + (y / 2) * picture.linesize[2] + x / 2 };
}

void tagBt709(AVFrame& picture)
{
    picture.color_primaries = AVCOL_PRI_BT709;
    picture.color_trc = AVCOL_TRC_BT709;
    picture.colorspace = AVCOL_SPC_BT709;
    picture.color_range = AVCOL_RANGE_MPEG;
}

// Rows start on 64-byte boundaries, as the encoders' vector code likes them.
constexpr int kRowAlignment = 64;

// A pool's picture memory, laid out for huge pages.
AVBufferRef* pictureBuffer(std::size_t bytes)
{
    // The buffer's free callback releases this memory with std::free.
    auto* memory = static_cast<std::uint8_t*>(allocatePicture(bytes));
    if (!memory)
        return nullptr;
    AVBufferRef* buffer = av_buffer_create(
        memory, bytes, [](void*, std::uint8_t* data) { std::free(data); }, nullptr, 0);
    // If wrapping fails, no buffer owns the memory yet, so it is freed here.
    if (!buffer)
        std::free(memory);
    return buffer;
}

// An empty limited-range BT.709 picture for the encoder; with a pool (made on first use), its
// buffer comes from there and goes back when the encoder lets go of it.
Expected<AVFramePtr, std::string> newPicture(AVPixelFormat format, PixelSize size, AVBufferPool** pool = nullptr)
{
    // Without a pool, av_frame_get_buffer allocates the picture's memory at its default alignment.
    // With a pool, one pooled buffer holds all the planes.
    AVFramePtr picture(av_frame_alloc());
    if (!picture)
        return Unexpected(std::string("out of memory"));
    picture->format = format;
    picture->width = size.width;
    picture->height = size.height;
    tagBt709(*picture);
    if (!pool) {
        if (int error = av_frame_get_buffer(picture.get(), 0); error < 0)
            return Unexpected(ffmpegErrorText(error));
        return picture;
    }
    // The pool's buffer size is taken from the first call's format and size. convertFrame always
    // passes layout_'s format and output_, so every pooled buffer fits.
    const int bytes = av_image_get_buffer_size(format, size.width, size.height, kRowAlignment);
    if (bytes < 0)
        return Unexpected(ffmpegErrorText(bytes));
    // If av_buffer_pool_init fails, *pool stays null, this call reports out of memory, and the
    // next call tries to create the pool again.
    if (!*pool)
        *pool = av_buffer_pool_init(static_cast<std::size_t>(bytes), pictureBuffer);
    picture->buf[0] = *pool ? av_buffer_pool_get(*pool) : nullptr;
    if (!picture->buf[0])
        return Unexpected(std::string("out of memory"));
    // This lays the planes out inside the pooled buffer at 64-byte row alignment. Because buf[0]
    // owns that memory, freeing the frame hands the buffer back to the pool.
    if (int error = av_image_fill_arrays(
            picture->data, picture->linesize, picture->buf[0]->data, format, size.width, size.height, kRowAlignment);
        error < 0)
        return Unexpected(ffmpegErrorText(error));
    return picture;
}

// Builds a scaler from BGR0 at the source size to the output size and format, using area averaging
// and the given thread count. It returns null if allocation or initialisation fails.
SwsContext* makeContext(PixelSize source, PixelSize output, AVPixelFormat format, int threads)
{
    SwsContext* context = sws_alloc_context();
    if (!context)
        return nullptr;
    av_opt_set_int(context, "srcw", source.width, 0);
    av_opt_set_int(context, "srch", source.height, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(context, "dstw", output.width, 0);
    av_opt_set_int(context, "dsth", output.height, 0);
    av_opt_set_int(context, "dst_format", format, 0);
    av_opt_set_int(context, "sws_flags", SWS_AREA, 0);
    av_opt_set_int(context, "threads", threads, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    // Screen pixels are full-range sRGB; the video is limited-range BT.709.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The arguments are the source table, full source range (1), the BT.709 destination table and
    // limited destination range (0), followed by brightness 0, and contrast and saturation at 1.0
    // in 16.16 fixed point.
    sws_setColorspaceDetails(context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return context;
}

} // namespace

// av_frame_free drops the frame's buffer references, which returns a pooled buffer to its pool,
// and then frees the frame.
void AVFrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

VideoPicturePtr FfmpegPicture::wrap(AVFramePtr frame)
{
    if (!frame)
        return nullptr;
    return std::make_unique<FfmpegPicture>(std::move(frame));
}

// Moves the frame out of the picture and leaves that picture holding a null frame.
AVFramePtr FfmpegPicture::take(VideoPicturePtr picture)
{
    // Every picture the program holds was made here.
    return picture ? std::move(static_cast<FfmpegPicture&>(*picture).frame_) : nullptr;
}

// av_frame_clone makes a new frame that references the same buffers instead of copying the pixels.
// If cloning fails, wrap turns the null frame into a null picture.
VideoPicturePtr FfmpegPicture::share() const
{
    return wrap(AVFramePtr(av_frame_clone(frame_.get())));
}

// A thread count of zero or less is raised to 1, because the value is passed straight to swscale.
FfmpegFrameConverter::FfmpegFrameConverter(PixelSize output, PictureLayout layout, int threads)
    : output_(output)
    , layout_(layout)
    , threads_(std::max(threads, 1))
{
}

// sws_freeContext accepts null, so contexts that were never made need no check.
FfmpegFrameConverter::~FfmpegFrameConverter()
{
    sws_freeContext(context_);
    sws_freeContext(adopter_);
    // Pictures still held elsewhere keep their buffers; the pool goes when the last comes back.
    av_buffer_pool_uninit(&pool_);
}

namespace {

Expected<VideoPicturePtr, std::string> wrapped(Expected<AVFramePtr, std::string> made)
{
    if (!made)
        return Unexpected(made.error());
    return FfmpegPicture::wrap(std::move(made.value()));
}

} // namespace

Expected<VideoPicturePtr, std::string> FfmpegFrameConverter::convert(const VideoFrame& frame)
{
    return convert(frame.bgrx.data(), frame.bgrx.size(), frame.width, frame.height, frame.stride);
}

Expected<VideoPicturePtr, std::string> FfmpegFrameConverter::convert(
    const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride)
{
    return wrapped(convertFrame(bgrx, bytes, width, height, stride));
}

// The decoded frame leaves its picture here, so adoptFrame can hand back that same frame when
// nothing needs converting.
Expected<VideoPicturePtr, std::string> FfmpegFrameConverter::adopt(VideoPicturePtr decoded)
{
    return wrapped(adoptFrame(FfmpegPicture::take(std::move(decoded))));
}

Expected<AVFramePtr, std::string> FfmpegFrameConverter::convertFrame(
    const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride)
{
    // Each row needs at least 4 bytes per pixel, and the buffer must cover every row. For example,
    // a 1920x1080 frame needs a stride of at least 7680 and at least 8,294,400 bytes.
    if (!bgrx || width < 1 || height < 1 || stride < static_cast<std::size_t>(width) * 4
        || bytes < stride * static_cast<std::size_t>(height))
        return Unexpected(std::string("a captured frame was incomplete"));
    // The output format follows the layout: NV12 for the nv12 layout and YUV420P for any other
    // layout.
    const AVPixelFormat format = layout_ == PictureLayout::nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    auto made = newPicture(format, output_, &pool_);
    if (!made)
        return Unexpected(made.error());
    AVFramePtr picture = std::move(made.value());
    // Same size, the usual case: our own vector code on this thread, several times quicker than
    // the scaler's generic path is on three.
    if (width == output_.width && height == output_.height) {
        // For NV12, the V plane pointer is null and its stride is 0, because U and V share plane
        // 1.
        const bool interleaved = layout_ == PictureLayout::nv12;
        YuvConvert::fromBgrx(bgrx, stride, width, height,
            { picture->data[0], static_cast<std::size_t>(picture->linesize[0]), picture->data[1],
                static_cast<std::size_t>(picture->linesize[1]), interleaved ? nullptr : picture->data[2],
                interleaved ? 0 : static_cast<std::size_t>(picture->linesize[2]), interleaved });
        return picture;
    }
    // Other sizes: area averaging keeps text readable when shrinking.
    if (!context_ || width != sourceSize_.width || height != sourceSize_.height) {
        sws_freeContext(context_);
        context_ = makeContext({ width, height }, output_, format, threads_);
        sourceSize_ = { width, height };
    }
    if (!context_)
        return Unexpected(std::string("the picture converter couldn't be set up"));
    // The captured bytes, lent to the converter for this call without a copy.
    AVFramePtr source(av_frame_alloc());
    if (!source)
        return Unexpected(std::string("out of memory"));
    source->format = AV_PIX_FMT_BGR0;
    source->width = width;
    source->height = height;
    // The frame holds a non-const pointer to bytes it only reads, and its buffer is flagged
    // read-only.
    source->data[0] = const_cast<std::uint8_t*>(bgrx);
    source->linesize[0] = static_cast<int>(stride);
    // The no-op free callback means that releasing source leaves the caller's bytes alone.
    source->buf[0] = av_buffer_create(
        source->data[0], stride * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0])
        return Unexpected(std::string("out of memory"));
    // sws_scale_frame writes into the pooled planes that picture already has.
    if (int error = sws_scale_frame(context_, picture.get(), source.get()); error < 0)
        return Unexpected(std::string("a captured frame couldn't be converted: ") + ffmpegErrorText(error));
    return picture;
}

Expected<AVFramePtr, std::string> FfmpegFrameConverter::adoptFrame(AVFramePtr decoded)
{
    if (!decoded || decoded->width < 1 || decoded->height < 1)
        return Unexpected(std::string("a decoded picture was empty"));
    const AVPixelFormat format = layout_ == PictureLayout::nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const auto space = static_cast<AVColorSpace>(decoded->colorspace);
    // A decoded frame is reused only when it has the output format and size, is not full range,
    // and is BT.709 or unspecified. Any other frame is converted.
    const bool fits = decoded->format == format && decoded->width == output_.width && decoded->height == output_.height
        && decoded->color_range != AVCOL_RANGE_JPEG && (space == AVCOL_SPC_BT709 || space == AVCOL_SPC_UNSPECIFIED);
    if (fits) {
        // If the decoded frame's buffers are shared, this copies them, so that later writes into
        // this picture do not reach the other holders.
        if (int error = av_frame_make_writable(decoded.get()); error < 0)
            return Unexpected(ffmpegErrorText(error));
        // This clears the decoder's timestamp and picture type, and retags the frame the way newly
        // made pictures are tagged.
        decoded->pts = AV_NOPTS_VALUE;
        decoded->pict_type = AV_PICTURE_TYPE_NONE;
        tagBt709(*decoded);
        return decoded;
    }
    const auto from = static_cast<AVPixelFormat>(decoded->format);
    // sws_getCachedContext keeps adopter_ when the sizes, formats and flags are unchanged, and
    // otherwise replaces it.
    adopter_ = sws_getCachedContext(adopter_, decoded->width, decoded->height, from, output_.width, output_.height,
        format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!adopter_)
        return Unexpected(std::string("the picture converter couldn't be set up"));
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(from);
    // RGB sources are always treated as full range. YUV sources are treated as full range only
    // when they are tagged with JPEG range.
    const bool rgb = description && (description->flags & AV_PIX_FMT_FLAG_RGB);
    const int* source = sws_getCoefficients(swsMatrixOf(space));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(
        adopter_, source, rgb || decoded->color_range == AVCOL_RANGE_JPEG ? 1 : 0, bt709, 0, 0, 1 << 16, 1 << 16);
    // Adopted pictures get their own buffers, not buffers from the pool.
    auto made = newPicture(format, output_);
    if (!made)
        return Unexpected(made.error());
    AVFramePtr picture = std::move(made.value());
    // sws_scale returns the number of output rows it wrote, so any count other than the output
    // height is treated as a failure.
    if (sws_scale(adopter_, decoded->data, decoded->linesize, 0, decoded->height, picture->data, picture->linesize)
        != output_.height)
        return Unexpected(std::string("a decoded picture couldn't be converted"));
    return picture;
}

// Widens the area to even coordinates inside the picture. For example, x 3 and width 4 read
// columns 2 to 7 (x 2, width 6), and a negative origin starts at 0. The chosen area is converted
// to BGRX with alpha 255, and the area actually read is returned, or an empty area when nothing is
// left.
VideoPicture::Area FfmpegPicture::readArea(Area area, VideoFrame& out) const
{
    const AVFrame& picture = *frame_;
    const int x0 = std::max(area.x, 0) & ~1;
    const int y0 = std::max(area.y, 0) & ~1;
    const int x1 = std::min((area.x + area.width + 1) & ~1, picture.width & ~1);
    const int y1 = std::min((area.y + area.height + 1) & ~1, picture.height & ~1);
    if (area.width < 1 || area.height < 1 || x1 <= x0 || y1 <= y0)
        return {};
    const Area read { x0, y0, x1 - x0, y1 - y0 };
    out.width = read.width;
    out.height = read.height;
    out.stride = static_cast<std::size_t>(read.width) * 4;
    out.bgrx.resize(out.stride * static_cast<std::size_t>(read.height));
    for (int y = 0; y < read.height; ++y) {
        const std::uint8_t* luma = picture.data[0] + (y + y0) * picture.linesize[0] + x0;
        std::uint8_t* to = out.bgrx.data() + out.stride * static_cast<std::size_t>(y);
        for (int x = 0; x < read.width; ++x) {
            const Chroma c = chromaAt(picture, x + x0, y + y0);
            // This undoes limited-range BT.709: luma is offset by 16 and scaled by 255/219, and
            // chroma is centred on 128. For example, Y 235 with U and V at 128 gives 255 in every
            // channel.
            const double l = 1.164383 * (luma[x] - 16);
            const double u = *c.u - 128.0;
            const double v = *c.v - 128.0;
            to[x * 4 + 0] = clampByte(l + 2.112402 * u);
            to[x * 4 + 1] = clampByte(l - 0.213249 * u - 0.532909 * v);
            to[x * 4 + 2] = clampByte(l + 1.792741 * v);
            to[x * 4 + 3] = 255;
        }
    }
    return read;
}

// Writes back only the 2x2 blocks whose pixels differ between drawn and before, so untouched
// blocks keep their original chroma. If the frames do not match the area's size, it returns
// without writing anything. When the width or height is odd, the last column or row is skipped.
void FfmpegPicture::writeArea(const VideoFrame& drawn, const VideoFrame& before, Area area)
{
    AVFrame& picture = *frame_;
    if (drawn.width != area.width || drawn.height != area.height || before.bgrx.size() != drawn.bgrx.size()
        || drawn.bgrx.size() < drawn.stride * static_cast<std::size_t>(drawn.height))
        return;
    // The chroma planes from the area's left edge on (it starts on an even column).
    const bool interleaved = picture.format == AV_PIX_FMT_NV12;
    // Area x 10 starts chroma at sample 5, which is byte 10 in NV12 and byte 5 in planar 4:2:0.
    const std::size_t left = static_cast<std::size_t>(area.x / 2) * (interleaved ? 2 : 1);
    const YuvConvert::Planes chroma { nullptr, 0, picture.data[1] + left, static_cast<std::size_t>(picture.linesize[1]),
        interleaved ? nullptr : picture.data[2] + left, interleaved ? 0 : static_cast<std::size_t>(picture.linesize[2]),
        interleaved };
    for (int by = 0; by + 1 < area.height; by += 2)
        for (int bx = 0; bx + 1 < area.width; bx += 2) {
            bool changed = false;
            for (int dy = 0; dy < 2 && !changed; ++dy) {
                const std::size_t at
                    = drawn.stride * static_cast<std::size_t>(by + dy) + static_cast<std::size_t>(bx) * 4;
                // These 8 bytes are the block's two BGRX pixels in row by + dy.
                changed = std::memcmp(drawn.bgrx.data() + at, before.bgrx.data() + at, 8) != 0;
            }
            if (!changed)
                continue;
            const std::uint8_t* row0 = drawn.bgrx.data() + drawn.stride * static_cast<std::size_t>(by);
            const int y = area.y + by;
            std::uint8_t* luma0 = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0] + area.x;
            // This converts the block at column bx from both drawn rows into the two luma rows and
            // into chroma row y/2.
            YuvConvert::fromBgrxBlock(row0, row0 + drawn.stride, bx, area.width, luma0, luma0 + picture.linesize[0],
                chroma, static_cast<std::size_t>(y / 2));
        }
}

// Returns the pixel's Y value together with the U and V of its 2x2 block, using the same
// addressing as chromaAt.
std::array<int, 3> FfmpegPicture::yuvAt(int x, int y) const
{
    const AVFrame& picture = *frame_;
    const int luma = picture.data[0][y * picture.linesize[0] + x];
    if (picture.format == AV_PIX_FMT_NV12) {
        const std::uint8_t* chroma = picture.data[1] + (y / 2) * picture.linesize[1] + (x / 2) * 2;
        return { luma, chroma[0], chroma[1] };
    }
    return { luma, picture.data[1][(y / 2) * picture.linesize[1] + x / 2],
        picture.data[2][(y / 2) * picture.linesize[2] + x / 2] };
}

PixelSize FfmpegPicture::size() const
{
    return { frame_->width, frame_->height };
}

// Adds up the full size of every buffer the frame references. Buffers shared with other pictures
// are counted in full for each picture.
std::size_t FfmpegPicture::bytes() const
{
    std::size_t bytes = 0;
    for (const AVBufferRef* buffer : frame_->buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

} // namespace zorv
