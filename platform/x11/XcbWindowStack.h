#pragma once

#include "core/capture/DesktopStack.h"
#include "platform/capture/WindowFilter.h"
#include "platform/x11/XcbWindowReader.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zorv {

// The server's top-level windows as a filter sees them. Reads through the caller's connection,
// whose events the caller hands to `take`. A read asks the server afresh; what the last read
// found only says which questions to ask, all at once, so it costs one round trip whatever the
// number of windows. Between reads the server tells of every change to what a read depends on
// (the windows it read are watched), so an unchanged desktop needs no asking at all.
class XcbWindowStack {
public:
    XcbWindowStack(xcb_connection_t* connection, std::uint32_t root);
    ~XcbWindowStack();

    // The stack for `filter`: the last one while no event taken since has told of a change to
    // anything it was read from, else read afresh (`readAfresh` says so) and watched from then on.
    const DesktopStack& current(const WindowFilter& filter, bool& readAfresh);
    // Takes an event of the connection, noting whether it may change what a read finds.
    void take(const xcb_generic_event_t* event);
    // Whether an event taken since the last read may have changed the stack.
    bool stale() const { return stale_; }
    // The child of the root window that holds `window` (itself when it is one); 0 when it is gone.
    std::uint32_t topLevelOf(std::uint32_t window);

private:
    struct Answers;
    class Round;

    // The windows, with `leftOut` set by `filter`, and the wallpaper, as the server has them now.
    DesktopStack read(const WindowFilter& filter);
    DesktopStack compose(Round& round, const WindowFilter& filter);
    // Selects the events each window of the last read needs; false when some weren't selected
    // yet, so that a change just before then could have gone untold.
    bool watch();
    void want(std::uint32_t window, std::uint32_t events) { wanted_[window] |= events; }
    void findClients(Round& round, std::vector<StackedWindow>& windows);
    void applyRules(Round& round, std::vector<StackedWindow>& windows, const WindowFilter& filter);
    Wallpaper wallpaper(Round& round);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    XcbWindowReader reader_;
    std::uint32_t wmState_ = 0;
    std::uint32_t windowType_ = 0;
    std::uint32_t typeNotification_ = 0;
    std::uint32_t typeDesktop_ = 0;
    std::uint32_t ownKind_ = 0;
    std::uint32_t rootPixmap_ = 0;
    std::uint32_t setRootPixmap_ = 0;
    // The answers of the last read: the questions the next one asks first.
    std::unique_ptr<Answers> last_;
    // Events (masks) each window of the last read needs told, and those selected.
    std::unordered_map<std::uint32_t, std::uint32_t> wanted_;
    std::unordered_map<std::uint32_t, std::uint32_t> watched_;
    std::optional<DesktopStack> cached_;
    WindowFilter cachedFilter_;
    bool confirmed_ = false; // everything the cached stack was read from was watched before
    bool stale_ = true;
};

} // namespace zorv
