#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundImageOptions.h"
#include "core/presentation/Presentation.h"
#include "core/presentation/PresentationLayout.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>

class QPainter;
class QPainterPath;

namespace zorv {

// Composes a capture onto its Present-mode look: the background over the whole canvas, the
// texture, the soft shadow under the rounded card, the title bar and the screenshot. Geometry
// comes from PresentationLayout; every point-valued constant is multiplied by its scale.
// No state; safe on any thread (the desktop picture is only there off the main thread once the
// main thread has found it).
struct PresentationRenderer {
    // The composed image (premultiplied ARGB32, sRGB) with the layout's scale and the capture's
    // history id; nothing when the canvas would be too large or no bitmap can be made, and the
    // caller keeps the plain capture.
    static std::optional<Capture> render(const Capture& capture, const Presentation& presentation);
    // The same composition without the screenshot, for recordings: frames go into the layout's
    // image rectangle over it.
    static std::optional<QImage> backdrop(const PresentationLayout& layout, const Presentation& presentation);
    // The composition into a painter whose origin is the canvas's top-left corner.
    static void draw(
        const QImage* image, const PresentationLayout& layout, const Presentation& presentation, QPainter& painter);

    // A resolved background drawn over `rect` at the rectangle's own pixel size: images and
    // shader stills rendered at that size, a missing image as the first built-in gradient, a
    // shader that can't be drawn as its fallback gradient, a clear fill as nothing.
    static void drawBackground(
        const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect, QPainter& painter);

    enum class TextureDrawing {
        fast, // dots and grain worked out per pixel where the painter draws onto a whole bitmap canvas
        shapes, // painted as shapes in a blend mode: the reference the fast way is held to
    };
    // Lays the texture over the canvas (the painter's origin at its top-left corner).
    static void drawTexture(const BackgroundTexture& texture, const QRectF& canvas, double scale, QPainter& painter,
        TextureDrawing way = TextureDrawing::fast);

    // Canvases beyond these are refused rather than allocated.
    static constexpr int kMaxCanvasSide = 32768;
    static constexpr long long kMaxCanvasPixels = 1LL << 28; // 1 GiB at four bytes a pixel

    struct Shadow {
        double offset = 0; // pixels downward
        double blur = 0; // pixels
        double alpha = 0; // of black
        bool operator==(const Shadow&) const = default;
    };
    // The card's shadow for the look's shadow amount; nothing at 0 (no shadow, no white card).
    static std::optional<Shadow> shadow(double amount, double scale);
    // Lays a soft black shadow of `shape` under where it will be filled.
    static void drawShadow(const QPainterPath& shape, const Shadow& shadow, QPainter& painter);
    // The card's corner radius in pixels, at most half of either side of the card.
    static double cornerRadius(const PresentationLayout& layout, const Presentation& presentation);
    // The address pill of a browser bar, or nothing on a card too narrow for one.
    static std::optional<QRectF> addressPill(const QRectF& bar, double scale);
    // The centres of the three window buttons and their diameter.
    static std::array<QPointF, 3> buttonCentres(const QRectF& bar, double scale);
    static double buttonDiameter(double scale) { return 12 * scale; }
    // Colours of the bar of each frame.
    struct BarColours {
        QColor fill;
        QColor separator;
        QColor pill;
        QColor text;
    };
    static BarColours barColours(Presentation::Frame frame);
    static const std::array<QColor, 3>& buttonColours();
};

} // namespace zorv
