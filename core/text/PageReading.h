#pragma once

#include "core/image/RgbaImage.h"
#include "core/text/RecognitionPrep.h"
#include "core/text/TextAssembly.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorv {

// One line as the engine read it, in the pixels of the prepared page, with how sure the engine
// was (0 to 100).
struct ReadLine {
    std::string text;
    PixelRect box;
    float confidence = 0;

    bool operator==(const ReadLine&) const = default;
};

// What reading a page takes besides the engine, step by step; the engine's adapter runs the
// engine over what each step asks for and hands back what it read.
//  1. The image is measured and prepared (RecognitionPrep::plan and prepared).
//  2. `cut` turns areas of the other ground into images of their own and blanks them and the
//     photos on the page, then cuts the page and the areas into pieces (bands, on a large image
//     their columns) to read at once, the largest first.
//  3. The pieces' lines go back through `takeFirstReading`; the pieces with doubtful lines are
//     read again the other way, and the surer reading of each stands (`takeOtherReading`).
//  4. `planLooks` gives what gets a second look on its own: doubtful lines and ink nothing read.
//  5. `lines` merges what those looks read into the lines of the page.
// Not copied or moved: the pieces point into the images it holds.
class PageReading {
public:
    // Resolution the engine is told for a screen image at its own size; screens show about this
    // many pixels per inch, and the engine's size heuristics follow it.
    static constexpr int screenPpi = 96;
    // Lines the engine is less sure of than this (0 to 100) are left out; of a second look's
    // lines of one or two characters, those less sure than the second.
    static constexpr float minLineConfidence = 40;
    static constexpr float minMarkConfidence = 70;
    // Images of at least this many pixels (after preparation) are read in bands, each at least
    // this many rows tall.
    static constexpr std::int64_t bandedPixels = 1'000'000;
    static constexpr int minBandRows = 100;
    // Columns of a band further apart than this many lines are read apart.
    static constexpr int gutterLines = 4;
    // Areas of the other ground at least this large (in the source's pixels) are read apart.
    static constexpr int areaWidth = 192;
    static constexpr int areaHeight = 48;
    // Pictures at least this wide and tall (in the source's pixels) count as pictures.
    static constexpr int pictureSide = 96;
    // At most this many boxes get a second look, the largest first.
    static constexpr std::size_t mostSecondLooks = 48;

    // Runs job(i) for every i below `count`, on several threads at once where it can; returns
    // when all are done.
    using ForEach = std::function<void(std::size_t count, const std::function<void(std::size_t)>& job)>;
    // One job after another on the calling thread.
    static void inTurn(std::size_t count, const std::function<void(std::size_t)>& job);

    explicit PageReading(GreyImage grey);
    PageReading(const PageReading&) = delete;
    PageReading& operator=(const PageReading&) = delete;

    // How the image was prepared; after `cut`, turned the other way when the page proved to be
    // of the other ground.
    const RecognitionPlan& plan() const { return plan_; }
    // The resolution to tell the engine for the prepared images.
    int ppi() const { return ppi_; }
    // The prepared page: after `cut` without its areas and photos, after `planLooks` with its
    // areas back as dark ink on white.
    const GreyImage& page() const { return page_; }

    // A stretch of an image to read.
    struct Piece {
        const GreyImage* image = nullptr; // the page, or an area as dark ink on white
        PixelRect region; // in `image`
        PixelRect offset; // where `image` lies on the page (x and y)
        std::int64_t work = 0; // its ink: what reading it takes, about
        // First read after the engine's layout pass, else as a block of lines; a second reading
        // goes the other way.
        bool layoutFirst = false;
    };

    // Step 2: a large page is cut into up to `maxBands` bands, shared between the page and its
    // areas. The measuring runs through `forEach`.
    void cut(int maxBands, const ForEach& forEach = inTurn);
    // The pieces, page first, then area after area, each top down and left to right.
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The pieces' indices, the most work first, so that no thread is left with a large one at the end.
    const std::vector<std::size_t>& order() const { return order_; }

    // Step 3: the lines read of every piece, by the pieces' indices.
    void takeFirstReading(std::vector<std::vector<ReadLine>> found);
    // The pieces with a doubtful line, to read again the other way.
    std::vector<std::size_t> doubtfulPieces() const;
    // The other reading of piece `piece`; the one with more confidently read characters stands.
    void takeOtherReading(std::size_t piece, std::vector<ReadLine> lines);

    // A box of the page to look at on its own, read as a line or, when taller, as a block.
    struct Look {
        PixelRect box;
        bool oneLine = true;
        bool operator==(const Look&) const = default;
    };
    // Step 4: puts the areas back on the page and gives the boxes to look at again, at most
    // `mostSecondLooks`: the doubtful lines, then the unread ink, the largest first.
    const std::vector<Look>& planLooks();
    // What the engine reads of a look: the box with a margin, dark ink on white at full contrast
    // (empty when it holds no contrast), and where that image lies on the page (x and y). Only
    // reads the page, so looks can be cut out on several threads at once.
    struct Crop {
        GreyImage image;
        PixelRect origin;
    };
    Crop crop(const Look& look) const;

    // Step 5: the page's lines, given what was read of each look (by the looks' indices): the
    // first reading's sure lines, then those of the looks that are sure enough and not read
    // already. In the page's normalised coordinates (0 to 1, y upwards).
    std::vector<RecognizedLine> lines(std::vector<std::vector<ReadLine>> looked);

    // The page's memory, for the next reading's grey image.
    std::vector<std::uint8_t> takeMemory() { return std::move(page_.pixels); }

private:
    GreyImage page_;
    RecognitionPlan plan_;
    int ppi_ = screenPpi;
    int lineHeight_ = 0; // in the prepared page's pixels
    std::vector<PixelRect> areas_;
    std::vector<GreyImage> areaImages_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> order_;
    std::vector<std::vector<ReadLine>> found_;
    std::vector<ReadLine> sure_;
    std::vector<Look> looks_;
};

} // namespace zorv
