/*
 * Derives from the written and dropped counts a dropped share, a threshold check and a floored
 * percent; the check and the percent both build on droppedShare.
 */
#include "core/recording/FrameTally.h"

#include <cmath>

namespace zorv {

double FrameTally::droppedShare() const
{
    // A zero or negative dropped count, or a non-positive total, reads as nothing lost.
    if (dropped <= 0 || written + dropped <= 0)
        return 0;
    return static_cast<double>(dropped) / static_cast<double>(written + dropped);
}

bool FrameTally::lostMuch() const
{
    return droppedShare() > kMuchLost;
}

int FrameTally::droppedPercent() const
{
    return static_cast<int>(std::floor(droppedShare() * 100));
}

} // namespace zorv
