#include "ZorvApp/base/HeapTrim.h"

#include <malloc.h>

namespace zorv {

HeapTrim::HeapTrim(std::function<void()> trim, int quietMs)
    : trim_(trim ? std::move(trim) : [] { malloc_trim(0); })
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] { trim_(); });
}

void HeapTrim::workEnded()
{
    quiet_.start();
}

void HeapTrim::releaseLargeBlocksAtOnce()
{
    // A fixed threshold: glibc's moving one rises after the first large free and puts every
    // later screen-sized buffer on the heap.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace zorv
