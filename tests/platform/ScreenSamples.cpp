/*
 * Draws four kinds of synthetic screen at any size, each from a fixed seed: a flat desktop with a
 * panel, monospaced text, photograph-like colour fields with grain, and random noise. screenSample
 * dispatches on the kind, and screenKindName gives the label the tests trace with.
 */
#include "ScreenSamples.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <random>

namespace zorv::test {

// A named namespace: the generators stay out of the anonymous one the files of a batch share.
namespace screens {

QImage flatDesktop(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    QPainter painter(&image);
    // The panel is 24 pixels high, or a quarter of the height on screens under 96 rows.
    const int panel = std::min(24, height / 4);
    painter.fillRect(0, height - panel, width, panel, QColor(0x2b, 0x2b, 0x2b));
    // A lighter box sits at the panel's right end, 90 pixels wide, or the whole width when the
    // screen is narrower.
    painter.fillRect(width - std::min(width, 90), height - panel, std::min(width, 90), panel, QColor(0x44, 0x44, 0x44));
    return image;
}

QImage text(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A 22-pixel title bar; the text baselines start below it, at 38.
    painter.fillRect(0, 0, width, 22, QColor(0xe0, 0xe0, 0xe4));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    painter.setFont(font);
    const char* const lines[] = {
        "for (int y = 0; y < height; ++y) {",
        "    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;",
        "    if (row[x * 4 + 3] != 255)",
        "        opaque = false;",
        "}",
        "// A sync flush ends the strip on a byte boundary with its blocks open to the next strip.",
        "strip.ok = strip.last ? result == Z_STREAM_END : result == Z_OK;",
        "",
        "$ ls -la ~/Pictures/Screenshots",
        "-rw-r--r-- 1 user user  164979 Dec 14 21:58 Screenshot 2026-12-14 at 21.58.03.png",
    };
    std::mt19937 random(7);
    int line = 0;
    // A baseline every 16 pixels, and every seventh line from the sixth on is green.
    for (int y = 38; y < height; y += 16, ++line) {
        painter.setPen(line % 7 == 5 ? QColor(0x1a, 0x6b, 0x1a) : QColor(0x20, 0x20, 0x20));
        // An indent of 0, 4 or 8 characters at 8 pixels each.
        const int indent = static_cast<int>(random() % 3) * 4;
        // Each line's text is picked at random from the list, so lines repeat as they would on a
        // real screen.
        painter.drawText(4 + indent * 8, y, QString::fromLatin1(lines[random() % std::size(lines)]));
    }
    return image;
}

QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0, 2.5);
    // A few broad waves per channel give the colour fields; grain gives the sensor noise.
    double phase[3][4];
    for (auto& channel : phase)
        for (double& p : channel)
            p = std::uniform_real_distribution<double>(0, 6.283)(random);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            int c[3];
            for (int k = 0; k < 3; ++k) {
                const double* p = phase[k];
                // The wave amplitudes 50, 30, 18 and 9 add up to 107, so before grain each value
                // lies between 21 and 235; the clamp keeps the rounded result within a byte.
                const double value = 128 + 50 * std::sin(3.1 * u + 2.3 * v + p[0])
                    + 30 * std::sin(7.7 * v - 4.1 * u + p[1]) + 18 * std::sin(17.3 * u + 13.1 * v + p[2])
                    + 9 * std::sin(41.0 * v + 29.0 * u + p[3]) + grain(random);
                c[k] = std::clamp(static_cast<int>(std::lround(value)), 0, 255);
            }
            out[x] = qRgb(c[0], c[1], c[2]);
        }
    }
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(13);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image;
}

} // namespace screens

std::string_view screenKindName(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::flatDesktop:
        return "flat_desktop";
    case ScreenKind::text:
        return "text";
    case ScreenKind::photo:
        return "photo";
    case ScreenKind::noise:
        return "noise";
    }
    // Reached only for a value outside the enum.
    return "unknown";
}

QImage screenSample(ScreenKind kind, int width, int height)
{
    switch (kind) {
    case ScreenKind::flatDesktop:
        return screens::flatDesktop(width, height);
    case ScreenKind::text:
        return screens::text(width, height);
    case ScreenKind::photo:
        return screens::photo(width, height);
    case ScreenKind::noise:
        return screens::noise(width, height);
    }
    // A null image for a value outside the enum.
    return {};
}

} // namespace zorv::test
