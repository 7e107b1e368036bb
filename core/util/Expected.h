#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorv {

// Wraps an error value so that Expected<T, E> can be built from it without ambiguity.
template <class E> struct Unexpected {
    E error;
};

template <class E> Unexpected(E) -> Unexpected<E>;

// A value or the reason there is none. The standard one arrives with C++23; this is the
// small subset the code base uses.
template <class T, class E> class Expected {
public:
    Expected(const T& value)
        : storage_(std::in_place_index<0>, value)
    {
    }
    Expected(T&& value)
        : storage_(std::in_place_index<0>, std::move(value))
    {
    }
    template <class G>
    Expected(Unexpected<G> error)
        : storage_(std::in_place_index<1>, std::move(error.error))
    {
    }

    bool hasValue() const { return storage_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() &
    {
        assert(hasValue());
        return std::get<0>(storage_);
    }
    const T& value() const&
    {
        assert(hasValue());
        return std::get<0>(storage_);
    }
    T&& value() &&
    {
        assert(hasValue());
        return std::get<0>(std::move(storage_));
    }
    const E& error() const
    {
        assert(!hasValue());
        return std::get<1>(storage_);
    }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U> T valueOr(U&& fallback) const&
    {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> storage_;
};

} // namespace zorv
