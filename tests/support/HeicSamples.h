#pragma once

#include "platform/engines/HeifEncoder.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace zorv::test {

// `image` as a HEIC file, written by the application's own encoder; empty when that fails.
inline QByteArray heicOf(const QImage& image, double quality = 0.95)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const auto bytes = encodeHeic(
        rgba.constBits(), static_cast<std::size_t>(rgba.bytesPerLine()), rgba.width(), rgba.height(), quality);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The same file claiming another size: every spatial-extent property rewritten (the image may
// be stored as a grid of tiles, each with its own). Only the header changes.
inline QByteArray withStoredSize(QByteArray heic, std::uint32_t width, std::uint32_t height)
{
    for (qsizetype at = heic.indexOf("ispe"); at > 0 && at + 16 <= heic.size(); at = heic.indexOf("ispe", at + 4)) {
        // type, version and flags, then the two sides, big-endian
        for (int i = 0; i < 4; ++i) {
            heic[at + 8 + i] = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
            heic[at + 12 + i] = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
        }
    }
    return heic;
}

} // namespace zorv::test
