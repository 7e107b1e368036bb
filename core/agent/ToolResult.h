#pragma once

#include <optional>
#include <string>

namespace zorv {

// What one successful tool run hands back to the agent.
struct ToolResult {
    std::string text;
    std::optional<std::string> png; // PNG bytes of a preview image
    bool isError = false;

    bool operator==(const ToolResult&) const = default;
};

} // namespace zorv
