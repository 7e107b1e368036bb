#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace zorv {

// The desktop picture's file, asked of the desktop and remembered: asking starts a process, so a
// desktop without a picture is not asked again on every draw. Thread-safe; the main thread asks
// at once when nothing is known yet, other threads only through refreshAhead().
class DesktopPictureLookup {
public:
    DesktopPictureLookup();

    // The file as last found. With nothing found yet, the main thread asks the desktop once;
    // other threads get nothing.
    std::optional<QString> wallpaperURL();
    // Asks the desktop for its picture, remembers the answer (none clears it) and returns it.
    // Main thread only: it may wait briefly for the desktop's settings tools.
    std::optional<QString> refresh();
    // Asks again on `pool`, so that the caller doesn't wait for the desktop's settings tools; the
    // answer is remembered as refresh() does, and `changed` runs on that worker when it differs
    // from what was known. An ask already under way is not doubled.
    void refreshAhead(QThreadPool& pool);

    // How the desktop is asked; tests put their own answer here. An ask ahead runs a copy of it.
    std::function<std::optional<QString>()> ask;
    // Told, on a worker, of a picture an ask ahead found changed.
    std::function<void()> changed;

private:
    struct Known {
        std::mutex mutex;
        std::optional<QString> wallpaper;
        bool asked = false;
        bool askingAhead = false;
    };
    // Shared with an ask ahead, which may end after this lookup.
    std::shared_ptr<Known> known_ = std::make_shared<Known>();
};

} // namespace zorv
