#pragma once

#include <QString>
#include <optional>

namespace zorv {

// Stand-in for the help window.
class HelpWindowController {
public:
    static HelpWindowController& shared();
    void show(const std::optional<QString>& topic = std::nullopt);
};

} // namespace zorv
