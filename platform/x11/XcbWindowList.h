#pragma once

#include "platform/capture/WindowList.h"
#include "platform/x11/XcbAtoms.h"
#include "platform/x11/XcbWindowReader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace zorv {

// Top-level windows through the X server and the window manager's EWMH hints: the stacking list
// (_NET_CLIENT_LIST_STACKING), names, WM_CLASS, owner pids, frame extents and window types; where
// no EWMH window manager runs, the root window's children in stacking order. Holds its own
// connection, so it may run off the main thread. Calls are serialised.
class XcbWindowList final : public WindowList {
public:
    // Connects to $DISPLAY; nothing, with the reason in `failure`, when that can't be done.
    static std::unique_ptr<XcbWindowList> connect(std::string* failure);
    ~XcbWindowList() override;

    std::string_view backendName() const override { return "xcb"; }
    Expected<std::vector<ScreenWindow>, CaptureFailure> windows() override;
    Expected<std::optional<std::uint32_t>, CaptureFailure> activeWindow() override;
    Expected<ScreenWindow, CaptureFailure> window(std::uint32_t id) override;
    Expected<ScreenWindow, CaptureFailure> bringToFront(std::uint32_t id, std::chrono::milliseconds patience) override;

    // Whether the list came from the window manager's stacking hint (false: the query-tree
    // fallback), as of the last call.
    bool usesStackingHint() const { return stackingHint_; }

private:
    XcbWindowList(xcb_connection_t* connection, std::uint32_t root);
    std::vector<std::uint32_t> stackingBottomToTop();
    std::vector<std::uint32_t> clientsFromTree();
    std::optional<ScreenWindow> describe(std::uint32_t id);
    struct Standing {
        bool topmost = true; // no ordinary window above it
        bool covered = false; // one of those overlaps it
    };
    Standing standing(const ScreenWindow& window);
    std::optional<std::uint32_t> activeId();
    bool lost() const;
    // Interned on first use, with the mutex held: the list is made at start-up, and most sessions
    // never ask it anything.
    const XcbAtoms& atoms();

    std::mutex mutex_;
    xcb_connection_t* connection_;
    std::uint32_t root_;
    XcbWindowReader reader_;
    std::optional<XcbAtoms> atoms_;
    bool stackingHint_ = false;
};

} // namespace zorv
