/*
 * Calls the trim function once its single-shot timer runs out; an empty function falls back to
 * trimHeap.
 */
#include "ZorvApp/base/IdleHeapTrimmer.h"

#include "platform/process/ProcessHeap.h"

namespace zorv {

IdleHeapTrimmer::IdleHeapTrimmer(std::function<void()> trim, int quietMs)
    : trim_(trim ? std::move(trim) : [] { trimHeap(); })
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] { trim_(); });
}

void IdleHeapTrimmer::workEnded()
{
    // Each call restarts the full interval, so repeated calls keep pushing the trim back.
    quiet_.start();
}

} // namespace zorv
