#include "platform/recording/FrameConverter.h"

#include "platform/recording/FfmpegError.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace zorv {

namespace {

// Rows start on 64-byte boundaries, as the encoders' vector code likes them.
constexpr int kRowAlignment = 64;

} // namespace

void AVFrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

FrameConverter::FrameConverter(PixelSize output, PictureLayout layout)
    : output_(output)
    , layout_(layout)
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
    if (frame.width < 1 || frame.height < 1 || frame.stride < static_cast<std::size_t>(frame.width) * 4
        || frame.bgrx.size() < frame.stride * static_cast<std::size_t>(frame.height))
        return Unexpected(std::string("a captured frame was incomplete"));
    const AVPixelFormat format = layout_ == PictureLayout::nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    // Same size: the cheapest kernel, a third faster than bilinear at full HD. Other sizes: area
    // averaging keeps text readable when shrinking.
    const bool sameSize = frame.width == output_.width && frame.height == output_.height;
    context_ = sws_getCachedContext(context_, frame.width, frame.height, AV_PIX_FMT_BGR0, output_.width, output_.height,
        format, sameSize ? SWS_POINT : SWS_AREA, nullptr, nullptr, nullptr);
    if (!context_)
        return Unexpected(std::string("the picture converter couldn't be set up"));
    // Screen pixels are full-range sRGB; the video is limited-range BT.709.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(context_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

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
    const int bytes = av_image_get_buffer_size(format, output_.width, output_.height, kRowAlignment);
    if (bytes < 0)
        return Unexpected(ffmpegErrorText(bytes));
    if (!pool_)
        pool_ = av_buffer_pool_init(static_cast<std::size_t>(bytes), nullptr);
    picture->buf[0] = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!picture->buf[0])
        return Unexpected(std::string("out of memory"));
    if (int error = av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data, format, output_.width,
            output_.height, kRowAlignment);
        error < 0)
        return Unexpected(ffmpegErrorText(error));
    const std::uint8_t* source[4] = { frame.bgrx.data(), nullptr, nullptr, nullptr };
    const int sourceStride[4] = { static_cast<int>(frame.stride), 0, 0, 0 };
    if (sws_scale(context_, source, sourceStride, 0, frame.height, picture->data, picture->linesize) != output_.height)
        return Unexpected(std::string("a captured frame couldn't be converted"));
    return picture;
}

std::array<int, 3> FrameConverter::yuvAt(const AVFrame& picture, int x, int y)
{
    const int luma = picture.data[0][y * picture.linesize[0] + x];
    if (picture.format == AV_PIX_FMT_NV12) {
        const std::uint8_t* chroma = picture.data[1] + (y / 2) * picture.linesize[1] + (x / 2) * 2;
        return { luma, chroma[0], chroma[1] };
    }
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
    for (const AVBufferRef* buffer : picture.buf)
        if (buffer)
            bytes += buffer->size;
    return bytes;
}

} // namespace zorv
