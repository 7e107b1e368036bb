/*
 * Seconds on the monotonic clock: 12 s and 500000000 ns read as 12.5.
 */
#include "platform/recording/MediaSource.h"

#include <time.h>

namespace zorv {

double hostClockNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace zorv
