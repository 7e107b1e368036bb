#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

namespace zorv {

// Atoms interned together: every request is sent before any reply is awaited, so a set costs
// one round trip however many names it holds.
class XcbAtoms {
public:
    // `onlyIfExists`: a name the server doesn't know yet stays XCB_ATOM_NONE instead of being
    // created.
    XcbAtoms(xcb_connection_t* connection, const std::vector<std::string_view>& names, bool onlyIfExists = false);

    // The atom of `name`, one of those asked for; XCB_ATOM_NONE where the server didn't answer.
    std::uint32_t operator[](std::string_view name) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> atoms_;
};

// The name of an atom; empty when the server doesn't know it.
std::string atomName(xcb_connection_t* connection, std::uint32_t atom);

} // namespace zorv
