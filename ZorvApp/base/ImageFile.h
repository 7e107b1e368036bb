#pragma once

#include "core/util/Expected.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zorv {

// Image files opened by the user: PNG, JPEG, TIFF, GIF, BMP, WebP, SVG through Qt's readers,
// HEIC through libheif. Thread-safe.
namespace ImageFile {

enum class Error {
    unreadable, // missing, not a regular file, not an image, corrupt
    tooLarge, // more bytes or pixels than may be opened; nothing was decoded
};

// The largest file read at all.
constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

// The first image of the file as displayed (orientation applied). Sizes beyond CanvasLimits
// are refused from the header, before any pixel is made.
Expected<QImage, Error> read(const QString& path);
// The same for bytes already in memory.
Expected<QImage, Error> decode(const QByteArray& bytes);

} // namespace ImageFile
} // namespace zorv
