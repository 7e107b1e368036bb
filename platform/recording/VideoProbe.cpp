#include "platform/recording/VideoProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace zorv::VideoProbe {

namespace {

// Pictures beyond this are not a recording of ours; refused before anything is allocated.
constexpr int kMaxSide = 16384;

struct Input {
    AVFormatContext* format = nullptr;
    int stream = -1;

    ~Input() { avformat_close_input(&format); }
};

struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

bool open(Input& input, const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false; // a pipe or a device in its place would block
    if (avformat_open_input(&input.format, file.c_str(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(input.format, nullptr) < 0)
        return false;
    input.stream = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return input.stream >= 0;
}

// Quarter turns clockwise that make the stored picture upright.
int quarterTurns(const AVStream* stream)
{
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t))
        return 0;
    const double degrees = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(data));
    if (!std::isfinite(degrees))
        return 0;
    // The matrix turns anticlockwise; showing it upright turns the other way.
    const long turns = std::lround(-degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

RgbaImage turned(const RgbaImage& image, int turns)
{
    if (turns == 0)
        return image;
    const bool swap = turns % 2 == 1;
    RgbaImage out = RgbaImage::blank(swap ? image.height : image.width, swap ? image.width : image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int tx = x, ty = y;
            if (turns == 1) {
                tx = image.height - 1 - y;
                ty = x;
            } else if (turns == 2) {
                tx = image.width - 1 - x;
                ty = image.height - 1 - y;
            } else {
                tx = y;
                ty = image.width - 1 - x;
            }
            std::memcpy(out.row(ty) + static_cast<std::size_t>(tx) * 4, image.row(y) + static_cast<std::size_t>(x) * 4,
                4);
        }
    return out;
}

std::optional<RgbaImage> scaled(const AVFrame& frame, PixelSize maxSize, int turns)
{
    if (frame.width < 1 || frame.height < 1 || frame.width > kMaxSide || frame.height > kMaxSide)
        return std::nullopt;
    // Fit the upright picture, then scale the stored one to the matching size.
    const bool swap = turns % 2 == 1;
    const double shownW = swap ? frame.height : frame.width;
    const double shownH = swap ? frame.width : frame.height;
    const double factor = std::min({ maxSize.width / shownW, maxSize.height / shownH, 1.0 });
    if (!(factor > 0))
        return std::nullopt;
    const int w = std::max(1, static_cast<int>(std::lround((swap ? shownH : shownW) * factor)));
    const int h = std::max(1, static_cast<int>(std::lround((swap ? shownW : shownH) * factor)));
    SwsContext* sws = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), w, h,
        AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    if (!sws)
        return std::nullopt;
    RgbaImage image = RgbaImage::blank(w, h);
    std::uint8_t* planes[4] = { image.pixels.data(), nullptr, nullptr, nullptr };
    const int strides[4] = { static_cast<int>(image.rowBytes()), 0, 0, 0 };
    const int rows = sws_scale(sws, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(sws);
    if (rows != h)
        return std::nullopt;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 255;
    return turned(image, turns);
}

} // namespace

std::optional<double> duration(const std::filesystem::path& file)
{
    Input input;
    if (!open(input, file))
        return std::nullopt;
    const AVStream* stream = input.format->streams[input.stream];
    double seconds = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (input.format->duration != AV_NOPTS_VALUE && input.format->duration > 0)
        seconds = static_cast<double>(input.format->duration) / AV_TIME_BASE;
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

std::optional<RgbaImage> frame(const std::filesystem::path& file, double seconds, PixelSize maxSize)
{
    if (maxSize.width < 1 || maxSize.height < 1 || !std::isfinite(seconds))
        return std::nullopt;
    Input input;
    if (!open(input, file))
        return std::nullopt;
    AVStream* stream = input.format->streams[input.stream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return std::nullopt;
    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFrame, FrameFree> current(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> best(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!current || !best || !packet)
        return std::nullopt;

    const double timeBase = av_q2d(stream->time_base);
    const std::int64_t target = timeBase > 0 ? static_cast<std::int64_t>(std::max(seconds, 0.0) / timeBase) : 0;
    // A failed seek leaves the reader at the start, which still finds the frame.
    av_seek_frame(input.format, input.stream, target, AVSEEK_FLAG_BACKWARD);

    bool have = false;
    bool reached = false;
    auto take = [&]() {
        while (!reached && avcodec_receive_frame(codec.get(), current.get()) == 0) {
            av_frame_unref(best.get());
            av_frame_move_ref(best.get(), current.get());
            have = true;
            const std::int64_t pts = best->best_effort_timestamp;
            reached = pts != AV_NOPTS_VALUE && pts >= target;
        }
    };
    while (!reached && av_read_frame(input.format, packet.get()) >= 0) {
        if (packet->stream_index == input.stream)
            avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        take();
    }
    if (!reached) {
        avcodec_send_packet(codec.get(), nullptr);
        take();
    }
    if (!have)
        return std::nullopt;
    return scaled(*best, maxSize, quarterTurns(stream));
}

} // namespace zorv::VideoProbe
