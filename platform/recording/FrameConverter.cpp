/*
 * Converts BGRX captures into pooled 4:2:0 YUV pictures with swscale. convert() checks the frame
 * and rebuilds the scaling context whenever the source size changes. It then takes the output's
 * single buffer from a pool sized on first use, lends the capture's bytes through a read-only
 * buffer that frees nothing, and scales into the picture. The static helpers read one pixel, the
 * size or the buffer bytes of a finished picture.
 */
#include "platform/recording/FrameConverter.h"

#include "platform/recording/FfmpegError.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace zorv {

namespace {

// Rows start on 64-byte boundaries, as the encoders' vector code likes them.
constexpr int kRowAlignment = 64;

// Builds a context from BGR0 at `source` to `format` at `output`; null when allocation or set-up
// fails.
SwsContext* makeContext(PixelSize source, PixelSize output, AVPixelFormat format, int flags, int threads)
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
    av_opt_set_int(context, "sws_flags", flags, 0);
    av_opt_set_int(context, "threads", threads, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    // Screen pixels are full-range sRGB; the video is limited-range BT.709.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Arguments: source table and full range, output table and limited range, then brightness 0,
    // and contrast and saturation of 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(context, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return context;
}

} // namespace

void AVFrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

FrameConverter::FrameConverter(PixelSize output, PictureLayout layout, int threads)
    : output_(output)
    , layout_(layout)
    , threads_(std::max(threads, 1))
{
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(context_);
    // Pictures still held elsewhere keep their buffers; the pool goes when the last comes back.
    av_buffer_pool_uninit(&pool_);
}

Expected<AVFramePtr, std::string> FrameConverter::convert(const VideoFrame& frame)
{
    // Rows must hold four bytes per pixel and the bytes must cover every row: 1920 x 1080 needs a
    // stride of at least 7680 and at least 8,294,400 bytes.
    if (frame.width < 1 || frame.height < 1 || frame.stride < static_cast<std::size_t>(frame.width) * 4
        || frame.bgrx.size() < frame.stride * static_cast<std::size_t>(frame.height))
        return Unexpected(std::string("a captured frame was incomplete"));
    const AVPixelFormat format = layout_ == PictureLayout::nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    // Same size: the cheapest kernel, a third faster than bilinear at full HD. Other sizes: area
    // averaging keeps text readable when shrinking.
    const bool sameSize = frame.width == output_.width && frame.height == output_.height;
    // Output size and layout never change, so only a new source size needs a new context; that
    // size also decides between point and area scaling. A failed build leaves the context null,
    // and the next call tries again.
    if (!context_ || frame.width != sourceSize_.width || frame.height != sourceSize_.height) {
        sws_freeContext(context_);
        context_
            = makeContext({ frame.width, frame.height }, output_, format, sameSize ? SWS_POINT : SWS_AREA, threads_);
        sourceSize_ = { frame.width, frame.height };
    }
    if (!context_)
        return Unexpected(std::string("the picture converter couldn't be set up"));

    AVFramePtr picture(av_frame_alloc());
    if (!picture)
        return Unexpected(std::string("out of memory"));
    picture->format = format;
    picture->width = output_.width;
    picture->height = output_.height;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_range = AVCOL_RANGE_MPEG;
    // All planes share one buffer with 64-byte rows: 1920 x 1080 takes 2,073,600 luma bytes and
    // 1,036,800 chroma bytes, 3,110,400 in all, in either layout.
    const int bytes = av_image_get_buffer_size(format, output_.width, output_.height, kRowAlignment);
    if (bytes < 0)
        return Unexpected(ffmpegErrorText(bytes));
    if (!pool_)
        pool_ = av_buffer_pool_init(static_cast<std::size_t>(bytes), nullptr);
    // The buffer returns to the pool when the picture's last reference goes.
    picture->buf[0] = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!picture->buf[0])
        return Unexpected(std::string("out of memory"));
    if (int error = av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data, format, output_.width,
            output_.height, kRowAlignment);
        error < 0)
        return Unexpected(ffmpegErrorText(error));
    // The captured bytes, lent to the converter for this call without a copy.
    AVFramePtr source(av_frame_alloc());
    if (!source)
        return Unexpected(std::string("out of memory"));
    source->format = AV_PIX_FMT_BGR0;
    source->width = frame.width;
    source->height = frame.height;
    source->data[0] = const_cast<std::uint8_t*>(frame.bgrx.data());
    source->linesize[0] = static_cast<int>(frame.stride);
    // The empty free function leaves the capture's bytes to their owner; this frame is gone before
    // convert returns.
    source->buf[0] = av_buffer_create(
        source->data[0], frame.stride * static_cast<std::size_t>(frame.height), [](void*, std::uint8_t*) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0])
        return Unexpected(std::string("out of memory"));
    if (int error = sws_scale_frame(context_, picture.get(), source.get()); error < 0)
        return Unexpected(std::string("a captured frame couldn't be converted: ") + ffmpegErrorText(error));
    return picture;
}

std::array<int, 3> FrameConverter::yuvAt(const AVFrame& picture, int x, int y)
{
    const int luma = picture.data[0][y * picture.linesize[0] + x];
    if (picture.format == AV_PIX_FMT_NV12) {
        // NV12 keeps U and V interleaved at half resolution: x 5, y 3 reads row 1 at bytes 4 and
        // 5.
        const std::uint8_t* chroma = picture.data[1] + (y / 2) * picture.linesize[1] + (x / 2) * 2;
        return { luma, chroma[0], chroma[1] };
    }
    // yuv420p keeps U and V in planes of their own at half width and half height.
    return { luma, picture.data[1][(y / 2) * picture.linesize[1] + x / 2],
        picture.data[2][(y / 2) * picture.linesize[2] + x / 2] };
}

PixelSize FrameConverter::sizeOf(const AVFrame& picture)
{
    return { picture.width, picture.height };
}

std::size_t FrameConverter::bytesOf(const AVFrame& picture)
{
    std::size_t bytes = 0;
    // Each held buffer counts whole, row padding included.
    for (const AVBufferRef* buffer : picture.buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

} // namespace zorv
