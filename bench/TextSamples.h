#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace zorv::bench {

// White paper of `size` with one line of 14-pixel text near its top-left corner.
inline QImage invoiceLine(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 55, "Invoice total 42.50");
    return image;
}

} // namespace zorv::bench
