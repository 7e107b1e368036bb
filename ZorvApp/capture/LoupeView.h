#pragma once

#include "core/capture/PixelGeometry.h"

#include <QImage>
#include <QPointF>

class QPainter;

namespace zorv {

// The magnifier of the area overlay: a square of `pixels` × `pixels` image pixels around
// `center`, each drawn as a `cell`-point square without smoothing, under a faint grid, with the
// centre cell outlined. Cells outside the image stay black.
class LoupeView {
public:
    explicit LoupeView(QImage image, int pixels = 15, double cell = 8);

    PixelPoint center;

    // The picture magnified from now on (a new showing of the overlay).
    void setImage(QImage image) { image_ = std::move(image); }

    int pixels() const { return pixels_; }
    double cell() const { return cell_; }
    double side() const { return pixels_ * cell_; }
    // Draws the loupe with its top-left corner at `origin`, clipped to a rounded square.
    void paint(QPainter& painter, QPointF origin, double cornerRadius = 12) const;

private:
    QImage image_;
    int pixels_;
    double cell_;
    mutable QImage buffer_;
    mutable QImage mask_;
    mutable QImage grid_;
    mutable double maskRadius_ = -1;
};

} // namespace zorv
