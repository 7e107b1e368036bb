#include "ZorvApp/base/WorkerPools.h"

#include <cstdio>
#include <cstdlib>

namespace zorv {

namespace {

WorkerPools* currentPools = nullptr;

} // namespace

WorkerPools::WorkerPools()
    : previous_(currentPools)
{
    encoding_.setMaxThreadCount(2);
    historyWriter_.setMaxThreadCount(2);
    capture_.setMaxThreadCount(2);
    presentRender_.setMaxThreadCount(2);
    recognition_.setMaxThreadCount(2);
    backgroundRecognition_.setMaxThreadCount(1);
    // The background reading reads on its pool thread, which goes, and with it its text engine,
    // after the pool's usual idle time: warming it again costs only idle time, while keeping it
    // would hold tens of megabytes for as long as the tray runs.
    thumbnails_.setMaxThreadCount(2);
    // Opens bound their memory themselves (FileOpening); a few at once keep small files flowing.
    opening_.setMaxThreadCount(4);
    currentPools = this;
}

WorkerPools::~WorkerPools()
{
    waitForDone();
    currentPools = previous_;
}

WorkerPools& WorkerPools::current()
{
    if (!currentPools) {
        // A wiring fault, not a user's situation: say so plainly rather than crash somewhere deeper.
        std::fputs("Zorvik: no worker pools were set up before a service needed them\n", stderr);
        std::abort();
    }
    return *currentPools;
}

void WorkerPools::waitForDone()
{
    capture_.waitForDone();
    presentRender_.waitForDone();
    recognition_.waitForDone();
    backgroundRecognition_.clear();
    backgroundRecognition_.waitForDone();
    encoding_.waitForDone();
    historyWriter_.waitForDone();
    thumbnails_.waitForDone();
    opening_.waitForDone();
}

bool WorkerPools::finishForQuit(std::chrono::milliseconds grace)
{
    backgroundRecognition_.clear();
    capture_.waitForDone();
    presentRender_.waitForDone();
    recognition_.waitForDone();
    encoding_.waitForDone();
    historyWriter_.waitForDone();
    thumbnails_.waitForDone();
    opening_.waitForDone();
    return backgroundRecognition_.waitForDone(static_cast<int>(grace.count()));
}

bool WorkerPools::isIdle()
{
    for (QThreadPool* pool : { &capture_, &presentRender_, &recognition_, &backgroundRecognition_, &encoding_,
             &historyWriter_, &thumbnails_, &opening_ })
        if (!pool->waitForDone(0))
            return false;
    return true;
}

} // namespace zorv
