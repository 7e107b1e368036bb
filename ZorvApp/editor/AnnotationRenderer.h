#pragma once

#include "ZorvApp/editor/RedactionPatch.h"
#include "core/annotation/Annotation.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zorv {

// Draws marks onto any QPainter whose coordinates are canvas space: image pixels, origin at the
// base image's top-left corner, y downwards. Serves the canvas, flattening, Present mode and
// the recording editor. Holds the finished pixelate and blur patches of one base image, so one
// renderer per canvas (or per flatten). Used by one thread at a time.
class AnnotationRenderer {
public:
    // The cache is emptied after a pass that leaves more patches than this.
    static constexpr std::size_t maxCachedPatches = 32;

    // What to draw for a pixelate or blur mark, from somewhere other than this renderer.
    using RedactionLookup = std::function<std::optional<RedactionPatch>(const Annotation&)>;

    // The marks only, not the base image (marks CanvasLimits refuses are left out): redactions first, then the
    // spotlight dimming over the whole `canvas`, then every other mark in list order. `base` is the source of pixelate
    // and blur patches, made here at full resolution unless `redactions` gives them. The painter's state is restored
    // afterwards.
    void drawItems(QPainter& painter, const std::vector<Annotation>& items, const QImage& base, const Rect& canvas,
        const RedactionLookup& redactions = {});

    // A new premultiplied ARGB image of the canvas rectangle (its size rounded, at least 1 × 1):
    // `background` filled (none leaves it clear), the base image at (0, 0), then the marks.
    // Nothing when the canvas is not finite or larger than a bitmap may be.
    std::optional<QImage> flatten(const QImage& base, const std::vector<Annotation>& items, const Rect& canvas,
        const std::optional<RGBA>& background);

    std::size_t cachedPatches() const { return patches_.size(); }

    // Where the words of a text, callout or marker note are drawn, in canvas space: their font and
    // the top-left corner of their line; for a badge without a note, where its note would begin.
    struct TextPlacement {
        QFont font;
        QPointF topLeft;
    };
    static std::optional<TextPlacement> textPlacement(const Annotation& mark);

    // What the entry of a callout shows until something is typed.
    static QString calloutHint() { return QStringLiteral("Callout…"); }

    // The label colour of digits and notes on a filled shape of this colour.
    static RGBA labelColor(const RGBA& markColor);

    // A marker's badge with `number`, drawn as the canvas draws it, centred in a clear square of
    // `side` points at `devicePixelRatio`: an icon that needs no font beyond the one for digits.
    static QImage markerBadge(MarkerType type, std::int64_t number, int side, double devicePixelRatio);

private:
    void draw(QPainter& painter, const Annotation& mark, const QImage& base, const RedactionLookup& redactions);
    std::optional<RedactionPatch> patch(const Annotation& mark, const QImage& base);

    std::unordered_map<std::string, RedactionPatch> patches_;
};

} // namespace zorv
