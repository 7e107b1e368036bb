#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// An 8-bit luminance image, rows packed tightly, row 0 at the top.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const GreyImage&) const = default;
    bool isEmpty() const { return width < 1 || height < 1; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

// How an image is prepared for the text recogniser, chosen by measuring it: the recogniser reads
// dark text on a light ground of a comfortable size best.
struct RecognitionPlan {
    double scale = 1; // both sides are multiplied by this (above 1 for small text, below for huge areas)
    bool invert = false; // the ground is dark: light text is turned dark
    int lineHeight = 0; // the typical height of a line of text in the source, in pixels; 0 when none was seen

    bool operator==(const RecognitionPlan&) const = default;
};

struct RecognitionPrep {
    // Lines at least this tall (12-pixel type and larger) read as they are; smaller ones are
    // scaled up, in half steps, until they are about `targetLineHeight` tall. Larger steps only
    // cost time: the engine scales every line to its own height anyway.
    static constexpr int readableLineHeight = 12;
    static constexpr int targetLineHeight = 15;
    static constexpr double maxUpscale = 4;
    // Images are never made larger than this many pixels for recognition (a long scrolling
    // capture is scaled down instead of filling memory).
    static constexpr std::int64_t maxPixels = 16'000'000;

    // Luminance (Rec. 601 weights) of straight-alpha RGBA over white, as a capture with a
    // transparent margin reads on paper. The pixels go into `memory` when it holds enough (what
    // it holds doesn't matter): fresh memory's page faults cost more than the conversion.
    static GreyImage grey(const RgbaImage& image, std::vector<std::uint8_t> memory = {});

    // The threshold that best splits the histogram into two classes (Otsu): values at or below
    // it are one class, above it the other.
    static std::uint8_t splitThreshold(const GreyImage& image);

    // Measures ground, ink and line heights and decides.
    static RecognitionPlan plan(const GreyImage& image);

    // Rows [top, top + height) of an image.
    struct Band {
        int top = 0;
        int height = 0;
        bool operator==(const Band&) const = default;
    };

    // How many times the image's rows cross between ground and ink (split as `splitThreshold`
    // splits it): what reading it takes, about, since the engine's work follows the text.
    static std::int64_t strokes(const GreyImage& image);

    // Up to `count` horizontal bands covering the whole image, cut only through rows without ink
    // (so no line of text is split), each cut at the blank row nearest an even share of the
    // text's strokes (by rows where there are none). Fewer bands where no blank row lies near a
    // cut, and one for images shorter than 2 × `minHeight`.
    static std::vector<Band> bands(const GreyImage& image, int count, int minHeight);

    // The image inverted and resized as the plan says (bilinear up, area average down); the
    // sides are rounded and at least 1. Inverted in place and not resized, it keeps its memory.
    static GreyImage prepared(GreyImage image, const RecognitionPlan& plan);

    // The band without its blank rows at the top and bottom (rows with no ink in the prepared
    // image, judged as `bands` does); nothing for a band without ink.
    static std::optional<Band> inked(const GreyImage& image, Band band);

    // Columns of a band read apart: [left, left + width) spans of the band's text side by side,
    // each with how many of its pixels are ink (what reading it will take, about).
    struct Column {
        int left = 0;
        int width = 0;
        std::int64_t ink = 0;
        bool operator==(const Column&) const = default;
    };

    // The band's ink, split in the middle of every gutter (a run of at least `minGutter` columns
    // without ink, with ink on both sides) and cut to the ink with a margin of a few columns on
    // either side. Column after column, left to right; none for a band without ink.
    static std::vector<Column> columns(const GreyImage& image, Band band, int minGutter);

    // Marks on the image that nothing read yet covers: boxes around connected cells of
    // `cellSize` pixels that hold contrast of either polarity (light on dark as well as dark on
    // light, faint as well as strong), leaving out the cells whose centre lies in one of `read`
    // and picture-like cells (grain and gradients rather than ink on a ground). At most
    // `maxBoxes`, the largest first; boxes taller than `maxHeight` are pictures or page-sized
    // areas and are left out.
    static std::vector<PixelRect> unreadInk(
        const GreyImage& image, const std::vector<PixelRect>& read, int cellSize, int maxHeight, std::size_t maxBoxes);

    // The grounds of an image: the page's, and rectangles of the other (a terminal beside light
    // windows, a light dialog over a dark editor), at least `minWidth` by `minHeight` and their
    // edges found to the pixel, the largest first. The page is the largest stretch of one ground;
    // pictures and small areas such as buttons aren't areas.
    struct Grounds {
        bool darkPage = false;
        std::vector<PixelRect> areas;
    };
    static Grounds grounds(const GreyImage& image, int minWidth, int minHeight);

    // Pictures (grain and gradients rather than ink on a ground) at least `minSide` pixels wide
    // and tall: photos, not the odd cell of text. A picture that fills its box and stands apart
    // on a plain ground, a photo in a page or a window, is `framed`: its box then reaches to its
    // edges to the pixel, and nothing in it is text to read. Otherwise the box is a rough one
    // around the picture's cells.
    struct Picture {
        PixelRect box;
        bool framed = false;
        bool operator==(const Picture&) const = default;
    };
    static std::vector<Picture> pictures(const GreyImage& image, int minSide);

    // `box` of the image (cut to it) with a blank margin of `margin` pixels, turned into dark ink
    // on a white ground at full contrast whichever way round and however faint it was: the
    // ground is the crop's commonest side. Empty when the box holds no contrast to speak of.
    static GreyImage normalizedCrop(const GreyImage& image, PixelRect box, int margin);
};

} // namespace zorv
