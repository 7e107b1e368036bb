#pragma once

#include <array>

namespace zorv {

// The editor's zoom arithmetic: the ladder of fixed factors, the fit factor and how a canvas is
// laid out in its scrolling document. Sizes are in points; 1 is 100 %.
struct ZoomLadder {
    static constexpr std::array<double, 13> kSteps { 0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 1, 1.5, 2, 3, 4, 6, 8 };
    static constexpr double kMin = 0.1;
    static constexpr double kMax = 8;
    static constexpr double kFitMin = 0.05;
    static constexpr double kFitMax = 1;
    // Total margin per axis around the canvas, half on each side.
    static constexpr double kMargin = 32;
    // A factor this close to a step counts as on it.
    static constexpr double kTolerance = 0.001;

    // The factor at which a viewport of w × h fits a visible area of W × H with the margin;
    // never above 100 %, never below 5 %; 1 for an empty viewport.
    static double fit(double W, double H, double w, double h);
    static double stepIn(double scale);
    static double stepOut(double scale);
    // A pinch's magnification is its change since the previous event.
    static double pinch(double scale, double magnification);

    struct Layout {
        double canvasWidth = 0;
        double canvasHeight = 0;
        double documentWidth = 0;
        double documentHeight = 0;
        double canvasX = 0;
        double canvasY = 0;
        bool operator==(const Layout&) const = default;
    };
    // The canvas centred in the visible area, or with half the margin around it when larger.
    static Layout layout(double scale, double W, double H, double w, double h);

    // The scroll offset that puts the relative point (cx, cy) of a document of the given size in
    // the middle of a W × H visible area; never negative.
    static std::array<double, 2> centredScroll(
        double cx, double cy, double documentWidth, double documentHeight, double W, double H);
};

} // namespace zorv
