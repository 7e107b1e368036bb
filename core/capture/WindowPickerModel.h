#pragma once

#include "core/capture/ScreenWindow.h"
#include "core/geometry/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// What the window picker shows on one screen and which window lies under the pointer. View
// points: origin at the covered screen's top-left, y growing downwards.
class WindowPickerModel {
public:
    struct Item {
        std::uint32_t id = 0;
        std::string applicationName;
        Rect rect; // the window's frame in view points, where the pointer picks it; may reach past the screen
        std::optional<Rect> measured = std::nullopt; // what is highlighted and named, when not the whole frame

        // The rectangle highlighted and whose size the label gives.
        const Rect& shown() const { return measured ? *measured : rect; }

        bool operator==(const Item&) const = default;
    };

    // What the chosen window becomes decides what the picker shows of it: a still takes the
    // whole frame, a recording only the client's own area (the window manager's decorations
    // aren't in the video).
    enum class Measure { frame, content };

    // Label pill metrics, in points.
    static constexpr double pillPaddingX = 8;
    static constexpr double pillPaddingY = 4;
    static constexpr double pillOffsetY = 10;
    static constexpr double pillEdgeGap = 6;

    // The windows (front-most first) that show on the screen covering `screenPixels` of the
    // desktop at `scale` pixels per point, in view points and in the same order. Windows wholly
    // on other screens are left out. With `content`, each is measured by its client's area
    // where that is known.
    static std::vector<Item> items(const std::vector<ScreenWindow>& windows, const PixelRect& screenPixels,
        double scale, Measure measure = Measure::frame);

    explicit WindowPickerModel(std::vector<Item> items = {});

    const std::vector<Item>& itemList() const { return items_; }
    const Item* hovered() const { return hovered_ ? &items_[*hovered_] : nullptr; }

    // The front-most item containing `point`; nothing over the desktop between windows.
    std::optional<std::size_t> itemAt(Point point) const;
    // Follows the pointer; true when the highlighted window changed and the view must redraw.
    bool updateHover(Point point);

    // "<application> — W×H" with the size in whole points, fractions dropped; "Window" when the
    // application has no name.
    static std::string label(std::string_view applicationName, const Rect& rect);
    // Where the label pill of a `textWidth` × `textHeight` label goes for a window at `rect`:
    // just inside the window's top edge, centred on it, kept `pillEdgeGap` inside the screen's
    // left and right edges.
    static Rect pillFrame(const Rect& rect, double textWidth, double textHeight, double boundsWidth);

private:
    std::vector<Item> items_;
    std::optional<std::size_t> hovered_;
};

} // namespace zorv
