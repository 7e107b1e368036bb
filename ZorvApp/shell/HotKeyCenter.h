#pragma once

#include "core/shortcut/HotkeyAction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace zorv {

class GlobalHotKeys;

// The registry of global hot keys: hands out ids (never reused within the process), keeps one
// handler per id and runs it on the main thread after the key event has been handled.
// Main thread only.
class HotKeyCenter {
public:
    using Handler = std::function<void()>;

    // Over the system's key grabs; created on first use, lives for the whole process.
    static HotKeyCenter& shared();

    explicit HotKeyCenter(std::unique_ptr<GlobalHotKeys> keys);
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // The new id, or nothing (with a log line) when the combination can't be had, for
    // instance because another program holds it.
    std::optional<std::uint32_t> registerHotKey(std::int64_t keyCode, std::int64_t modifiers, Handler handler);
    // Unknown ids are ignored.
    void unregisterHotKey(std::uint32_t id);
    bool isRegistered(std::uint32_t id) const { return handlers_.count(id) != 0; }

    // Replaces the registrations listed in `ids` with one per action whose stored shortcut
    // decodes, in action order, each with the handler `handlerFor` gives (none: skipped).
    // Refused combinations are logged and left out. Returns how many were refused because another
    // program holds them (which may let go: a copy of ours that is just quitting).
    int applyShortcuts(std::vector<std::uint32_t>& ids, const std::function<Handler(HotkeyAction)>& handlerFor);

private:
    void pressed(std::uint32_t id);

    std::unique_ptr<GlobalHotKeys> keys_;
    std::map<std::uint32_t, Handler> handlers_;
    std::uint32_t nextID_ = 1;
    int lastStatus_ = 0; // of the last grab
    // Queued presses are tied to this object, so none runs after the centre is gone.
    std::unique_ptr<QObject> context_;
};

} // namespace zorv
