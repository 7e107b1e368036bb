/*
 * Builds the picker's per-screen list of windows in view points and tracks which one lies under
 * the pointer. items converts desktop pixels once; the model then hit-tests by scanning front to
 * back, and label and pillFrame lay out the caption of an item.
 */
#include "core/capture/WindowPickerModel.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

std::string wholePoints(double value)
{
    // Fractions are cut toward zero, so 799.9 prints "799"; non-finite sizes print "0".
    return std::isfinite(value) ? std::to_string(static_cast<long long>(std::trunc(value))) : "0";
}

} // namespace

std::vector<WindowPickerModel::Item> WindowPickerModel::items(
    const std::vector<ScreenWindow>& windows, const PixelRect& screenPixels, double scale, Measure measure)
{
    // A bad scale falls back to 1, so the divisions below never produce infinities.
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1;
    const Rect bounds { 0, 0, screenPixels.width / s, screenPixels.height / s };
    const auto inView = [&](const PixelRect& pixels) {
        return Rect { (pixels.x - screenPixels.x) / s, (pixels.y - screenPixels.y) / s, pixels.width / s,
            pixels.height / s };
    };
    std::vector<Item> found;
    for (const ScreenWindow& window : windows) {
        const Rect rect = inView(window.frame);
        // Open edges: a window that only touches the screen's edge isn't on it.
        if (rect.x < bounds.maxX() && rect.maxX() > bounds.x && rect.y < bounds.maxY() && rect.maxY() > bounds.y
            && rect.width > 0 && rect.height > 0) {
            Item item { window.id, window.applicationName, rect, std::nullopt };
            // The client area is used only when it is known and differs from the frame. rect still
            // holds the frame, so picking covers the whole window.
            if (measure == Measure::content && !window.content.isEmpty() && window.content != window.frame)
                item.measured = inView(window.content);
            found.push_back(std::move(item));
        }
    }
    return found;
}

WindowPickerModel::WindowPickerModel(std::vector<Item> items)
    : items_(std::move(items))
{
}

std::optional<std::size_t> WindowPickerModel::itemAt(Point point) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].rect.contains(point))
            return i;
    return std::nullopt;
}

bool WindowPickerModel::updateHover(Point point)
{
    const std::optional<std::size_t> under = itemAt(point);
    // Compares window ids rather than indices, so staying over the same window reports no change.
    if (under && hovered_ && items_[*under].id == items_[*hovered_].id)
        return false;
    if (!under && !hovered_)
        return false;
    hovered_ = under;
    return true;
}

std::string WindowPickerModel::label(std::string_view applicationName, const Rect& rect)
{
    std::string text = applicationName.empty() ? std::string("Window") : std::string(applicationName);
    text += " \u2014 ";
    text += wholePoints(rect.width);
    text += "\u00D7";
    text += wholePoints(rect.height);
    return text;
}

Rect WindowPickerModel::pillFrame(const Rect& rect, double textWidth, double textHeight, double boundsWidth)
{
    const double width = textWidth + 2 * pillPaddingX;
    const double height = textHeight + 2 * pillPaddingY;
    double x = rect.x + rect.width / 2 - textWidth / 2 - pillPaddingX;
    // The left clamp runs first, so on a screen narrower than the pill the right clamp wins and
    // the pill may start left of pillEdgeGap.
    x = std::max(x, pillEdgeGap);
    x = std::min(x, boundsWidth - width - pillEdgeGap);
    return { x, rect.y + pillOffsetY, width, height };
}

} // namespace zorv
