/*
 * Shared probes for the editor rendering tests. mark builds an Annotation with usual defaults,
 * plainImage and keepShot make and save pictures, and colourNear and countNear read pixels back
 * and compare them within a per-channel tolerance.
 */
#pragma once

// Small helpers for checking rendered pixels at known points.

#include "core/annotation/Annotation.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zorv::test {

inline Annotation mark(AnnotationKind kind, Point start, Point end, RGBA color = { 1, 0, 0, 1 }, double lineWidth = 3,
    double fontSize = 18, std::string text = {}, std::int64_t number = 0)
{
    // Each call draws a new Uuid, so two marks with equal geometry are still distinct annotations.
    return Annotation::make(Uuid::generate(), kind, start, end, color, lineWidth, fontSize, std::move(text), number);
}

// An opaque image of one colour.
inline QImage plainImage(int width, int height, QColor colour = QColor(100, 100, 100))
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

inline ::testing::AssertionResult colourNear(
    const QImage& image, double x, double y, QColor expected, int tolerance = 10)
{
    // Coordinates are truncated to whole pixels, so (5.9, 5.9) reads pixel (5, 5).
    const QColor got = image.pixelColor(static_cast<int>(x), static_cast<int>(y));
    // All four channels must be within the tolerance, alpha included.
    const bool close = std::abs(got.red() - expected.red()) <= tolerance
        && std::abs(got.green() - expected.green()) <= tolerance && std::abs(got.blue() - expected.blue()) <= tolerance
        && std::abs(got.alpha() - expected.alpha()) <= tolerance;
    if (close)
        return ::testing::AssertionSuccess();
    // The failure message gives the point and both colours as hex ARGB.
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") got "
                                         << got.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// Keeps a picture of the view for a person to look at when ZORV_SHOT_DIR names a folder.
inline void keepShot(const QImage& shot, const char* name)
{
    const QByteArray folder = qgetenv("ZORV_SHOT_DIR");
    // With the variable unset or empty, nothing is written.
    if (!folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
}

// How many pixels of a rectangle are close to a colour.
inline int countNear(const QImage& image, QRect area, QColor colour, int tolerance = 40)
{
    int count = 0;
    // Clipping first keeps pixelColor inside the image; bottom and right are inclusive, so
    // QRect(0, 0, 2, 2) checks four pixels.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor got = image.pixelColor(x, y);
            // Unlike colourNear, alpha is not compared.
            if (std::abs(got.red() - colour.red()) <= tolerance && std::abs(got.green() - colour.green()) <= tolerance
                && std::abs(got.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace zorv::test
