/*
 * Recovers a recording that was cut short. It reads the file's packets in order to find where the
 * trustworthy part ends, and when it finds damage, it rewrites the file with only the packets
 * before that point. keepWholeFrames opens the file and runs a Scanner, which reads every packet
 * but decodes only until one picture comes out whole, recording counts, the time span and the byte
 * end of the whole packets. A clean scan leaves the file untouched. Otherwise rewrite reopens the
 * file, copies the first wholePackets packets of the kept tracks into a sibling MP4, syncs it to
 * disk and puts it in place of the original. Both passes keep the same tracks, chosen by copied.
 */
#include "platform/engines/ffmpeg/FfmpegMediaEngine.h"

#include "platform/engines/MediaFiles.h"
#include "platform/engines/ffmpeg/FfmpegError.h"
#include "platform/engines/ffmpeg/FfmpegOutput.h"
#include "platform/engines/ffmpeg/PacketCopy.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zorv {

namespace {

// The same error format the decoder uses: an optional prefix followed by FFmpeg's error text.
RecordingError failed(const std::string& what, int error)
{
    const std::string reason = ffmpegErrorText(error);
    return RecordingError::writeFailed(what.empty() ? reason : what + ": " + reason);
}

// Deleters for unique_ptr that pass a local copy of the pointer to FFmpeg's free functions, which
// take a pointer to a pointer.
struct InputFree {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputFree>;
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

Expected<InputPtr, RecordingError> openInput(const std::filesystem::path& file)
{
    AVFormatContext* opened = nullptr;
    const std::string name = file.string();
    if (int error = avformat_open_input(&opened, name.c_str(), nullptr, nullptr); error < 0)
        return Unexpected(failed("", error));
    // Ownership is taken right after the open, so a failed stream probe still closes the input.
    InputPtr input(opened);
    if (int error = avformat_find_stream_info(input.get(), nullptr); error < 0)
        return Unexpected(failed("", error));
    return input;
}

// Keeps audio, and video that isn't cover art; every other track is discarded in both the scan and
// the rewrite.
bool copied(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
        || type == AVMEDIA_TYPE_AUDIO;
}

// How far a file's packets can be trusted, read in file order: the packets before the first one
// that is missing or cut short.
struct Scan {
    // The packets of kept tracks read before the damage; rewrite copies exactly this many.
    std::size_t wholePackets = 0;
    // Video packets that carry a time stamp, not decoded pictures.
    long long frames = 0;
    bool pictured = false; // the first picture decodes
    std::int64_t firstVideo = AV_NOPTS_VALUE; // time stamps in the video's time base
    // The latest start plus duration among those packets; the kept length is videoEnd minus
    // firstVideo.
    std::int64_t videoEnd = AV_NOPTS_VALUE;
    // Set at the first damage found; empty means the whole file read cleanly.
    std::optional<std::string> damage;
    std::int64_t wholeBytesEnd = 0; // where in the file the last whole packet ends
};

// Used once: run reads the input to its end and keeps its results in scan_.
class Scanner {
public:
    Scanner(AVFormatContext* input, const std::atomic<bool>* cancel)
        : input_(input)
        , cancel_(cancel)
    {
    }

    Expected<Scan, RecordingError> run()
    {
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            const AVStream* stream = input_->streams[i];
            // The same choice that keepWholeFrames makes for its time base: the first kept video
            // track.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video_ < 0 && copied(stream))
                video_ = static_cast<int>(i);
        }
        if (video_ < 0)
            return Unexpected(RecordingError::noFrames());
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (!copied(input_->streams[i]))
                input_->streams[i]->discard = AVDISCARD_ALL;
        // A crash cuts the file, it doesn't change what was written: reading the packets finds the
        // cut, and only the first picture is decoded, to be sure the video is one at all. Decoding
        // every picture would hold a long recording's recovery for minutes.
        if (int error = openDecoder(); error < 0)
            return Unexpected(failed("the recording's decoder couldn't be set up", error));
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_)
            return Unexpected(failed("", AVERROR(ENOMEM)));

        while (!scan_.damage) {
            // Checked before each packet, so cancelling stops even a long scan promptly.
            if (cancel_ && cancel_->load())
                return Unexpected(RecordingError::cancelled());
            const int read = av_read_frame(input_, packet_.get());
            if (read == AVERROR_EOF)
                break;
            // A failed read other than the end of the file marks where the good part ends; it is
            // not a failure of the scan.
            if (read < 0) {
                scan_.damage = "the file ends inside a frame (" + ffmpegErrorText(read) + ")";
                break;
            }
            const int index = packet_->stream_index;
            // A packet with an unknown position contributes 0, so it never moves wholeBytesEnd.
            const std::int64_t end = packet_->pos >= 0 ? packet_->pos + packet_->size : 0;
            // With no presentation stamp, the decode stamp stands in for the start.
            const std::int64_t start = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
            const std::int64_t length = packet_->duration;
            if (packet_->flags & AV_PKT_FLAG_CORRUPT)
                scan_.damage = std::string("the file ends inside a frame");
            else if (index == video_ && !scan_.pictured)
                decodeFirst(packet_.get());
            // The packet is released before leaving, so the break at the next line leaks nothing.
            av_packet_unref(packet_.get());
            if (scan_.damage)
                break;
            // A packet is counted only after the damage checks, so a damaged packet is never among
            // the ones rewrite copies.
            ++scan_.wholePackets;
            scan_.wholeBytesEnd = std::max(scan_.wholeBytesEnd, end);
            // Example: video packets with pts 0, 512 and 1024, each lasting 512, give firstVideo 0
            // and videoEnd 1536; in a 1/15360 time base that is 0.1 s. Taking the minimum and
            // maximum copes with stamps that are out of order.
            if (index == video_ && start != AV_NOPTS_VALUE) {
                ++scan_.frames;
                if (scan_.firstVideo == AV_NOPTS_VALUE || start < scan_.firstVideo)
                    scan_.firstVideo = start;
                const std::int64_t shownUntil = start + std::max<std::int64_t>(length, 0);
                if (scan_.videoEnd == AV_NOPTS_VALUE || shownUntil > scan_.videoEnd)
                    scan_.videoEnd = shownUntil;
            }
        }
        // A decoder that holds pictures back gives the first one up once told there are no more.
        if (!scan_.pictured && scan_.frames > 0)
            decodeFirst(nullptr);
        return scan_;
    }

private:
    // The decoder is kept only once it has fully opened; on any error it is freed and the error
    // code is returned.
    int openDecoder()
    {
        const AVCodecParameters* parameters = input_->streams[video_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec)
            return AVERROR_DECODER_NOT_FOUND;
        CodecPtr decoder(avcodec_alloc_context3(codec));
        if (!decoder)
            return AVERROR(ENOMEM);
        if (int error = avcodec_parameters_to_context(decoder.get(), parameters); error < 0)
            return error;
        decoder->pkt_timebase = input_->streams[video_]->time_base;
        // One thread, since only a single picture is decoded.
        decoder->thread_count = 1;
        if (int error = avcodec_open2(decoder.get(), codec, nullptr); error < 0)
            return error;
        decoder_ = std::move(decoder);
        return 0;
    }

    // Decodes `packet` (null: the end) until the first picture comes out whole; a packet the
    // decoder refuses before that is the damage.
    void decodeFirst(const AVPacket* packet)
    {
        // EAGAIN and EOF are not damage: the first comes from a decoder that is full, the second
        // from a decoder that has already been told the end.
        if (int sent = avcodec_send_packet(decoder_.get(), packet);
            sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
            scan_.damage = "a frame can't be decoded (" + ffmpegErrorText(sent) + ")";
            return;
        }
        while (!scan_.pictured) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0) {
                scan_.damage = "a frame can't be decoded (" + ffmpegErrorText(received) + ")";
                return;
            }
            // A picture that came out with decode errors or the corrupt flag counts as damage, not
            // as the first whole picture.
            const bool damaged = frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
            av_frame_unref(frame_.get());
            if (damaged) {
                scan_.damage = std::string("a frame is damaged");
                return;
            }
            scan_.pictured = true;
            // Calls stop once a picture is whole, so the freed decoder is never used again.
            decoder_.reset(); // its buffers aren't needed any more
        }
    }

    // Not owned: the caller keeps the input open for as long as run lasts.
    AVFormatContext* input_;
    const std::atomic<bool>* cancel_;
    int video_ = -1;
    CodecPtr decoder_;
    PacketPtr packet_;
    FramePtr frame_;
    Scan scan_;
};

// Copies the first `count` packets of `file`, in file order, into a new file that replaces it.
std::optional<RecordingError> rewrite(
    const std::filesystem::path& file, std::size_t count, const std::atomic<bool>* cancel)
{
    // A fresh open, so the packets are read again from the start, in the same order as the scan.
    auto opened = openInput(file);
    if (!opened)
        return opened.error();
    AVFormatContext* input = opened.value().get();
    const std::filesystem::path temporary = siblingTemporaryPath(file, ".mp4", false);
    // Guard for every early return: it closes and frees the output and deletes the temporary file
    // unless kept is set.
    struct Output {
        AVFormatContext* context = nullptr;
        std::filesystem::path path;
        bool kept = false;
        ~Output()
        {
            if (context) {
                if (context->pb)
                    closeOutput(&context->pb);
                avformat_free_context(context);
            }
            std::error_code ignored;
            if (!kept)
                std::filesystem::remove(path, ignored);
        }
    } output { nullptr, temporary };
    const std::string name = temporary.string();
    if (int error = avformat_alloc_output_context2(&output.context, nullptr, "mp4", name.c_str()); error < 0)
        return failed("", error);
    // Maps each input track to its output stream; null marks a track that is skipped.
    std::vector<AVStream*> targets(input->nb_streams, nullptr);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (!copied(input->streams[i])) {
            input->streams[i]->discard = AVDISCARD_ALL;
            continue;
        }
        targets[i] = PacketCopy::addStream(output.context, input->streams[i]);
        if (!targets[i])
            return failed("", AVERROR(ENOMEM));
    }
    if (int error = avio_open(&output.context->pb, name.c_str(), AVIO_FLAG_WRITE); error < 0)
        return failed("", error);
    if (int error = avformat_write_header(output.context, nullptr); error < 0)
        return failed("", error);
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return failed("", AVERROR(ENOMEM));
    // done counts only packets of kept tracks, the same packets the scan counted. A file that ends
    // before count is reached fails with a read error.
    for (std::size_t done = 0; done < count;) {
        if (cancel && cancel->load())
            return RecordingError::cancelled();
        const int read = av_read_frame(input, packet.get());
        if (read < 0)
            return failed("the recording couldn't be read again", read);
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (index >= targets.size() || !targets[index]) {
            av_packet_unref(packet.get());
            continue;
        }
        ++done;
        if (int error = PacketCopy::write(output.context, packet.get(), input->streams[index], targets[index]);
            error < 0)
            return failed("", error);
    }
    // The trailer writes the MP4 index that makes the copy playable.
    if (int error = av_write_trailer(output.context); error < 0)
        return failed("", error);
    if (int error = closeOutput(&output.context->pb); error < 0)
        return failed("", error);
    if (int error = syncFile(temporary); error < 0)
        return failed("", error);
    // The original is closed before it is replaced.
    opened.value().reset();
    // The guard still frees the output context, but the file is left for replaceWithTemporary to
    // move.
    output.kept = true;
    return replaceWithTemporary(temporary, file);
}

} // namespace

Expected<VideoRepair::WholeFrames, RecordingError> FfmpegMediaEngine::keepWholeFrames(
    const std::filesystem::path& file, const std::atomic<bool>* cancel)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    // A size that can't be read doesn't stop the repair; only droppedBytes is left out.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    Scan scan;
    AVRational timeBase { 0, 1 };
    {
        auto input = openInput(file);
        if (!input)
            return Unexpected(input.error());
        auto scanned = Scanner(input.value().get(), cancel).run();
        if (!scanned)
            return Unexpected(scanned.error());
        scan = std::move(scanned.value());
        for (unsigned i = 0; i < input.value()->nb_streams; ++i)
            if (input.value()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && copied(input.value()->streams[i])) {
                timeBase = input.value()->streams[i]->time_base;
                break;
            }
    }
    // With no timed video packet, or no picture that decodes whole, nothing is worth keeping, and
    // the file is left as it is.
    if (scan.frames == 0 || !scan.pictured)
        return Unexpected(RecordingError::noFrames());
    VideoRepair::WholeFrames kept;
    kept.frames = scan.frames;
    if (scan.videoEnd != AV_NOPTS_VALUE && scan.firstVideo != AV_NOPTS_VALUE && timeBase.den > 0)
        kept.seconds = static_cast<double>(scan.videoEnd - scan.firstVideo) * av_q2d(timeBase);
    if (!scan.damage)
        return kept;
    kept.damage = scan.damage;
    // Example: a 10000000-byte file whose whole packets end at 9400000 drops 600000 bytes.
    if (!sizeError && static_cast<std::uintmax_t>(scan.wholeBytesEnd) <= size)
        kept.droppedBytes = static_cast<std::int64_t>(size) - scan.wholeBytesEnd;
    // A failed rewrite is reported in unwritten, so the counts from the scan still come back.
    kept.unwritten = rewrite(file, scan.wholePackets, cancel);
    return kept;
}

} // namespace zorv
