#pragma once

#include "platform/hotkeys/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols; // xcb_key_symbols_t

namespace zorv {

// Passive key grabs on the root window, made on the application's own X connection so that
// the presses arrive through Qt's event loop. Each combination is grabbed four times, with
// and without Caps Lock and Num Lock, so that those locks don't disable it.
class X11HotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
public:
    // Nothing unless the application runs on X11 (QGuiApplication on the xcb platform).
    static std::unique_ptr<X11HotKeys> forApplication();
    ~X11HotKeys() override;

    int grab(std::uint32_t id, std::int64_t keyCode, std::int64_t modifiers) override;
    void ungrab(std::uint32_t id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0; // X bits without the locks
    };

    X11HotKeys(xcb_connection_t* connection, std::uint32_t root);
    std::vector<std::uint16_t> lockVariants() const;
    void release(const Grab& grab);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    _XCBKeySymbols* symbols_;
    std::uint16_t numLockMask_ = 0;
    std::map<std::uint32_t, Grab> grabs_;
    // Auto-repeat: a held key arrives either as presses with no release between them, or as
    // release-press pairs carrying the same server time. Neither may run a handler again.
    std::set<std::uint8_t> held_;
    std::map<std::uint8_t, std::uint32_t> lastRelease_;
};

} // namespace zorv
