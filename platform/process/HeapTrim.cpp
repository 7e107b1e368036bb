#include "platform/process/HeapTrim.h"

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where glibc is the C library
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorv {

void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void setUpHeap()
{
#if defined(__GLIBC__)
    // A fixed threshold: glibc's moving one rises after the first large free and puts every
    // later screen-sized buffer on the heap.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // One heap per processor rather than glibc's eight: every thread that comes and goes (encoders,
    // saves) otherwise leaves a heap of its own behind, and only the main heap's top is ever
    // trimmed. Fewer than the processors would make the text readers, which allocate on every
    // processor at once, queue for the heaps' locks.
    mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
#endif
}

} // namespace zorv
