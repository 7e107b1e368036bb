#pragma once

// Machine-readable codes drawn once by ZXing's writer (a margin of 4 modules, at the size each
// test draws them), kept as pictures so the tests need no engine library of their own.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace zorv::test {

// "qr-invoice", "code128-zorv" …: a picture in support/codes.
inline QImage codeSample(const QString& name)
{
    return QImage(QStringLiteral(ZORV_SOURCE_DIR "/tests/support/codes/") + name + ".png")
        .convertToFormat(QImage::Format_RGB32);
}

// Draws the code `name` with its top-left corner at `at`.
inline void drawCodeSample(QImage& image, const QString& name, QPoint at)
{
    QPainter painter(&image);
    painter.drawImage(at, codeSample(name));
}

} // namespace zorv::test
