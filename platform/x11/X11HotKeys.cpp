#include "platform/x11/X11HotKeys.h"

#include "core/shortcut/KeyTable.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <limits>

namespace zorv {

namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xFF7F;

bool fitsUnsigned32(std::int64_t value)
{
    return value >= 0 && value <= std::numeric_limits<std::uint32_t>::max();
}

} // namespace

std::unique_ptr<X11HotKeys> X11HotKeys::forApplication()
{
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = application ? application->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    std::unique_ptr<X11HotKeys> keys(new X11HotKeys(connection, screen->root));
    QCoreApplication::instance()->installNativeEventFilter(keys.get());
    return keys;
}

X11HotKeys::X11HotKeys(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
    , symbols_(xcb_key_symbols_alloc(connection))
{
    // Num Lock sits on whichever modifier the keyboard map puts it; usually Mod2.
    xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(symbols_, kNumLockKeysym);
    xcb_get_modifier_mapping_reply_t* mapping
        = xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (numLockCodes && mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !numLockMask_; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t* n = numLockCodes; *n != XCB_NO_SYMBOL; ++n)
                    if (codes[modifier * perModifier + i] == *n && *n != 0)
                        numLockMask_ = static_cast<std::uint16_t>(1 << modifier);
    }
    std::free(mapping);
    std::free(numLockCodes);
}

X11HotKeys::~X11HotKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const auto& [id, grab] : grabs_)
        release(grab);
    xcb_flush(connection_);
    xcb_key_symbols_free(symbols_);
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() const
{
    std::vector<std::uint16_t> variants = { 0, keytable::xLock };
    if (numLockMask_)
        variants.insert(variants.end(), { numLockMask_, static_cast<std::uint16_t>(numLockMask_ | keytable::xLock) });
    return variants;
}

int X11HotKeys::grab(std::uint32_t id, std::int64_t keyCode, std::int64_t modifiers)
{
    if (!fitsUnsigned32(keyCode) || !fitsUnsigned32(modifiers))
        return outOfRange;
    const keytable::Key* key = keytable::byKeyCode(keyCode);
    if (!key)
        return noSuchKey;
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols_, key->keysym);
    const xcb_keycode_t keycode = keycodes ? keycodes[0] : XCB_NO_SYMBOL;
    std::free(keycodes);
    if (keycode == XCB_NO_SYMBOL)
        return noSuchKey;

    const Grab wanted { keycode, keytable::xModifiers(modifiers) };
    // X lets one client grab a combination twice without complaint; two ids on one grab
    // would lose both at the first ungrab, so the second registration is refused.
    for (const auto& [otherID, other] : grabs_)
        if (other.keycode == wanted.keycode && other.modifiers == wanted.modifiers)
            return alreadyTaken;

    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants())
        cookies.push_back(xcb_grab_key_checked(
            connection_, 0, root_, wanted.modifiers | lock, wanted.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    int status = grabbed;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            if (status == grabbed)
                status = error->error_code;
            std::free(error);
        }
    }
    if (status != grabbed) {
        // Some variants may have been granted; a half grab is no grab.
        release(wanted);
        xcb_flush(connection_);
        return status;
    }
    grabs_[id] = wanted;
    return grabbed;
}

void X11HotKeys::release(const Grab& grab)
{
    // Ungrabbing only ever releases this client's own grabs.
    for (std::uint16_t lock : lockVariants())
        xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers | lock);
}

void X11HotKeys::ungrab(std::uint32_t id)
{
    const auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    release(it->second);
    // A release that never reaches us once the grab is gone must not swallow the next press.
    held_.erase(it->second.keycode);
    grabs_.erase(it);
    xcb_flush(connection_);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // A window of ours that grabs the keyboard while the combination is down (the selection
    // overlay) receives its release instead of the root: it still ends the hold.
    if (type == XCB_KEY_RELEASE) {
        held_.erase(key->detail);
        lastRelease_[key->detail] = key->time;
    }
    if (key->event != root_)
        return false;
    const std::uint16_t modifiers = key->state & keytable::xShortcutModifiers;
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode != key->detail || grab.modifiers != modifiers)
            continue;
        if (type == XCB_KEY_PRESS) {
            const auto released = lastRelease_.find(key->detail);
            const bool repeat
                = held_.contains(key->detail) || (released != lastRelease_.end() && released->second == key->time);
            held_.insert(key->detail);
            if (!repeat && onPressed)
                onPressed(id);
        }
        return true;
    }
    return false;
}

} // namespace zorv
