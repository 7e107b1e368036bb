#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace zorv {

// The desktop picture's file, asked of the desktop and remembered: asking starts a process, so a
// desktop without a picture is not asked again on every draw. Thread-safe; only the main thread
// asks.
class DesktopPictureLookup {
public:
    DesktopPictureLookup();

    // The file as last found by refresh(). With nothing found yet, the main thread asks the
    // desktop once; other threads get nothing.
    std::optional<QString> wallpaperURL();
    // Asks the desktop for its picture, remembers the answer (none clears it) and returns it.
    // Main thread only: it may wait briefly for the desktop's settings tools.
    std::optional<QString> refresh();

    // How the desktop is asked; tests put their own answer here.
    std::function<std::optional<QString>()> ask;

private:
    std::mutex mutex_;
    std::optional<QString> wallpaper_;
    bool asked_ = false;
};

} // namespace zorv
