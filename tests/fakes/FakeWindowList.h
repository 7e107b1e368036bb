#pragma once

#include "platform/capture/WindowList.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace zorv::test {

// A scripted stack of windows, front-most first. Bringing a window to the front moves it to the
// top and shows it; failures and closings can be injected; every call is counted.
class FakeWindowList final : public WindowList {
public:
    std::string_view backendName() const override { return "fake"; }

    Expected<std::vector<ScreenWindow>, CaptureFailure> windows() override
    {
        if (failure)
            return Unexpected(*failure);
        return stack;
    }

    Expected<std::optional<std::uint32_t>, CaptureFailure> activeWindow() override
    {
        if (failure)
            return Unexpected(*failure);
        return active;
    }

    Expected<ScreenWindow, CaptureFailure> window(std::uint32_t id) override
    {
        if (failure)
            return Unexpected(*failure);
        const auto found = find(id);
        if (found == stack.end())
            return Unexpected(CaptureFailure { "the window was closed" });
        return *found;
    }

    Expected<ScreenWindow, CaptureFailure> bringToFront(std::uint32_t id, std::chrono::milliseconds) override
    {
        raised.push_back(id);
        if (beforeRaise)
            beforeRaise(id);
        if (failure)
            return Unexpected(*failure);
        auto found = find(id);
        if (found == stack.end())
            return Unexpected(CaptureFailure { "the window was closed" });
        ScreenWindow window = *found;
        window.visible = true;
        stack.erase(found);
        stack.insert(stack.begin(), window);
        active = id;
        return window;
    }

    // Takes the window away, as its program closing it would.
    void close(std::uint32_t id)
    {
        const auto found = find(id);
        if (found != stack.end())
            stack.erase(found);
    }

    std::vector<ScreenWindow> stack;
    std::optional<std::uint32_t> active;
    std::optional<CaptureFailure> failure;
    std::function<void(std::uint32_t)> beforeRaise;
    std::vector<std::uint32_t> raised;

private:
    std::vector<ScreenWindow>::iterator find(std::uint32_t id)
    {
        return std::find_if(stack.begin(), stack.end(), [id](const ScreenWindow& w) { return w.id == id; });
    }
};

} // namespace zorv::test
