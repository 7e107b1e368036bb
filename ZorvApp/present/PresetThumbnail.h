#pragma once

#include "core/presentation/Presentation.h"
#include "core/recording/RecordingStyle.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace zorv {

class TilePictures;

// The miniature of a look on a preset card: its background with a mock window in front (a
// sidebar and a small bar chart, the look's frame bar, corners and shadow). Backgrounds that
// are costly to draw come from `pictures` and `view` is repainted when they are ready.
// Main thread.
namespace PresetThumbnail {

// A Present-mode look: a transparent backdrop shows the checkerboard; the texture, the shape and
// the address are not drawn. The window is inset by padding / 400 of each side, 12 % to 30 %.
void draw(
    QPainter& painter, const Presentation& presentation, const QRectF& rect, QWidget* view, TilePictures& pictures);
void draw(QPainter& painter, const Presentation& presentation, const QRectF& rect, QWidget* view);

// A recording style: the window takes the output format's proportions; with the background off
// it stands plain, without frame or shadow, on a faint fill.
void draw(QPainter& painter, const RecordingStyle& style, const QRectF& rect, QWidget* view, TilePictures& pictures);
void draw(QPainter& painter, const RecordingStyle& style, const QRectF& rect, QWidget* view);

// Where the mock window goes.
QRectF windowRect(const Presentation& presentation, const QRectF& rect);
QRectF windowRect(const RecordingStyle& style, const QRectF& rect);

} // namespace PresetThumbnail

} // namespace zorv
