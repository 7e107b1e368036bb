// Measures, from outside the application, how long the area overlay takes to appear: presses
// the area hot key (Super+Shift+2) through XTest, then times the overlay window's MapNotify and
// the moment the screen under it first shows the dimmed frame (read back from the X server).
// Each press is closed with Esc before the next. Prints one line per press, in milliseconds.
// With --run, the command is started instead of the hot key pressed (a peer whose overlay is
// opened by a command). An overlay that hasn't shown after 5 s counts as missing (-1), and a
// command still running after its Esc is ended, so every press ends within seconds.
//   zorv-overlay-latency [presses] [--run COMMAND [ARGS...]]
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::uint8_t> pixels(xcb_connection_t* c, xcb_window_t root, int x, int y, int side)
{
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
        static_cast<std::int16_t>(y), static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(c, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    return { data, data + xcb_get_image_data_length(reply.get()) };
}

xcb_keycode_t code(xcb_key_symbols_t* symbols, xcb_keysym_t sym)
{
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, sym), &std::free);
    return codes ? codes.get()[0] : 0;
}

void key(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t k, bool down)
{
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, root, 0, 0, 0);
}

// Waits for a map (or unmap) of an override-redirect window; false after `limitMs`.
bool waitFor(xcb_connection_t* c, std::uint8_t type, int limitMs)
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < limitMs) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), &std::free);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((event->response_type & 0x7F) != type)
            continue;
        if (type == XCB_MAP_NOTIFY && !reinterpret_cast<xcb_map_notify_event_t*>(event.get())->override_redirect)
            continue;
        return true;
    }
    return false;
}

void escape(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t k)
{
    key(c, root, k, true);
    key(c, root, k, false);
    xcb_flush(c);
}

// Waits up to `limitMs` for the command to end, closing with Esc any overlay that still comes
// (a late one would stand over the next press); true once it ended.
bool reap(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t esc, pid_t pid, int limitMs)
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < limitMs) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        if (waitFor(c, XCB_MAP_NOTIFY, 50))
            escape(c, root, esc);
    }
    return false;
}

// Ends the command, politely first; it is always reaped.
void end(xcb_connection_t* c, xcb_window_t root, xcb_keycode_t esc, pid_t pid)
{
    if (reap(c, root, esc, pid, 3000))
        return;
    std::fprintf(stderr, "overlay-latency: the command was still running after Esc; ending it\n");
    kill(pid, SIGTERM);
    if (reap(c, root, esc, pid, 2000))
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts the command without waiting for it.
pid_t run(char** command)
{
    pid_t pid = 0;
    return posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ) == 0 ? pid : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int presses = argc > 1 ? std::atoi(argv[1]) : 6;
    char** command = argc > 3 && std::strcmp(argv[2], "--run") == 0 ? argv + 3 : nullptr;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "overlay-latency: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const xcb_keycode_t super = code(symbols, XK_Super_L), shift = code(symbols, XK_Shift_L), two = code(symbols, XK_2),
                        esc = code(symbols, XK_Escape);
    const int side = 32;
    constexpr int kLimitMs = 5000;
    const int x = screen->width_in_pixels / 2 - side / 2, y = screen->height_in_pixels / 2 - side / 2;

    std::printf("press\tmapped_ms\tpainted_ms\n");
    for (int i = 0; i < presses; ++i) {
        const std::vector<std::uint8_t> before = pixels(c, root, x, y, side);
        const Clock::time_point start = Clock::now();
        pid_t started = 0;
        if (command) {
            started = run(command);
        } else {
            for (xcb_keycode_t k : { super, shift, two })
                key(c, root, k, true);
            for (xcb_keycode_t k : { two, shift, super })
                key(c, root, k, false);
            xcb_flush(c);
        }
        if (command && started <= 0)
            std::fprintf(stderr, "overlay-latency: couldn't start %s\n", command[0]);
        const bool mapped = (!command || started > 0) && waitFor(c, XCB_MAP_NOTIFY, kLimitMs);
        const double mappedMs = msSince(start);
        double paintedMs = -1;
        while (mapped && msSince(start) < kLimitMs) {
            if (pixels(c, root, x, y, side) != before) {
                paintedMs = msSince(start);
                break;
            }
        }
        if (!mapped)
            std::fprintf(stderr, "overlay-latency: no overlay within %d ms\n", kLimitMs);
        std::printf("%d\t%.1f\t%.1f\n", i + 1, mapped ? mappedMs : -1.0, paintedMs);
        std::fflush(stdout);
        escape(c, root, esc);
        if (mapped)
            waitFor(c, XCB_UNMAP_NOTIFY, 3000);
        else if (!command && waitFor(c, XCB_MAP_NOTIFY, 3000))
            escape(c, root, esc); // a late one would stand over the next press
        if (started > 0)
            end(c, root, esc, started);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
