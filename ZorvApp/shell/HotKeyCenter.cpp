/*
 * Wraps a GlobalHotKeys backend: each grab takes the next id from a counter, and its handler is
 * stored under that id. A press arrives through onPressed and is queued onto context_, so the
 * handler runs later on the event loop and only if it is still registered. applyShortcuts drops
 * the previous ids and grabs again from Settings.
 */
#include "ZorvApp/shell/HotKeyCenter.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "platform/hotkeys/GlobalHotKeys.h"

#include <QMetaObject>
#include <QObject>

namespace zorv {

HotKeyCenter& HotKeyCenter::shared()
{
    // The shared centre is allocated and never deleted, so its destructor never runs.
    static HotKeyCenter* instance = new HotKeyCenter(makeGlobalHotKeys());
    return *instance;
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<GlobalHotKeys> keys)
    : keys_(std::move(keys))
    , context_(std::make_unique<QObject>())
{
    keys_->onPressed = [this](std::uint32_t id) { pressed(id); };
}

HotKeyCenter::~HotKeyCenter()
{
    // Each grab still held is released, and the callback is cleared before keys_ is destroyed.
    for (const auto& [id, handler] : handlers_)
        keys_->ungrab(id);
    keys_->onPressed = nullptr;
}

std::optional<std::uint32_t> HotKeyCenter::registerHotKey(std::int64_t keyCode, std::int64_t modifiers, Handler handler)
{
    // The id is used up even when the grab fails.
    const std::uint32_t id = nextID_++;
    const int status = keys_->grab(id, keyCode, modifiers);
    // applyShortcuts reads lastStatus_ to tell a refusal by the display server (positive) from
    // other failures.
    lastStatus_ = status;
    if (status != GlobalHotKeys::grabbed) {
        logLine(QStringLiteral("failed to register hotkey (status %1)").arg(status));
        return std::nullopt;
    }
    handlers_[id] = std::move(handler);
    return id;
}

void HotKeyCenter::unregisterHotKey(std::uint32_t id)
{
    // erase returns how many entries it removed, so only ids actually held are ungrabbed.
    if (handlers_.erase(id))
        keys_->ungrab(id);
}

int HotKeyCenter::applyShortcuts(
    std::vector<std::uint32_t>& ids, const std::function<Handler(HotkeyAction)>& handlerFor)
{
    // Example: with four stored shortcuts, one without a handler, one refused with a positive
    // status and one failing otherwise, ids gets one entry and the function returns 1.
    int heldElsewhere = 0;
    for (std::uint32_t id : ids)
        unregisterHotKey(id);
    ids.clear();
    for (HotkeyAction action : kAllHotkeyActions) {
        const std::optional<Shortcut> shortcut = Settings::shortcut(action);
        if (!shortcut)
            continue;
        Handler handler = handlerFor ? handlerFor(action) : Handler();
        if (!handler)
            continue;
        if (const std::optional<std::uint32_t> id
            = registerHotKey(shortcut->keyCode, shortcut->modifiers, std::move(handler)))
            ids.push_back(*id);
        else if (lastStatus_ > 0) // the display server's own refusal: another client has it
            ++heldElsewhere;
    }
    return heldElsewhere;
}

void HotKeyCenter::pressed(std::uint32_t id)
{
    // Never run an action inside the event filter: queue the lookup, so a handler removed
    // before its turn simply doesn't run.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, id] {
            const auto it = handlers_.find(id);
            if (it == handlers_.end())
                return;
            const Handler handler = it->second; // the handler may unregister itself
            handler();
        },
        Qt::QueuedConnection);
}

} // namespace zorv
