/*
 * The thread polls the connection's socket together with an eventfd. Each time the socket becomes
 * readable it runs `drain` under the owner's mutex. A write to the eventfd from `stop` ends the
 * loop, and `stop` then joins the thread and closes the eventfd.
 */
#include "platform/x11/XcbEventWatcher.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zorv {

XcbEventWatcher::XcbEventWatcher(xcb_connection_t* connection, std::mutex& mutex, std::function<void()> drain)
    : connection_(connection)
    , mutex_(mutex)
    , drain_(std::move(drain))
{
}

XcbEventWatcher::~XcbEventWatcher()
{
    stop();
}

void XcbEventWatcher::start()
{
    // A thread that ended by itself is still joinable, so once the connection breaks `start` never
    // starts a new one.
    if (thread_.joinable())
        return;
    wake_ = eventfd(0, EFD_CLOEXEC);
    // Without an eventfd, no thread is started; `stop` then finds nothing to join.
    if (wake_ < 0)
        return;
    thread_ = std::thread([this] {
        const int fd = xcb_get_file_descriptor(connection_);
        for (;;) {
            pollfd fds[2] = { { fd, POLLIN, 0 }, { wake_, POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Stop's write, or a socket that broke, ends the thread without a last drain.
            if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                return;
            std::lock_guard lock(mutex_);
            drain_();
            if (xcb_connection_has_error(connection_))
                return;
        }
    });
}

void XcbEventWatcher::stop()
{
    if (!thread_.joinable())
        return;
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
    close(wake_);
    wake_ = -1;
}

} // namespace zorv
