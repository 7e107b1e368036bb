#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zorv {

// System-wide key combinations for one process. Keys and modifiers use the stored shortcut
// numbering (Shortcut's key codes and masks); each backend translates them. Main thread only.
class GlobalHotKeys {
public:
    // Outcomes of grab() besides the X error codes (BadAccess, 10: another program holds it).
    static constexpr int grabbed = 0;
    static constexpr int noSuchKey = -1; // the key code has no key on this keyboard
    static constexpr int outOfRange = -2; // key code or mask beyond 32 bits
    static constexpr int alreadyTaken = -3; // this process already holds the combination
    static constexpr int unavailable = -4; // no X11 session to grab keys in

    virtual ~GlobalHotKeys() = default;

    // Grabs the combination under `id`; `grabbed` or the reason it could not be had.
    virtual int grab(std::uint32_t id, std::int64_t keyCode, std::int64_t modifiers) = 0;
    // Releases the grab of `id`; unknown ids are ignored.
    virtual void ungrab(std::uint32_t id) = 0;

    // Set by the owner; called on the main thread, from the event loop, for each press.
    std::function<void(std::uint32_t id)> onPressed;
};

// X11 key grabs when the application runs on X11, else a backend that grabs nothing.
std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys();

} // namespace zorv
