#pragma once

#include "core/background/GradientFill.h"
#include "core/background/GradientMesh.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"
#include "core/json/Json.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// The JSON shape in which agents describe gradients: read member by member with a fix-it
// message for every mistake and merged into an existing gradient, and written back in the same
// shape (numbers to three decimals) so that what the tools list can be sent back unchanged.
struct GradientSpec {
    // A description that can't be read; `description` is the whole message for the agent.
    class Invalid : public std::exception {
    public:
        explicit Invalid(std::string description)
            : description(std::move(description))
        {
        }
        const char* what() const noexcept override { return description.c_str(); }
        bool operator==(const Invalid& other) const { return description == other.description; }

        std::string description;
    };

    // The largest angle taken either way, in degrees.
    static constexpr double kMaxAngle = 360'000;

    // The gradient described by `arguments`; members not given keep the base's values (or the
    // defaults without a base). Throws Invalid; nothing is changed when it does.
    static GradientFill fill(const json::Json& arguments, const std::optional<GradientFill>& base);
    // The description of a stored or built-in gradient.
    static json::OrderedJson dictionary(const GradientFill& fill);

    // A JSON number (integer or decimal) as a double; nothing for any other value or none.
    static std::optional<double> number(const json::Json* value);

private:
    static std::vector<RGBA> hexColors(const json::Json& value, const std::string& field);
    static Point point(const json::Json& value, const std::string& field);
    static GradientMesh mesh(const json::Json& value, const std::optional<GradientMesh>& base);
    static json::OrderedJson stops(const GradientFill& fill);
};

} // namespace zorv
