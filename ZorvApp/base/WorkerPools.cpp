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
    recognition_.setExpiryTimeout(-1);
    backgroundRecognition_.setMaxThreadCount(1);
    backgroundRecognition_.setExpiryTimeout(-1);
    thumbnails_.setMaxThreadCount(2);
    opening_.setMaxThreadCount(1);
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

} // namespace zorv
