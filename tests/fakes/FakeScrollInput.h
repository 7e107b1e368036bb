#pragma once

#include "platform/input/ScrollInput.h"

#include <functional>
#include <optional>
#include <vector>

namespace zorv::test {

// A pointer and a wheel that only keep count. Failures can be injected for the next calls;
// `onWheel` lets a test move its scripted page for each call.
class FakeScrollInput final : public ScrollInput {
public:
    struct Wheel {
        PixelPoint at;
        int notches = 0;

        bool operator==(const Wheel&) const = default;
    };

    std::string_view backendName() const override { return "fake"; }

    Expected<PixelPoint, InputFailure> movePointer(PixelPoint to) override
    {
        if (failure)
            return Unexpected(*failure);
        pointer = to;
        moves.push_back(to);
        return pointer;
    }

    Expected<int, InputFailure> scrollWheel(PixelPoint at, int notches) override
    {
        if (failure)
            return Unexpected(*failure);
        if (notches < -kMaxNotches || notches > kMaxNotches)
            return Unexpected(InputFailure { "too many notches" });
        pointer = at;
        wheels.push_back({ at, notches });
        netNotches += notches;
        if (onWheel)
            onWheel(at, notches);
        return notches;
    }

    PixelPoint pointer;
    std::vector<PixelPoint> moves;
    std::vector<Wheel> wheels;
    long netNotches = 0; // down minus up
    std::optional<InputFailure> failure;
    std::function<void(PixelPoint at, int notches)> onWheel;
};

} // namespace zorv::test
