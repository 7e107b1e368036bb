#pragma once

#include <exception>
#include <string>

namespace zorv {

// A tool's own refusal; `message` is shown to the agent as the tool's text.
class ToolError : public std::exception {
public:
    explicit ToolError(std::string message)
        : message(std::move(message))
    {
    }
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

} // namespace zorv
