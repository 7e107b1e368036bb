#pragma once

#include "core/presentation/Presentation.h"

#include <QColor>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace zorv {

// The small drawings shared by the Present sidebar and the recording editor's sidebar: the
// transparency checkerboard of tiles and the picture of a frame on a frame tile, with the
// palette's colours they use. They draw into the painter given; callers clip.
struct TileDrawings {
    // Colours that follow the light or dark palette.
    struct Colors {
        QColor label; // text
        QColor secondaryLabel; // text at half strength
        QColor quaternaryLabel; // faint fills
        QColor accent; // selection
    };
    static Colors colors(const QPalette& palette);
    static QColor withAlpha(QColor color, double alpha);

    // 5-point squares in two light greys from the rectangle's top-left corner; the last row and
    // column may reach up to a square beyond it.
    static void drawChecker(QPainter& painter, const QRectF& rect);
    // A white card with the frame's title bar (and window buttons) on a faint surround.
    static void drawFrameThumbnail(
        QPainter& painter, Presentation::Frame frame, const QRectF& rect, const QPalette& palette);

    static constexpr double kCheckerSquare = 5;
};

} // namespace zorv
