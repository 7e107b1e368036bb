#include "core/text/PageReading.h"

#include "core/image/ImageCrop.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace zorv {

namespace {

// The characters of `text` but spaces.
std::size_t visibleCharacters(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
        [](char c) { return c != ' ' && c != '\t' && (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The characters but spaces of the lines read with confidence.
std::size_t sureCharacters(const std::vector<ReadLine>& lines)
{
    std::size_t count = 0;
    for (const ReadLine& line : lines)
        if (line.confidence >= PageReading::minLineConfidence)
            count += visibleCharacters(line.text);
    return count;
}

// Whether the two boxes share at least half of the smaller one.
bool mostlyOverlap(const PixelRect& a, const PixelRect& b)
{
    const PixelRect shared = intersection(a, b);
    if (shared.isEmpty())
        return false;
    const std::int64_t smaller
        = std::min(static_cast<std::int64_t>(a.width) * a.height, static_cast<std::int64_t>(b.width) * b.height);
    return 2 * static_cast<std::int64_t>(shared.width) * shared.height >= smaller;
}

PixelRect grownBy(PixelRect box, int by)
{
    return { box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by };
}

} // namespace

void PageReading::inTurn(std::size_t count, const std::function<void(std::size_t)>& job)
{
    for (std::size_t i = 0; i < count; ++i)
        job(i);
}

PageReading::PageReading(GreyImage grey)
    : plan_(RecognitionPrep::plan(grey))
{
    page_ = RecognitionPrep::prepared(std::move(grey), plan_);
    ppi_ = std::max(1, static_cast<int>(std::lround(screenPpi * plan_.scale)));
}

void PageReading::cut(int maxBands, const ForEach& forEach)
{
    // First the page as a whole, in bands cut between lines and read at once, each without its
    // blank rows; bands without ink aren't read at all. On a large image each band's columns are
    // read apart, cut at the gutters between them: the engine can't run two columns together
    // then, and the smaller pieces, largest first, keep every thread busy to the end. The bands
    // are trimmed and cut on the threads at once, which costs next to nothing.
    // Areas of the other ground (a terminal beside light windows) are read apart in the same way,
    // turned into dark ink on white, and blanked on the page: there they hide the blank rows
    // between its lines, and the engine reads light text on dark doubtfully or not at all.
    const bool large = static_cast<std::int64_t>(page_.width) * page_.height >= bandedPixels;
    const int bandCount = large ? maxBands : 1;
    // The grounds and the pictures are looked for at once; both only read the image.
    RecognitionPrep::Grounds grounds;
    std::vector<RecognitionPrep::Picture> pictures;
    forEach(2, [&](std::size_t i) {
        if (i == 0)
            grounds = RecognitionPrep::grounds(
                page_, static_cast<int>(areaWidth * plan_.scale), static_cast<int>(areaHeight * plan_.scale));
        else
            pictures = RecognitionPrep::pictures(page_, static_cast<int>(pictureSide * plan_.scale));
    });
    areas_ = std::move(grounds.areas);
    // A picture inside an area of the other ground is read with the area, not the page.
    std::erase_if(pictures, [&](const RecognitionPrep::Picture& picture) {
        return std::any_of(
            areas_.begin(), areas_.end(), [&](const PixelRect& area) { return mostlyOverlap(picture.box, area); });
    });
    if (grounds.darkPage) {
        // The plan turned the image by its commoner ground, but the page is the other one: light
        // windows covering most of a dark desktop.
        for (std::uint8_t& g : page_.pixels)
            g = static_cast<std::uint8_t>(255 - g);
        plan_.invert = !plan_.invert;
    }
    for (const PixelRect& area : areas_) {
        GreyImage& own = areaImages_.emplace_back(GreyImage {
            area.width, area.height, std::vector<std::uint8_t>(static_cast<std::size_t>(area.width) * area.height) });
        for (int y = 0; y < area.height; ++y) {
            std::uint8_t* ground = page_.row(area.y + y) + area.x;
            std::transform(ground, ground + area.width, own.row(y), [](std::uint8_t g) { return 255 - g; });
            std::fill_n(ground, area.width, 255);
        }
    }
    // A photo standing apart is blanked before reading: there is no text in it, and its grain
    // only costs the engine time and gives stray characters.
    for (const RecognitionPrep::Picture& picture : pictures)
        if (picture.framed)
            for (int y = picture.box.y; y < picture.box.y + picture.box.height; ++y)
                std::fill_n(page_.row(y) + picture.box.x, picture.box.width, 255);
    std::erase_if(pictures, [](const RecognitionPrep::Picture& picture) { return picture.framed; });
    int lineHeight = static_cast<int>(std::lround((plan_.lineHeight > 0 ? plan_.lineHeight : 14) * plan_.scale));
    // The plan measured its line height across the areas too, whose grounds hide the blank rows
    // between lines: the page alone is measured again.
    if (!areas_.empty())
        if (const int measured = RecognitionPrep::plan(page_).lineHeight; measured > 0)
            lineHeight = measured;
    lineHeight_ = std::max(8, lineHeight);

    // The page and each area get bands in proportion to the strokes they hold, what reading them
    // takes: a terminal packed with text beside sparse windows is cut finer than its height says.
    std::vector<const GreyImage*> images { &page_ };
    std::vector<PixelRect> offsets { {} };
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        images.push_back(&areaImages_[i]);
        offsets.push_back({ areas_[i].x, areas_[i].y, 0, 0 });
    }
    std::vector<std::int64_t> strokes(images.size(), 0);
    if (images.size() > 1)
        forEach(images.size(), [&](std::size_t i) { strokes[i] = RecognitionPrep::strokes(*images[i]); });
    const std::int64_t allStrokes = std::accumulate(strokes.begin(), strokes.end(), std::int64_t { 0 });
    struct Source {
        const GreyImage* image = nullptr;
        RecognitionPrep::Band band;
        PixelRect offset;
    };
    std::vector<Source> sources;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int count = images.size() == 1 || allStrokes == 0
            ? bandCount
            : std::max(1, static_cast<int>(std::lround(static_cast<double>(bandCount) * strokes[i] / allStrokes)));
        for (const RecognitionPrep::Band& band : RecognitionPrep::bands(*images[i], count, minBandRows))
            sources.push_back({ images[i], band, offsets[i] });
    }
    std::vector<std::vector<Piece>> bandPieces(sources.size());
    forEach(sources.size(), [&](std::size_t i) {
        const GreyImage& image = *sources[i].image;
        const std::optional<RecognitionPrep::Band> inked = RecognitionPrep::inked(image, sources[i].band);
        if (!inked)
            return;
        std::vector<RecognitionPrep::Column> columns;
        if (large)
            columns = RecognitionPrep::columns(image, *inked, gutterLines * lineHeight_);
        // A band with ink is read whole when its columns can't be told apart.
        if (columns.empty())
            columns = { { 0, image.width, 0 } };
        for (const RecognitionPrep::Column& column : columns)
            bandPieces[i].push_back(
                { &image, { column.left, inked->top, column.width, inked->height }, sources[i].offset, column.ink });
    });
    for (std::vector<Piece>& some : bandPieces)
        pieces_.insert(pieces_.end(), some.begin(), some.end());
    order_.resize(pieces_.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(
        order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return pieces_[a].work > pieces_[b].work; });
    // A piece is read as a block of lines, but one beside a photo after the engine's layout pass,
    // which sets pictures aside: read as lines, their grain gives stray characters.
    for (Piece& piece : pieces_) {
        const PixelRect at { piece.offset.x + piece.region.x, piece.offset.y + piece.region.y, piece.region.width,
            piece.region.height };
        piece.layoutFirst = piece.image == &page_
            && std::any_of(pictures.begin(), pictures.end(),
                [&](const RecognitionPrep::Picture& picture) { return !intersection(at, picture.box).isEmpty(); });
    }
}

void PageReading::takeFirstReading(std::vector<std::vector<ReadLine>> found)
{
    found_ = std::move(found);
}

std::vector<std::size_t> PageReading::doubtfulPieces() const
{
    // A piece with doubtful lines is read again the other way: as lines across its whole width
    // they can run into another window beside it, and the layout pass splits a table or a
    // terminal's columns into scraps.
    std::vector<std::size_t> redo;
    for (std::size_t i = 0; i < found_.size(); ++i)
        if (std::any_of(found_[i].begin(), found_[i].end(),
                [](const ReadLine& line) { return line.confidence < minLineConfidence; }))
            redo.push_back(i);
    return redo;
}

void PageReading::takeOtherReading(std::size_t piece, std::vector<ReadLine> lines)
{
    if (piece < found_.size() && sureCharacters(lines) > sureCharacters(found_[piece]))
        found_[piece] = std::move(lines);
}

const std::vector<PageReading::Look>& PageReading::planLooks()
{
    // Where the image has areas of both grounds, the lines read measure their height better than
    // the rows of ink across them.
    if (!areas_.empty()) {
        std::vector<int> heights;
        for (const std::vector<ReadLine>& lines : found_)
            for (const ReadLine& line : lines)
                if (line.confidence >= minLineConfidence)
                    heights.push_back(line.box.height);
        if (heights.size() >= 3) {
            std::nth_element(
                heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
            lineHeight_ = std::max(8, heights[heights.size() / 2]);
        }
    }
    // The areas go back onto the page as read, dark ink on white, for the second look.
    for (std::size_t i = 0; i < areas_.size(); ++i)
        for (int y = 0; y < areaImages_[i].height; ++y)
            std::copy_n(areaImages_[i].row(y), areaImages_[i].width, page_.row(areas_[i].y + y) + areas_[i].x);

    // Then a second look at what the layout pass couldn't read with confidence or didn't see: a
    // light label on a coloured button, faint captions, a lone word or letter. Each is cut out,
    // turned into dark ink on white at full contrast and read as a line (or a block, when taller).
    std::vector<PixelRect> doubtful;
    for (std::vector<ReadLine>& lines : found_)
        for (ReadLine& line : lines) {
            if (line.confidence >= minLineConfidence)
                sure_.push_back(std::move(line));
            else
                doubtful.push_back(line.box);
        }
    found_.clear();
    // A cell holding any of a read line's ink has its centre within half a cell of the line.
    const int cell = std::clamp(lineHeight_ / 2, 4, 16);
    std::vector<PixelRect> read;
    for (const ReadLine& line : sure_)
        read.push_back(grownBy(line.box, cell / 2 + 1));
    std::vector<PixelRect> again = doubtful;
    for (const PixelRect& box : doubtful)
        read.push_back(grownBy(box, cell / 2 + 1));
    for (const PixelRect& box : RecognitionPrep::unreadInk(page_, read, cell, 6 * lineHeight_, mostSecondLooks))
        again.push_back(box);
    if (again.size() > mostSecondLooks)
        again.resize(mostSecondLooks);
    looks_.clear();
    for (const PixelRect& box : again)
        looks_.push_back({ box, box.height <= 2 * lineHeight_ });
    return looks_;
}

PageReading::Crop PageReading::crop(const Look& look) const
{
    const int margin = std::max(4, lineHeight_ / 2);
    return { RecognitionPrep::normalizedCrop(page_, grownBy(look.box, 2), margin),
        { look.box.x - 2 - margin, look.box.y - 2 - margin, 0, 0 } };
}

std::vector<RecognizedLine> PageReading::lines(std::vector<std::vector<ReadLine>> looked)
{
    // A box can be looked at twice (a doubtful line and the ink around it): a line already read
    // in the same place isn't read again. A mark or two needs more certainty: the edges of a
    // photo read as a lone letter or sign at middling confidence.
    std::vector<ReadLine> sure = std::move(sure_);
    for (std::vector<ReadLine>& some : looked)
        for (ReadLine& line : some)
            if (line.confidence >= (visibleCharacters(line.text) <= 2 ? minMarkConfidence : minLineConfidence)
                && std::none_of(sure.begin(), sure.end(),
                    [&](const ReadLine& other) { return mostlyOverlap(line.box, other.box); }))
                sure.push_back(std::move(line));

    const double width = page_.width;
    const double height = page_.height;
    std::vector<RecognizedLine> out;
    out.reserve(sure.size());
    for (ReadLine& line : sure) {
        RecognizedLine recognized;
        recognized.text = std::move(line.text);
        recognized.x = line.box.x / width;
        recognized.midY = 1 - (line.box.y + line.box.height / 2.0) / height;
        recognized.height = line.box.height / height;
        out.push_back(std::move(recognized));
    }
    return out;
}

} // namespace zorv
