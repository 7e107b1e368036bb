#pragma once

#include "core/capture/PixelGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace zorv {

enum class WindowAsk : std::uint8_t { tree, attributes, geometry, origin, property };

// One question to the server about a window (for its geometry, also a pixmap); for a property,
// which one, of which type (XCB_ATOM_ANY: any) and up to how many 32-bit words.
struct WindowQuestion {
    WindowAsk ask = WindowAsk::tree;
    std::uint32_t window = 0;
    std::uint32_t atom = 0;
    std::uint32_t type = 0;
    std::uint32_t words = 0;

    bool operator==(const WindowQuestion&) const = default;

    static WindowQuestion tree(std::uint32_t window) { return { WindowAsk::tree, window }; }
    static WindowQuestion attributes(std::uint32_t window) { return { WindowAsk::attributes, window }; }
    static WindowQuestion geometry(std::uint32_t drawable) { return { WindowAsk::geometry, drawable }; }
    // Where the window's own area starts on the root window.
    static WindowQuestion origin(std::uint32_t window) { return { WindowAsk::origin, window }; }
    static WindowQuestion property(
        std::uint32_t window, std::uint32_t atom, std::uint32_t type, std::uint32_t words = 1024)
    {
        return { WindowAsk::property, window, atom, type, words };
    }
};

struct WindowQuestionHash {
    std::size_t operator()(const WindowQuestion& q) const
    {
        return std::hash<std::uint64_t>()(
            (std::uint64_t { q.window } << 32 | q.atom) * 8 + static_cast<unsigned>(q.ask));
    }
};

// The two names of a window's WM_CLASS.
struct WmClass {
    std::string instance;
    std::string className;
};

// The server's answer; `ok` false when the window is gone (or the property can't be read).
struct WindowAnswer {
    bool ok = false;
    // tree
    std::uint32_t parent = 0;
    std::vector<std::uint32_t> children; // bottom first
    // attributes
    bool viewable = false;
    bool inputOutput = false; // a window with contents of its own
    bool overrideRedirect = false;
    // geometry: the window's own area, relative to its parent, with its border around it
    PixelRect rect;
    int border = 0;
    int depth = 0;
    // origin
    PixelPoint origin;
    // property
    std::uint32_t type = 0; // XCB_ATOM_NONE where the window has no such property
    int format = 0;
    std::string value;

    // The window's rectangle with its border.
    PixelRect outerRect() const { return { rect.x, rect.y, rect.width + 2 * border, rect.height + 2 * border }; }
    // Whether the window has the property, of whatever type.
    bool present() const { return ok && type != 0; }
    // An 8-bit property's bytes; empty for any other.
    std::string text() const { return ok && format == 8 ? value : std::string(); }
    // A 32-bit property's values; none for any other.
    std::vector<std::uint32_t> words() const;
    // WM_CLASS ("instance\0class\0") as its names; empty ones where unset.
    WmClass wmClass() const;
};

// Reads the server's window tree through the caller's connection: each batch of questions is
// sent whole before any answer is awaited, so it costs one round trip however many it holds.
// Errors about windows gone meanwhile are taken with the answers, never left for the event
// queue. Its owner serialises the calls.
class XcbWindowReader {
public:
    XcbWindowReader(xcb_connection_t* connection, std::uint32_t root);

    std::uint32_t root() const { return root_; }

    // The answers to `questions`, in their order.
    void ask(std::span<const WindowQuestion> questions, std::span<WindowAnswer> answers) const;
    std::vector<WindowAnswer> ask(const std::vector<WindowQuestion>& questions) const;
    template <std::size_t N> std::array<WindowAnswer, N> ask(const std::array<WindowQuestion, N>& questions) const
    {
        std::array<WindowAnswer, N> answers;
        ask(std::span<const WindowQuestion>(questions), std::span<WindowAnswer>(answers));
        return answers;
    }
    WindowAnswer ask(const WindowQuestion& question) const;

    // The child of the root window that holds `window` (itself when it is one); 0 when it is gone.
    std::uint32_t topLevelOf(std::uint32_t window) const;

private:
    xcb_connection_t* connection_;
    std::uint32_t root_;
};

} // namespace zorv
