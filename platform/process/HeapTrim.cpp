#include "platform/process/HeapTrim.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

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
    // The main heap and one more: threads rarely allocate at once here (large buffers bypass the
    // heaps), and only the main heap's top is ever trimmed.
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace zorv
