#pragma once

#include "core/annotation/AnnotationKind.h"
#include "core/editor/Tool.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The sizing and choice rules of the image editor's window, kept apart from its widgets.
struct EditorWindowMath {
    // Room the rail, sidebar, toolbar and status bar take around the image, in points.
    static constexpr double kChromeWidth = 380;
    static constexpr double kChromeHeight = 110;
    static constexpr double kMinContentWidth = 900;
    static constexpr double kMinContentHeight = 560;
    // The inspector's three line widths, in points.
    static constexpr std::array<double, 3> kLineWidths { 3, 6, 10 };
    static constexpr int kCropShapes = 7;
    static constexpr double kMinZoom = 0.05;

    struct WindowFit {
        double zoom = 1;
        double contentWidth = kMinContentWidth;
        double contentHeight = kMinContentHeight;
        bool operator==(const WindowFit&) const = default;
    };
    // The opening zoom (never above 100 %) and content size for an image of this many points on
    // a screen area of this many points; `larger` lets the window take 95 % instead of 85 %.
    static WindowFit windowFit(
        double imageWidth, double imageHeight, double visibleWidth, double visibleHeight, bool larger);

    // Where a new window of this size opens: centred in the visible area, then stepped down and
    // right past every open window that already stands there, back to the area's top left once
    // a step would leave it. Whole points.
    struct Spot {
        int x = 0;
        int y = 0;
        bool operator==(const Spot&) const = default;
    };
    static constexpr int kCascadeStep = 28;
    static Spot cascaded(Spot centred, int width, int height, const std::vector<Spot>& taken, int visibleX,
        int visibleY, int visibleWidth, int visibleHeight);

    // Position among the three line widths of the one nearest to `points`, the lower on a tie.
    static int widthIndex(double points);
    // Line width in points of an inspector position; nothing outside 0 … 2.
    static std::optional<double> lineWidth(int position);

    // The ratio a crop shape holds (width ÷ height): 0 free, 1 the image's own, 2 square, 3 4:3,
    // 4 3:2, 5 16:9, 6 9:16. `known` is false outside 0 … 6.
    struct CropShape {
        bool known = false;
        std::optional<double> ratio;
    };
    static CropShape cropShape(int position, double pixelWidth, double pixelHeight);

    // The one-line hint shown under a tool's title; empty when it has none.
    static std::string hint(Tool tool);
    // The title shown when one mark of this kind is selected.
    static std::string_view name(AnnotationKind kind);
};

} // namespace zorv
