#pragma once

#include "core/background/GradientFill.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

struct NamedGradient {
    std::string name;
    GradientFill fill;

    bool operator==(const NamedGradient&) const = default;
};

// The 23 gradients Present mode ships with. Stored looks keep only the index, so the order of
// the table is part of every stored presentation: entries are only ever appended.
struct BuiltInGradients {
    // Built once on first use (thread-safe), never changed afterwards.
    static const std::vector<NamedGradient>& all();
    // The entry at `index` limited to the table: below 0 gives the first, past the end the last.
    static const NamedGradient& at(std::int64_t index);
    // The index of the entry with exactly that name; catalogs name the gradient they want.
    static std::optional<int> indexNamed(std::string_view name);
};

} // namespace zorv
