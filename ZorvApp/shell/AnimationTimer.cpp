#include "ZorvApp/shell/AnimationTimer.h"

#include <QVariantAnimation>

namespace zorv {

void readyAnimationTimer()
{
    // Registered while running: a stopped or zero-length animation may never reach the timer.
    QVariantAnimation animation;
    animation.setDuration(1000);
    animation.start();
    animation.stop();
}

} // namespace zorv
