#pragma once

#include <functional>
#include <mutex>
#include <thread>

struct xcb_connection_t;

namespace zorv {

// A thread that hands what the server sends on a connection to `drain` as it comes, so that it
// never piles up between the owner's own calls. `drain` runs with `mutex` held: the lock under
// which the owner uses the connection. Joined by `stop` and on destruction.
class XcbEventWatcher {
public:
    XcbEventWatcher(xcb_connection_t* connection, std::mutex& mutex, std::function<void()> drain);
    ~XcbEventWatcher();
    XcbEventWatcher(const XcbEventWatcher&) = delete;
    XcbEventWatcher& operator=(const XcbEventWatcher&) = delete;

    // Starts the thread unless it runs; it ends by itself once the connection breaks.
    void start();
    // Ends the thread and waits for it. Not with `mutex` held.
    void stop();

private:
    xcb_connection_t* connection_;
    std::mutex& mutex_;
    std::function<void()> drain_;
    std::thread thread_;
    int wake_ = -1; // an eventfd that ends the thread
};

} // namespace zorv
