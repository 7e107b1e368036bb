#include "platform/text/InlineOpenMp.h"

#include <dlfcn.h>

#include <atomic>

// These definitions stand in for libgomp's entry points of the same names (the ones a combined
// `parallel` or `parallel sections` construct compiles into), so every library's calls come here
// first. A thread that hasn't asked for inline regions goes on to libgomp's own.

namespace zorv {
namespace {

using Body = void (*)(void*);

// The sections of the innermost inline `parallel sections` region on this thread: the next to
// hand out (they count from 1) and how many there are.
struct Sections {
    unsigned next = 1;
    unsigned count = 0;
};

thread_local bool inlineRegions = false;
std::atomic<unsigned long long> inlineRegionsRun { 0 };
thread_local Sections* openSections = nullptr;

// Makes `sections` the innermost region's sections while it lives (none for a plain region: a
// work-sharing construct inside it starts its own with libgomp, which works without a team).
class SectionsScope {
public:
    explicit SectionsScope(Sections* sections)
        : outer_(openSections)
    {
        openSections = sections;
    }
    ~SectionsScope() { openSections = outer_; }
    SectionsScope(const SectionsScope&) = delete;
    SectionsScope& operator=(const SectionsScope&) = delete;

private:
    Sections* outer_;
};

template <typename Function> Function libgomp(const char* name)
{
    // Looked up on first use: an engine built without OpenMP never calls here.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void runOpenMpRegionsInline()
{
    inlineRegions = true;
}

unsigned long long openMpRegionsRunInlineSoFar()
{
    return inlineRegionsRun.load(std::memory_order_relaxed);
}

bool openMpRegionsRunInline()
{
    return inlineRegions && dlsym(RTLD_DEFAULT, "GOMP_parallel") == reinterpret_cast<void*>(&GOMP_parallel);
}

} // namespace zorv

extern "C" {

void GOMP_parallel(zorv::Body body, void* data, unsigned threads, unsigned flags)
{
    using Real = void (*)(zorv::Body, void*, unsigned, unsigned);
    static const Real real = zorv::libgomp<Real>("GOMP_parallel");
    if (zorv::inlineRegions || !real) {
        // With no team, the body's work-sharing sees one thread, number 0, and does all the work.
        zorv::inlineRegionsRun.fetch_add(1, std::memory_order_relaxed);
        const zorv::SectionsScope scope(nullptr);
        body(data);
        return;
    }
    real(body, data, threads, flags);
}

void GOMP_parallel_sections(zorv::Body body, void* data, unsigned threads, unsigned count, unsigned flags)
{
    using Real = void (*)(zorv::Body, void*, unsigned, unsigned, unsigned);
    static const Real real = zorv::libgomp<Real>("GOMP_parallel_sections");
    if (zorv::inlineRegions || !real) {
        // The body asks for its sections one by one; regions nest, so the outer region's are kept.
        zorv::inlineRegionsRun.fetch_add(1, std::memory_order_relaxed);
        zorv::Sections sections { 1, count };
        const zorv::SectionsScope scope(&sections);
        body(data);
        return;
    }
    real(body, data, threads, count, flags);
}

unsigned GOMP_sections_next()
{
    using Real = unsigned (*)();
    static const Real real = zorv::libgomp<Real>("GOMP_sections_next");
    if (zorv::Sections* sections = zorv::openSections)
        return sections->next <= sections->count ? sections->next++ : 0;
    return real ? real() : 0;
}

void GOMP_sections_end_nowait()
{
    using Real = void (*)();
    static const Real real = zorv::libgomp<Real>("GOMP_sections_end_nowait");
    if (zorv::openSections)
        return;
    if (real)
        real();
}

} // extern "C"
