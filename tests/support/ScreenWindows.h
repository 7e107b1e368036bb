/*
 * Builds ScreenWindow values for window-list tests, with defaults for everything but the id and
 * frame. It also reads the ids back out of a list in order, so tests can compare lists as plain id
 * vectors.
 */
#pragma once

#include "core/capture/ScreenWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// A visible ordinary window of `app` (its WM_CLASS instance and class alike).
inline ScreenWindow screenWindow(std::uint32_t id, PixelRect frame, std::string app = "Editor",
    std::optional<std::int64_t> pid = 1000, WindowKind kind = WindowKind::normal, bool visible = true)
{
    ScreenWindow w;
    w.id = id;
    // The title carries the id, so windows of the same app still get distinct titles.
    w.title = app + " window " + std::to_string(id);
    w.applicationName = app;
    w.instanceName = app;
    w.pid = pid;
    w.frame = frame;
    w.kind = kind;
    w.visible = visible;
    return w;
}

inline std::vector<std::uint32_t> windowIds(const std::vector<ScreenWindow>& windows)
{
    std::vector<std::uint32_t> out;
    for (const ScreenWindow& w : windows)
        out.push_back(w.id);
    return out;
}

} // namespace zorv::test
