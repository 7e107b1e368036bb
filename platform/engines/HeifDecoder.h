#pragma once

#include "core/util/Expected.h"

#include <QImage>
#include <QSize>

class QIODevice;

namespace zorv {

// Reads HEIF images (HEIC photos) through libheif, for the places where Qt has no reader for
// them. Reads from the start of a seekable device; the device's position afterwards is
// unspecified. Thread-safe: every call has its own decoder.
struct HeifDecoder {
    enum class Error {
        unreadable, // not HEIF, truncated, corrupt, or a codec this build lacks
        tooLarge, // beyond the caller's limits; nothing was decoded
        noEngine, // a HEIF file, but the HEIC module can't be used: heifEngineFailure() says why
    };

    // The caller's bounds on what may be decoded.
    struct Limits {
        int maxSide = 0;
        long long maxPixels = 0;
    };

    // The primary image's size as displayed (rotations and crops applied), read from the
    // header alone, whatever its size: nothing is decoded.
    static Expected<QSize, Error> size(QIODevice& device);

    // The primary image as displayed, in Format_RGBA8888 (RGBA8888_Premultiplied when the file
    // stores premultiplied alpha), scaled smoothly to `scaledSize` when both its sides are
    // positive. Sizes beyond `limits` (the stored one or `scaledSize`) are refused before any
    // pixel is made.
    static Expected<QImage, Error> decode(QIODevice& device, const Limits& limits, QSize scaledSize = {});
};

} // namespace zorv
