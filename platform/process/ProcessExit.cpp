/*
 * Flushes C output streams, then ends, skipping exit handlers and destructors.
 */
#include "platform/process/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace zorv {

void exitLeavingWork(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace zorv
