#pragma once

#include "core/background/ShaderBackground.h"
#include "core/image/RgbaImage.h"
#include "core/util/ThreadPool.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorv {

// Draws the procedural backdrop patterns (flow, aurora, chrome, halftone) on the CPU as opaque
// RGBA images (alpha 255, so straight and premultiplied alike): every kernel is a float function
// of one pixel, evaluated for several pixels at once in vector registers, rows spread over a
// thread pool. Stills are cached by their clamped parameters and
// pixel size; animation frames are not. The longer side is capped at kMaxSide; callers that
// need more scale the result up.
//
// Thread-safe: stills, frames and the switch may be used from any thread at once.
class ShaderRenderer {
public:
    static constexpr int kMaxSide = 6144;
    static constexpr std::size_t kDefaultCacheBytes = 256u * 1024 * 1024;

    struct Options {
        int threads = 0; // 0: one per hardware thread
        bool enabled = true;
        std::size_t cacheBytes = kDefaultCacheBytes;
    };

    ShaderRenderer()
        : ShaderRenderer(Options {})
    {
    }
    explicit ShaderRenderer(Options options);
    // Renders on `pool`, which must outlive the renderer.
    ShaderRenderer(ThreadPool& pool, Options options);
    ~ShaderRenderer();
    ShaderRenderer(const ShaderRenderer&) = delete;
    ShaderRenderer& operator=(const ShaderRenderer&) = delete;

    // The process's renderer, with a pool sized to the machine. ZORV_SHADERS=off in the
    // environment starts it switched off, so every caller draws the fallback gradient.
    static ShaderRenderer& shared();

    // A still at width x height (capped), or nothing for a side below 1 or when switched off;
    // callers then draw ShaderBackground::fallback(). Repeated calls return the cached image.
    std::shared_ptr<const RgbaImage> render(const ShaderBackground& background, int width, int height);
    // One animation frame at the kernel time `time` (ShaderBackground::shaderTime of the output
    // time); never cached. Time 0 gives the still's pixels.
    std::optional<RgbaImage> frame(const ShaderBackground& background, int width, int height, double time);

    // Off: render and frame return nothing, as on a machine that can't draw the patterns.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // The size actually drawn for a request: the longer side at most kMaxSide, each side at least
    // 1; nothing for a side below 1.
    static std::optional<std::pair<int, int>> cappedSize(int width, int height);
    // Every clamped field and the pixel size.
    static std::string cacheKey(const ShaderBackground& background, int width, int height);

    // Which vector instructions the pixel loop uses. Every choice gives the same picture; the
    // wider ones run only where the processor has them and fall back to Baseline elsewhere.
    enum class Simd { Baseline, Avx2, Avx512 };
    static bool supports(Simd simd);
    static Simd best();
    // A frame with the instructions chosen by the caller (tests, benchmarks); uncapped sizes
    // are refused as above.
    std::optional<RgbaImage> frame(const ShaderBackground& background, int width, int height, double time, Simd simd);
    // The plain path: shaderkernels one pixel at a time on the calling thread, the reference
    // the vector path is checked against.
    static std::optional<RgbaImage> renderPlain(const ShaderBackground& background, int width, int height, double time);

    int threads() const { return pool_->size(); }
    std::size_t cachedBytes() const;

private:
    std::optional<RgbaImage> draw(const ShaderBackground& background, int width, int height, double time, Simd simd);
    std::shared_ptr<const RgbaImage> cached(const std::string& key);
    void store(const std::string& key, std::shared_ptr<const RgbaImage> image);

    std::unique_ptr<ThreadPool> ownPool_;
    ThreadPool* pool_ = nullptr;

    mutable std::mutex mutex_; // guards everything below
    bool enabled_ = true;
    std::size_t cacheLimit_ = kDefaultCacheBytes;
    std::size_t cacheBytes_ = 0;
    // Least recently used first.
    std::list<std::pair<std::string, std::shared_ptr<const RgbaImage>>> lru_;
    std::unordered_map<std::string, decltype(lru_)::iterator> index_;
};

} // namespace zorv
