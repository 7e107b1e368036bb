#pragma once

#include <cstdlib>
#include <memory>

namespace zorv {

// An xcb reply, freed as xcb asks (with free) when it goes out of scope.
template <class T> struct FreeXcbReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeXcbReply<T>>;

} // namespace zorv
