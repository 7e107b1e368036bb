#include "platform/capture/WindowFilter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zorv {

bool isNotificationDaemonClass(std::string_view className)
{
    std::string lower(className);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Daemons whose popups carry no window type, or whose override-redirect popups the window
    // manager never sees.
    static constexpr std::array<std::string_view, 4> daemons { "dunst", "notify-osd", "xfce4-notifyd", "deadd" };
    for (std::string_view daemon : daemons)
        if (lower == daemon)
            return true;
    return lower.find("notification") != std::string::npos;
}

} // namespace zorv
