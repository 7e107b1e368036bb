#pragma once

#include "core/image/RgbaImage.h"

#include <string>
#include <vector>

namespace zorv {

// One line as the recogniser reports it. The numbers share one coordinate system of the
// producer's choosing, with the vertical axis growing upwards; only orderings and ratios matter.
struct RecognizedLine {
    std::string text;
    double x = 0; // left edge
    double midY = 0; // vertical centre; larger is higher in the image
    double height = 0;

    bool operator==(const RecognizedLine&) const = default;
};

// Puts loose recognised lines together into text that reads like the image: lines side by side
// become one row joined by spaces, rows run from the top down, and a clearly larger gap between
// two rows becomes an empty line.
namespace TextAssembly {

// Lines in any order; blank lines are dropped. Never begins or ends with a line break.
std::string join(const std::vector<RecognizedLine>& lines);

// The lines that don't start on one of the image's codes: a code's modules can look like a few
// scraps of text to a text recogniser. `codes` are in the pixels of an image of `imageWidth` ×
// `imageHeight`; the lines in its normalised coordinates (y upwards), as text recognition gives
// them.
std::vector<RecognizedLine> linesOffCodes(
    std::vector<RecognizedLine> lines, const std::vector<PixelRect>& codes, int imageWidth, int imageHeight);

// The text of an image with the payloads of its codes: the text, an empty line and one payload a
// line; only the payloads when there is no text; only the text when there are no codes. Repeated
// payloads all stay.
std::string withCodes(const std::string& text, const std::vector<std::string>& codes);

} // namespace TextAssembly
} // namespace zorv
