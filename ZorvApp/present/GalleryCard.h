#pragma once

#include "core/presentation/PresetCategory.h"

#include <QRectF>

#include <functional>
#include <optional>
#include <string>

class QPainter;
class QWidget;

namespace zorv {

// Which preset a gallery card stands for: an index into its owner's built-in catalog or into
// the user's saved presets. The gallery never looks inside; only its owner resolves it.
struct PresetRef {
    enum class Kind { builtIn, yours };
    Kind kind = Kind::builtIn;
    int index = 0;

    bool operator==(const PresetRef&) const = default;

    static PresetRef builtIn(int index) { return { Kind::builtIn, index }; }
    static PresetRef yours(int index) { return { Kind::yours, index }; }
    bool isYours() const { return kind == Kind::yours; }
};

// One card of the preset gallery, as its owner describes it.
struct GalleryCard {
    PresetRef ref;
    std::string name;
    // Absent for the user's own presets, which form the Yours group.
    std::optional<PresetCategory> category;
    bool missingBackground = false;
    std::string summary;
    bool isAnimated = false;
    // Draws the card's picture into the rectangle, already clipped to it; `view` is the card,
    // to be repainted when a picture drawn later is ready.
    std::function<void(QPainter& painter, const QRectF& rect, QWidget* view)> drawThumbnail;
};

} // namespace zorv
