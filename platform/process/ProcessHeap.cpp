#include "platform/process/ProcessHeap.h"
#include "core/util/ThreadPool.h"

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// Linux 5.14; older headers lack it, and older kernels refuse it (EINVAL), which is harmless.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Under AddressSanitizer its own allocator serves every allocation and glibc's heap is never set
// up: there is nothing to trim or tune, and glibc's lazy set-up, reached from two threads trimming
// at once, reads a heap that isn't ready yet and crashes.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define ZORV_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace zorv {

void trimHeap()
{
#if defined(ZORV_GLIBC_HEAP)
    malloc_trim(0);
#endif
}

void setUpHeap()
{
#if defined(ZORV_GLIBC_HEAP)
    // A fixed threshold: glibc's moving one rises after the first large free and puts every
    // later screen-sized buffer on the heap.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // One heap per processor rather than glibc's eight: every thread that comes and goes (encoders,
    // saves) otherwise leaves a heap of its own behind, and only the main heap's top is ever
    // trimmed. Fewer than the processors would make the text readers, which allocate on every
    // processor at once, queue for the heaps' locks.
    mallopt(M_ARENA_MAX, std::max(2, ThreadPool::hardwareThreads()));
#endif
}

void* allocatePicture(std::size_t bytes)
{
    constexpr std::size_t kLine = 64;
    constexpr std::size_t kHuge = std::size_t { 2 } << 20;
    const auto roundUp = [](std::size_t n, std::size_t to) { return (n + to - 1) / to * to; };
    if (bytes < kHuge)
        return std::aligned_alloc(kLine, roundUp(bytes, kLine));
    // Its last huge page too when little of it would be left over: that costs less than faulting
    // in the picture's last rows (a frame's chroma planes) a small page at a time.
    const std::size_t whole = roundUp(bytes, kHuge);
    void* memory = std::aligned_alloc(kHuge, whole);
    if (memory)
        madvise(memory, (whole - bytes) * 8 <= bytes ? whole : bytes / kHuge * kHuge, MADV_HUGEPAGE);
    return memory;
}

std::size_t pictureCapacity(std::size_t bytes)
{
#if defined(ZORV_GLIBC_HEAP)
    constexpr std::size_t kHuge = std::size_t { 2 } << 20;
    // glibc maps a large block with its 16 bytes of bookkeeping in front, and the system lays a
    // mapping that is a whole number of huge pages long on a huge-page boundary.
    constexpr std::size_t kBookkeeping = 32;
    if (bytes >= kHuge)
        return (bytes + kBookkeeping + kHuge - 1) / kHuge * kHuge - kBookkeeping;
#endif
    return bytes;
}

void populatePages(void* memory, std::size_t bytes)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (!memory || bytes == 0)
        return;
    // Every page holding a byte of it; populating leaves what the pages hold as it is. Memory of
    // our own takes huge pages where whole ones fit: their first writing costs a small part of
    // small pages' even when made in one call. Shared memory ignores the advice. The advice goes
    // to the whole range at once: advice for part of a mapping splits it.
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = start / page * page;
    const std::uintptr_t to = (start + bytes + page - 1) / page * page;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

} // namespace zorv
