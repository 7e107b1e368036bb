#pragma once

#include "core/util/Expected.h"

#include <QByteArray>

#include <string>

namespace zorv {

// An SVG file made safe to hand to the renderer: gzip-compressed files (.svgz) are inflated only
// up to a bound, the document must be well-formed XML with an <svg> root of bounded size, element
// count and number of path coordinates, and it may refer to nothing outside itself (an <image>
// naming a file, a FIFO among them, would otherwise be opened while drawing). Pure and
// thread-safe.
struct SvgDocument {
    // Far beyond any real background, far below what takes minutes to draw.
    static constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
    static constexpr int kMaxElements = 200'000;
    // Numbers in path data and point lists: the renderer parses each into its own structures
    // (microseconds apiece on a busy machine) before anything can be priced or stopped.
    static constexpr qsizetype kMaxCoordinates = 1'000'000;

    enum class Error {
        notSvg, // not SVG, or not well-formed
        tooLarge, // beyond kMaxBytes (once inflated), kMaxElements or kMaxCoordinates
        external, // refers to another file or address
    };

    // Whether the bytes start like SVG text or a gzip stream (which is then taken for SVG);
    // for telling an SVG whatever its file's name.
    static bool looksLikeSvg(const QByteArray& bytes);

    // The plain SVG text of `bytes`, or why it can't be drawn.
    static Expected<QByteArray, Error> prepare(const QByteArray& bytes);
};

} // namespace zorv
