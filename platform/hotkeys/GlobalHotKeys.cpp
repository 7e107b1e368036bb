#include "platform/hotkeys/GlobalHotKeys.h"
#include "core/util/Log.h"

#include "platform/x11/X11HotKeys.h"

#include <QGuiApplication>

namespace zorv {

namespace {

// Wayland without XWayland grabs, or no display at all: every grab is refused, so each
// action is reported as having no hot key instead of silently doing nothing.
class UnavailableHotKeys final : public GlobalHotKeys {
public:
    int grab(std::uint32_t, std::int64_t, std::int64_t) override { return unavailable; }
    void ungrab(std::uint32_t) override { }
};

} // namespace

std::unique_ptr<GlobalHotKeys> makeGlobalHotKeys()
{
    if (auto x11 = X11HotKeys::forApplication())
        return x11;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        logText("global hot keys need an X11 session");
    return std::make_unique<UnavailableHotKeys>();
}

} // namespace zorv
