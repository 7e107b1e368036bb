#pragma once

#include "fakes/ScriptedPlayer.h"
#include "platform/recording/MediaSource.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace zorv::test {

// Plays scripted frames at a steady rate: a moving pattern, so every frame differs. Failures
// can be injected at connection or after a number of frames; the frame size can change midway.
class FakeVideoSource final : public VideoSource {
public:
    FakeVideoSource(int width, int height, int fps)
        : width(width)
        , height(height)
        , fps(fps)
    {
    }

    PixelSize frameSize() const override { return { width, height }; }

    Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<VideoFrame> callbacks) override
    {
        if (connectFailure)
            return Unexpected(*connectFailure);
        return std::unique_ptr<SourceConnection>(std::make_unique<ScriptedPlayer>(
            1.0 / fps,
            [this, callbacks](long long i, double time) {
                if (frameCount >= 0 && i >= frameCount)
                    return false;
                if (failAfter && i >= *failAfter) {
                    callbacks.failed(failure);
                    return false;
                }
                const bool resized = resizeAfter && i >= *resizeAfter;
                VideoFrame next = callbacks.spare ? callbacks.spare() : VideoFrame {};
                if (next.bgrx.capacity() > 0)
                    ++reused;
                // A real capture that falls behind skips the pictures it missed and stamps the one
                // it takes now; sound, by contrast, keeps every sample in order (FakeAudioSource).
                const double taken = std::max(time, hostClockNow());
                paint(next, resized ? width * 3 / 2 : width, resized ? height * 3 / 2 : height, i, taken);
                if (noisy)
                    addNoise(next, i);
                callbacks.deliver(std::move(next));
                ++delivered;
                return true;
            },
            ScriptedPlayer::Missed::skip));
    }

    // A frame of the pattern: a bright bar moving across a dark blue field.
    static VideoFrame frame(int width, int height, long long index, double time)
    {
        VideoFrame f;
        paint(f, width, height, index, time);
        return f;
    }

    // The same into `f`, keeping its buffer where it is large enough.
    static void paint(VideoFrame& f, int width, int height, long long index, double time)
    {
        f.width = width;
        f.height = height;
        f.stride = static_cast<std::size_t>(width) * 4;
        f.bgrx.assign(f.stride * static_cast<std::size_t>(height), 0);
        const int bar = static_cast<int>(index * 4 % (width > 0 ? width : 1));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p
                    = f.bgrx.data() + static_cast<std::size_t>(y) * f.stride + static_cast<std::size_t>(x) * 4;
                const bool lit = x >= bar && x < bar + 16;
                p[0] = lit ? 240 : 120;
                p[1] = lit ? 240 : static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
                p[2] = lit ? 240 : 30;
                p[3] = 0x5A; // the padding byte carries garbage, as servers leave it
            }
        f.time = time;
    }

    // Pseudo-random grain over the whole frame: what compresses worst.
    static void addNoise(VideoFrame& f, long long seed)
    {
        std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
        for (std::uint8_t& byte : f.bgrx) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<std::uint8_t>(byte / 2 + (state & 0x7F));
        }
    }

    int width;
    int height;
    int fps;
    long long frameCount = -1; // -1: until disconnected
    std::optional<std::string> connectFailure;
    std::optional<long long> failAfter; // report `failure` instead of this frame
    std::string failure = "the window was closed";
    std::optional<long long> resizeAfter; // frames from here are half as large again
    bool noisy = false;
    std::atomic<long long> delivered { 0 };
    std::atomic<long long> reused { 0 }; // frames painted into a buffer the sink handed back
};

} // namespace zorv::test
