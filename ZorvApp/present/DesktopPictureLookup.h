#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace zorv {

// The desktop picture's file, asked of the desktop and remembered: asking starts the desktop's
// settings tools, which take up to a second on a busy machine, so the user interface asks ahead
// on a worker and draws what it knows meanwhile. Thread-safe.
class DesktopPictureLookup {
public:
    DesktopPictureLookup();

    // The file as last found; nothing before an ask has answered. Never asks, never waits.
    std::optional<QString> wallpaperURL();
    // Asks the desktop for its picture on the calling thread, waiting for its settings tools,
    // remembers the answer (none clears it) and returns it. Not for the main thread, which asks
    // through refreshAhead().
    std::optional<QString> refresh();
    // Asks again on `pool`, so that the caller doesn't wait for the desktop's settings tools; the
    // answer is remembered as refresh() does, and `changed` runs on that worker when it differs
    // from what was known. An ask already under way is not doubled. Any thread.
    void refreshAhead(QThreadPool& pool);

    // How the desktop is asked; tests put their own answer here. An ask ahead runs a copy of it.
    std::function<std::optional<QString>()> ask;
    // Told, on a worker, of a picture an ask ahead found changed.
    std::function<void()> changed;

    // The real ask: the desktop's settings tools, each given `patience` to answer.
    static std::optional<QString> askDesktop(std::chrono::milliseconds patience = kToolPatience);
    static constexpr std::chrono::milliseconds kToolPatience { 1500 };

private:
    struct Known {
        std::mutex mutex;
        std::optional<QString> wallpaper;
        bool askingAhead = false;
    };
    // Shared with an ask ahead, which may end after this lookup.
    std::shared_ptr<Known> known_ = std::make_shared<Known>();
};

} // namespace zorv
