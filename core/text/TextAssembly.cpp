/*
 * Rebuilds reading-order text from recognised line fragments and attaches code payloads. `join`
 * drops blank lines and groups the rest into rows by vertical centre, top down. It orders each row
 * left to right and separates rows with one or two line breaks, depending on the gap.
 * `linesOffCodes` filters lines before joining, and `withCodes` appends payloads to the result.
 */
#include "core/text/TextAssembly.h"

#include "core/text/Text.h"

#include <algorithm>
#include <cmath>

namespace zorv::TextAssembly {

namespace {

// A row's gap above it must exceed this many times the taller row's height to read as a new
// paragraph.
constexpr double kParagraphGap = 2.4;

// Grouping fills a row's lines; position and height are set only after the lines are sorted by x.
struct Row {
    std::vector<const RecognizedLine*> lines;
    double position = 0;
    double height = 0;
};

} // namespace

std::string join(const std::vector<RecognizedLine>& lines)
{
    std::vector<const RecognizedLine*> kept;
    kept.reserve(lines.size());
    for (const RecognizedLine& line : lines)
        if (!text::trimmedWhitespace(line.text).empty())
            kept.push_back(&line);
    if (kept.empty())
        return {};

    // Larger midY is higher, so the top comes first; lines with equal centres keep their input
    // order.
    std::stable_sort(
        kept.begin(), kept.end(), [](const RecognizedLine* a, const RecognizedLine* b) { return a->midY > b->midY; });

    // Only a row's first line decides who joins it, so a slanting run of lines can't drag a row
    // down the page.
    std::vector<Row> rows;
    for (const RecognizedLine* line : kept) {
        if (!rows.empty()) {
            const RecognizedLine* first = rows.back().lines.front();
            // A line joins when its centre lies within half the first line's height: a first line
            // at 0.50 with height 0.04 takes lines strictly between 0.48 and 0.52.
            if (std::abs(line->midY - first->midY) < first->height / 2) {
                rows.back().lines.push_back(line);
                continue;
            }
        }
        rows.push_back({ { line }, 0, 0 });
    }

    std::string out;
    const Row* previous = nullptr;
    for (Row& row : rows) {
        std::stable_sort(row.lines.begin(), row.lines.end(),
            [](const RecognizedLine* a, const RecognizedLine* b) { return a->x < b->x; });
        // The leftmost line's centre stands for the whole row.
        row.position = row.lines.front()->midY;
        for (const RecognizedLine* line : row.lines)
            row.height = std::max(row.height, line->height);
        if (previous) {
            const bool paragraph
                = previous->position - row.position > kParagraphGap * std::max(previous->height, row.height);
            out += paragraph ? "\n\n" : "\n";
        }
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            if (i > 0)
                out += ' ';
            out += row.lines[i]->text;
        }
        previous = &row;
    }
    return out;
}

std::vector<RecognizedLine> linesOffCodes(
    std::vector<RecognizedLine> lines, const std::vector<PixelRect>& codes, int imageWidth, int imageHeight)
{
    if (codes.empty() || imageWidth < 1 || imageHeight < 1)
        return lines;
    const auto onACode = [&](const RecognizedLine& line) {
        // The line's left end, in pixels from the top-left.
        const double x = line.x * imageWidth;
        // Flips y to point downwards: in a 1000 × 800 image, x 0.2 and midY 0.75 land at pixel
        // (200, 200); rectangle edges count as inside.
        const double y = (1 - line.midY) * imageHeight;
        for (const PixelRect& code : codes)
            if (x >= code.x && x <= code.x + code.width && y >= code.y && y <= code.y + code.height)
                return true;
        return false;
    };
    std::erase_if(lines, onACode);
    return lines;
}

std::string withCodes(const std::string& text, const std::vector<std::string>& codes)
{
    std::string out = text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!out.empty())
            out += i == 0 ? "\n\n" : "\n";
        out += codes[i];
    }
    return out;
}

} // namespace zorv::TextAssembly
