#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace zorv {

// Gives the memory freed by a burst of work back to the system once things have been quiet for
// a while: captures free whole screens of pixels, and the allocator otherwise keeps the pages
// for the next one, so a tray application that idles for hours would sit on them. Main thread.
class IdleHeapTrimmer : public QObject {
public:
    static constexpr int kQuietMs = 3000;

    // `trim` gives the free memory back; the process allocator's by default.
    explicit IdleHeapTrimmer(std::function<void()> trim = {}, int quietMs = kQuietMs);

    // Work just ended; the trim follows once nothing else has ended for the quiet time.
    void workEnded();

private:
    std::function<void()> trim_;
    QTimer quiet_;
};

} // namespace zorv
