/*
 * Calls the trim function once quietMs pass with no further workEnded call; an empty function
 * falls back to trimHeap.
 */
#include "ZorvApp/base/HeapTrim.h"

#include "platform/process/HeapTrim.h"

namespace zorv {

HeapTrim::HeapTrim(std::function<void()> trim, int quietMs)
    : trim_(trim ? std::move(trim) : [] { trimHeap(); })
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] { trim_(); });
}

void HeapTrim::workEnded()
{
    quiet_.start();
}

} // namespace zorv
