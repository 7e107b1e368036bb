#pragma once

#include "core/json/Json.h"

#include <exception>
#include <optional>
#include <string>

namespace zorv {

// The JSON shape in which agents describe gradients, read with a fix-it message for every
// mistake and written back in the same shape.
struct GradientSpec {
    // A description that can't be read; `description` is the whole message for the agent.
    class Invalid : public std::exception {
    public:
        explicit Invalid(std::string description) : description(std::move(description)) {}
        const char* what() const noexcept override { return description.c_str(); }
        bool operator==(const Invalid& other) const { return description == other.description; }

        std::string description;
    };

    // A JSON number (integer or decimal) as a double; nothing for any other value or none.
    static std::optional<double> number(const json::Json* value);
};

} // namespace zorv
