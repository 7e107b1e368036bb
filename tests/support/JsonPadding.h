#pragma once

#include "core/json/Json.h"

#include <climits>
#include <cstdint>
#include <string>

namespace zorv::test {

// `object` (the text of a JSON object) with an unknown member "padding" of zeros put first, so that
// it holds exactly `values` values as json::shapeOf counts them; readers ignore the member.
inline std::string paddedToValues(const std::string& object, std::size_t values)
{
    const std::size_t base = json::shapeOf(object, INT_MAX, SIZE_MAX).values;
    // The array and the comma after it count two, every zero after the first one more.
    const std::size_t zeros = values - base - 1;
    std::string padding = "\"padding\":[0";
    padding.reserve(padding.size() + zeros * 2 + 2);
    for (std::size_t i = 1; i < zeros; ++i)
        padding += ",0";
    padding += "],";
    return object.substr(0, 1) + padding + object.substr(1);
}

} // namespace zorv::test
