/*
 * Reads a JSON value as a double only when it is a number, integer or decimal.
 */
#include "core/agent/GradientSpec.h"

namespace zorv {

std::optional<double> GradientSpec::number(const json::Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

} // namespace zorv
