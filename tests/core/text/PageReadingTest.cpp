/*
 * Drives PageReading through its calls in the order the code needs them. A reading is built from a
 * grey image and cut into pieces. It then takes one reading per piece with takeFirstReading and
 * may redo doubtful pieces with takeOtherReading. After that it plans second looks and finally
 * gives lines from one reading per look. The tests check that cut leaves a light page, lifts areas
 * of the other ground out as separate dark-on-light images, blanks photos standing apart, and
 * splits large pages into bands and columns with an order by work. They also check that running on
 * threads changes nothing, which reading of a redone piece is kept, which looked lines are added,
 * and the normalised coordinates of the result.
 */
#include "core/text/PageReading.h"

#include "support/GreyPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::inkIn;
using test::photo;
using test::plain;
using test::Window;
using test::window;

// Walks the box row by row and stops at the first row holding another value; an empty box gives
// true.
bool allOf(const GreyImage& image, PixelRect box, std::uint8_t value)
{
    for (int y = box.y; y < box.y + box.height; ++y)
        if (!std::all_of(
                image.row(y) + box.x, image.row(y) + box.x + box.width, [&](std::uint8_t g) { return g == value; }))
            return false;
    return true;
}

// Edges may touch, so a box equal to outer counts as inside.
bool inside(PixelRect inner, PixelRect outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

// Where a piece lies on the page.
PixelRect onPage(const PageReading::Piece& piece)
{
    // region is relative to the piece's own image, which sits at offset on the page, so the two
    // add; e.g. offset x 470 and region x 4 give page x 474.
    return { piece.offset.x + piece.region.x, piece.offset.y + piece.region.y, piece.region.width,
        piece.region.height };
}

TEST(PageReading, AreasOfTheOtherGroundAreReadApartAsDarkInkOnWhite)
{
    struct Row {
        const char* name;
        std::uint8_t desktop;
        std::vector<Window> windows;
        std::vector<PixelRect> areas;
        bool pageTurned; // the page proved to be of the ground the plan took for the ink's
    };
    // Its edges lie at odd pixels on every side, so the area must be found exactly and not to some
    // coarser step.
    const PixelRect terminal { 37, 21, 403, 133 };
    const Row rows[] = {
        { "light_text_on_a_dark_terminal", 250, { { terminal, 30, 220 }, { { 470, 30, 300, 120 }, 246, 30 } },
            { terminal }, false },
        { "dark_text_on_a_light_dialog_on_a_dark_desktop", 40,
            { { terminal, 246, 30 }, { { 470, 30, 300, 120 }, 40, 220 } }, { terminal }, false },
        { "light_windows_over_most_of_a_dark_desktop", 40,
            { { { 0, 0, 430, 240 }, 246, 30 }, { { 470, 60, 330, 240 }, 246, 30 } },
            { { 0, 0, 430, 240 }, { 470, 60, 330, 240 } }, true },
        { "one_ground_has_no_areas", 250, { { { 20, 20, 300, 200 }, 250, 30 } }, {}, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage image = test::desktop(800, 300, row.desktop, row.windows);
        const RecognitionPlan measured = RecognitionPrep::plan(image);
        PageReading reading(image);
        reading.cut(4);
        // The measured plan follows the whole image, while the reading's plan follows the ground
        // left once areas are lifted out. In these rows the two differ only when the areas cover
        // most of the image, as in the light windows on a dark desktop.
        EXPECT_EQ(reading.plan().invert, measured.invert != row.pageTurned);
        EXPECT_GT(reading.page().row(299)[799], 128) << "the page is a light ground";

        // One entry per lifted-out area, in the order its pieces come.
        std::vector<PixelRect> areas;
        for (const PageReading::Piece& piece : reading.pieces()) {
            // Pieces on the page itself are skipped; only lifted-out areas have an image of their
            // own.
            if (piece.image == &reading.page())
                continue;
            const GreyImage& area = *piece.image;
            const PixelRect box { piece.offset.x, piece.offset.y, area.width, area.height };
            // An area cut into several pieces repeats its box, so only a change of box starts a
            // new entry.
            if (areas.empty() || areas.back() != box)
                areas.push_back(box);
            // A piece's region must stay within the area image it points into.
            EXPECT_TRUE(inside(piece.region, { 0, 0, area.width, area.height }));
            EXPECT_FALSE(piece.layoutFirst);
            // Dark ink on a light ground, whichever way round the window showed it.
            EXPECT_GT(area.row(0)[0], 128);
            // Some pixel darker than mid-grey shows the ink survived being turned to
            // dark-on-light.
            EXPECT_LT(*std::min_element(area.pixels.begin(), area.pixels.end()), 128);
            // Blanked on the page until the second look.
            EXPECT_TRUE(allOf(reading.page(), box, 255));
        }
        EXPECT_EQ(areas, row.areas);

        // The second look finds them back on the page as read.
        reading.takeFirstReading(std::vector<std::vector<ReadLine>>(reading.pieces().size()));
        // With nothing read at all, planning looks still puts the areas back on the page, so their
        // boxes are no longer plain white.
        reading.planLooks();
        for (const PixelRect& area : row.areas)
            EXPECT_FALSE(allOf(reading.page(), area, 255));
    }
}

TEST(PageReading, PhotosApartAreBlankedAndTextBesideOthersIsReadAfterTheLayoutPass)
{
    struct Row {
        const char* name;
        std::function<void(GreyImage&)> draw;
        bool blanked;
    };
    // Its edges are off any round step, like the terminal above.
    const PixelRect picture { 21, 37, 240, 200 };
    const Row rows[] = {
        { "a_photo_apart", [&](GreyImage& page) { photo(page, picture); }, true },
        { "a_photo_with_a_caption_touching",
            [&](GreyImage& page) {
                photo(page, picture);
                inkIn(page, { 21, 237, 160, 14 }, 30);
            },
            false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage image = plain(800, 300, 250);
        window(image, { 300, 20, 380, 260 }, 250, 30);
        row.draw(image);
        PageReading reading(image);
        reading.cut(4);
        // A photo standing alone is painted white on the page. With a caption touching it, the
        // photo stays, and the single piece is marked to be read after the layout pass instead.
        EXPECT_EQ(allOf(reading.page(), picture, 255), row.blanked);
        ASSERT_EQ(reading.pieces().size(), 1u) << "a small page is read whole";
        EXPECT_EQ(reading.pieces()[0].layoutFirst, !row.blanked);
    }
}

TEST(PageReading, LargePagesAreCutIntoBandsAndColumnsLargestFirst)
{
    // Lines of 14 rows, 28 apart, in two columns; the left column runs longer.
    const auto columns = [](int width, int height, int leftLines, int rightLines) {
        // The left column spans x 20 to width/2 - 180 and the right starts at width/2 + 20, so a
        // 200-pixel gutter always separates them.
        GreyImage image = plain(width, height, 250);
        for (int l = 0; l < leftLines; ++l)
            inkIn(image, { 20, 20 + 28 * l, width / 2 - 200, 14 }, 20);
        for (int l = 0; l < rightLines; ++l)
            inkIn(image, { width / 2 + 20, 20 + 28 * l, width / 2 - 200, 14 }, 20);
        return image;
    };
    struct Row {
        const char* name;
        GreyImage image;
        int maxBands;
        std::size_t bands;
        std::size_t columns; // in each band
    };
    // A 1920 x 1080 screen splits into bands as asked and into columns even on one band. The 900 x
    // 600 page stays one piece, and a blank page gives no pieces at all.
    const Row rows[] = {
        { "screen_in_four_bands_of_two_columns", columns(1920, 1080, 36, 30), 4, 4, 2 },
        { "screen_on_one_thread_still_in_columns", columns(1920, 1080, 36, 30), 1, 1, 2 },
        { "small_page_whole", columns(900, 600, 20, 20), 4, 1, 1 },
        { "blank_page_has_nothing_to_read", plain(1920, 1080, 250), 4, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PageReading reading(row.image);
        reading.cut(row.maxBands);
        const std::vector<PageReading::Piece>& pieces = reading.pieces();
        // Pieces are stored band by band with the columns of a band side by side, so piece i is
        // band i / columns, column i % columns.
        ASSERT_EQ(pieces.size(), row.bands * row.columns);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Without areas of the other ground, every piece points into the page itself.
            EXPECT_EQ(pieces[i].image, &reading.page());
            if (i % row.columns != 0) {
                EXPECT_EQ(pieces[i].region.y, pieces[i - 1].region.y) << "columns of one band";
                // Strictly greater: columns of one band neither touch nor overlap.
                EXPECT_GT(pieces[i].region.x, pieces[i - 1].region.x + pieces[i - 1].region.width);
            } else if (i > 0) {
                // A band may start lower than the last one ends, since blank rows between bands
                // can be dropped.
                EXPECT_GE(pieces[i].region.y, pieces[i - 1].region.y + pieces[i - 1].region.height) << "bands down";
            }
        }
        // Every line lies whole in one piece.
        for (int column = 0; column < 2; ++column)
            for (int y = 20; y + 14 < row.image.height; y += 28) {
                // Line slots step by 28 as drawn. The pixel test skips slots where no line was
                // drawn, e.g. right-column slots past its 30 lines.
                const PixelRect line { 20 + column * (row.image.width / 2), y, row.image.width / 2 - 200, 14 };
                if (row.image.row(y)[line.x] != 20)
                    continue;
                EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(),
                    [&](const PageReading::Piece& piece) { return inside(line, onPage(piece)); }))
                    << "line at " << line.x << "," << line.y;
            }
        // The order holds every piece once, the most work first.
        std::vector<std::size_t> order = reading.order();
        // work must not rise along the order.
        for (std::size_t k = 1; k < order.size(); ++k)
            EXPECT_GE(pieces[order[k - 1]].work, pieces[order[k]].work);
        // Sorted, the order must read 0, 1, 2, …, so it names each piece exactly once.
        std::sort(order.begin(), order.end());
        for (std::size_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(order[k], k);
    }
}

TEST(PageReading, CutOnThreadsAsInTurn)
{
    // Every job on a thread of its own, started last to first.
    const PageReading::ForEach threads = [](std::size_t count, const std::function<void(std::size_t)>& job) {
        std::vector<std::thread> running;
        // i-- > 0 counts from count - 1 down to 0 without wrapping below zero, so the jobs start
        // in reverse.
        for (std::size_t i = count; i-- > 0;)
            running.emplace_back(job, i);
        for (std::thread& thread : running)
            thread.join();
    };
    // A dark window, a light window and a photo give the cut areas, pictures and bands to spread
    // over jobs.
    GreyImage image = plain(1920, 1080, 250);
    window(image, { 0, 0, 900, 600 }, 30, 220);
    window(image, { 1000, 100, 800, 900 }, 246, 30);
    photo(image, { 100, 700, 300, 300 });
    PageReading inTurn(image);
    inTurn.cut(4);
    PageReading atOnce(image);
    atOnce.cut(4, threads);
    // The result must not depend on the order the jobs ran in.
    EXPECT_EQ(atOnce.page(), inTurn.page());
    EXPECT_EQ(atOnce.plan(), inTurn.plan());
    EXPECT_EQ(atOnce.order(), inTurn.order());
    ASSERT_EQ(atOnce.pieces().size(), inTurn.pieces().size());
    ASSERT_GT(inTurn.pieces().size(), 2u);
    for (std::size_t i = 0; i < inTurn.pieces().size(); ++i) {
        const PageReading::Piece& a = atOnce.pieces()[i];
        const PageReading::Piece& b = inTurn.pieces()[i];
        // Images are compared by content, since each reading holds its own.
        EXPECT_EQ(*a.image, *b.image);
        EXPECT_EQ(a.region, b.region);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.work, b.work);
        EXPECT_EQ(a.layoutFirst, b.layoutFirst);
    }
}

// A page of 1000 x 500 with a line of ink at the top, read at its own size; its pieces read
// `first`.
std::unique_ptr<PageReading> readPage(std::vector<std::vector<ReadLine>> first)
{
    GreyImage image = plain(1000, 500, 250);
    inkIn(image, { 100, 50, 300, 14 }, 20);
    // The image is moved in, and cut(1) keeps a single band.
    auto reading = std::make_unique<PageReading>(std::move(image));
    reading->cut(1);
    // first holds one list of lines per piece.
    reading->takeFirstReading(std::move(first));
    return reading;
}

// Keeps only the text, so comparisons ignore boxes and confidence.
std::vector<std::string> texts(const std::vector<RecognizedLine>& lines)
{
    std::vector<std::string> out;
    for (const RecognizedLine& line : lines)
        out.push_back(line.text);
    return out;
}

TEST(PageReading, PiecesWithDoubtfulLinesAreReadAgainAndTheSurerReadingStands)
{
    struct Row {
        const char* name;
        std::vector<ReadLine> first;
        std::vector<ReadLine> other;
        bool again;
        std::vector<std::string> expected;
    };
    const PixelRect a { 100, 50, 300, 14 };
    const PixelRect b { 100, 80, 300, 14 };
    // Confidence 40 is sure and 39 doubtful, so only a piece holding a line under 40 is redone.
    // The rows fit scoring each reading by the characters of its sure lines, with the other
    // reading replacing the first only when it scores higher. In the_other_reading_reads_more the
    // first scores 3 ('due') and the other 7 + 3 = 10. In the tie, 'due' against 'dew' is 3 to 3,
    // so the first stands. Lines under 40 are left out of the result, so 'abc' at 39 is dropped.
    const Row rows[] = {
        { "all_sure_not_read_again", { { "invoice total", a, 90 } }, {}, false, { "invoice total" } },
        { "just_sure_enough", { { "invoice total", a, 40 } }, {}, false, { "invoice total" } },
        { "the_other_reading_reads_more", { { "inv0ice", a, 30 }, { "due", b, 90 } },
            { { "invoice", a, 80 }, { "due", b, 90 } }, true, { "invoice", "due" } },
        { "the_other_reading_reads_less", { { "inv0ice", a, 30 }, { "shipping", b, 90 } },
            { { "invoice", a, 80 }, { "ship", b, 20 } }, true, { "shipping" } },
        { "a_tie_keeps_the_first", { { "abc", a, 39 }, { "due", b, 90 } }, { { "dew", a, 41 } }, true, { "due" } },
        // Characters count once however many bytes they take, and spaces not at all.
        { "accents_count_once", { { "abcd", a, 90 }, { "?", b, 10 } }, { { "ééé", a, 90 } }, true, { "abcd" } },
        { "spaces_dont_count", { { "abcd", a, 90 }, { "?", b, 10 } }, { { "a b c", a, 90 } }, true, { "abcd" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The page's one piece, and a second piece that read nothing.
        auto reading = readPage({ row.first, {} });
        // The second, empty piece has no doubtful line, so only piece 0 can be redone.
        const std::vector<std::size_t> redo = reading->doubtfulPieces();
        EXPECT_EQ(redo, row.again ? std::vector<std::size_t> { 0 } : std::vector<std::size_t> {});
        if (row.again)
            reading->takeOtherReading(0, row.other);
        // planLooks comes before lines. lines then gets one empty reading per look, so the looks
        // add nothing.
        const std::size_t looks = reading->planLooks().size();
        EXPECT_EQ(texts(reading->lines(std::vector<std::vector<ReadLine>>(looks))), row.expected);
    }
}

TEST(PageReading, SecondLooksGoToDoubtfulLinesAndInkNothingRead)
{
    GreyImage image = plain(1000, 500, 250);
    inkIn(image, { 100, 50, 300, 14 }, 20); // read with confidence
    inkIn(image, { 100, 100, 300, 14 }, 20); // read doubtfully
    inkIn(image, { 100, 150, 300, 60 }, 20); // a doubtful block
    inkIn(image, { 600, 300, 120, 14 }, 20); // missed by the layout pass
    PageReading reading(std::move(image));
    reading.cut(1);
    reading.takeFirstReading({ { { "sure", { 100, 50, 300, 14 }, 95 }, { "doubt", { 100, 100, 300, 14 }, 20 },
        { "block", { 100, 150, 300, 60 }, 10 } } });
    // Looks go first to the doubtful line and block in reading order. Ink no line covered comes
    // after them.
    const std::vector<PageReading::Look> looks = reading.planLooks();
    ASSERT_GE(looks.size(), 3u);
    // A doubtful line of one line's height keeps its box exactly.
    EXPECT_EQ(looks[0], (PageReading::Look { { 100, 100, 300, 14 }, true }));
    EXPECT_EQ(looks[1], (PageReading::Look { { 100, 150, 300, 60 }, false })) << "taller than two lines";
    EXPECT_TRUE(std::any_of(looks.begin() + 2, looks.end(), [](const PageReading::Look& look) {
        // The missed ink spans x 600 to 720 and y 300 to 314. A core a few pixels in from each
        // side must lie within one look.
        return inside({ 604, 302, 110, 10 }, look.box);
    })) << "the missed line";
    for (const PageReading::Look& look : looks)
        EXPECT_FALSE(inside({ 110, 52, 280, 10 }, look.box)) << "the sure line isn't looked at again";

    // A look is cut out with a margin, and knows where it lies on the page.
    const PageReading::Crop crop = reading.crop(looks[0]);
    ASSERT_FALSE(crop.image.isEmpty());
    const int margin = (crop.image.width - 304) / 2;
    EXPECT_GE(margin, 4);
    EXPECT_EQ(crop.origin.x, 100 - 2 - margin);
    EXPECT_EQ(crop.origin.y, 100 - 2 - margin);
    EXPECT_TRUE(reading.crop({ { 500, 400, 100, 30 }, true }).image.isEmpty()) << "blank ground";

    // However much was doubtful, only so many get a look.
    GreyImage busy = plain(1000, 500, 250);
    // Sixty doubtful lines in a 6 × 10 grid, each 150 wide and 160 apart, far more than may get a
    // look.
    std::vector<ReadLine> doubtful;
    for (int i = 0; i < 60; ++i)
        doubtful.push_back({ "?", { 10 + (i % 6) * 160, 10 + (i / 6) * 40, 150, 14 }, 5 });
    PageReading many(std::move(busy));
    many.cut(1);
    many.takeFirstReading({ doubtful });
    // planLooks stops at mostSecondLooks however many lines are doubtful.
    EXPECT_EQ(many.planLooks().size(), PageReading::mostSecondLooks);
}

TEST(PageReading, LooksAddOnlyLinesSureEnoughAndNotReadAlready)
{
    const PixelRect read { 100, 50, 300, 14 };
    struct Row {
        const char* name;
        ReadLine looked;
        bool kept;
    };
    // A looked word needs confidence 40 and a lone mark 70. Two marks at 65 are still refused
    // while three at 45 are kept. A looked line also goes when at least half of it lies over a
    // line already read. The box at x 250 shares 150 of its 300 columns with the read line at 100
    // to 400 and is refused; at x 251 it shares 149 and is kept.
    const Row rows[] = {
        { "a_word_sure_enough", { "word", { 100, 300, 80, 14 }, 40 }, true },
        { "a_word_too_doubtful", { "word", { 100, 300, 80, 14 }, 39 }, false },
        { "a_lone_mark_at_middling_confidence", { "a", { 100, 300, 10, 14 }, 69 }, false },
        { "a_lone_mark_sure", { "a", { 100, 300, 10, 14 }, 70 }, true },
        { "two_marks_apart", { "a b", { 100, 300, 30, 14 }, 65 }, false },
        { "three_marks", { "abc", { 100, 300, 30, 14 }, 45 }, true },
        { "the_sure_line_again", { "invoice", { 102, 48, 290, 16 }, 90 }, false },
        { "half_over_the_sure_line", { "invoice", { 250, 50, 300, 14 }, 90 }, false },
        { "less_than_half_over_it", { "invoice", { 251, 50, 300, 14 }, 90 }, true },
        { "just_beside_it", { "invoice", { 400, 50, 100, 14 }, 90 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto reading = readPage({ { { "invoice total", read, 90 } } });
        // One reading per planned look plus one more. The row's line rides in the extra last
        // entry, and lines still takes it.
        std::vector<std::vector<ReadLine>> looked(reading->planLooks().size() + 1);
        looked.back() = { row.looked };
        const auto lines = reading->lines(std::move(looked));
        std::vector<std::string> expected { "invoice total" };
        if (row.kept)
            expected.push_back(row.looked.text);
        EXPECT_EQ(texts(lines), expected);
    }

    // A box looked at twice gives its line once.
    auto reading = readPage({ { { "invoice total", read, 90 } } });
    // Looks must be planned before lines is called, even though their number is not used here.
    reading->planLooks();
    const ReadLine twice { "due", { 100, 300, 40, 14 }, 80 };
    // Two identical readings of one box give 'due' once.
    EXPECT_EQ(texts(reading->lines({ { twice }, { twice } })), (std::vector<std::string> { "invoice total", "due" }));
}

TEST(PageReading, LinesAreGivenInThePagesNormalisedCoordinates)
{
    struct Row {
        const char* name;
        int lineHeight; // of the page's ink
        PixelRect box; // in the prepared page
        RecognizedLine expected;
        int ppi;
    };
    // x is box.x over the page width, height is box height over page height, and midY runs up from
    // the bottom. At its own size: 100 / 1000 = 0.1, 20 / 500 = 0.04, and 1 - (50 + 10) / 500 =
    // 0.88. Scaled to 2000 x 1000: 0.05, 0.02 and 1 - 60 / 1000 = 0.94.
    const Row rows[] = {
        { "at_its_own_size", 14, { 100, 50, 300, 20 }, { "line", 0.1, 0.88, 0.04 }, 96 },
        // Small type is read at twice its size: the prepared page is 2000 x 1000.
        { "small_type_scaled_up", 8, { 100, 50, 300, 20 }, { "line", 0.05, 0.94, 0.02 }, 192 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage image = plain(1000, 500, 250);
        // Bars one line height apart fill the page, so the plan measures that height and picks the
        // scale from it.
        for (int y = 50; y < 450; y += 2 * row.lineHeight)
            inkIn(image, { 100, y, 600, row.lineHeight }, 20);
        PageReading reading(std::move(image));
        // ppi doubles with the doubled page, 96 to 192.
        EXPECT_EQ(reading.ppi(), row.ppi);
        reading.cut(1);
        reading.takeFirstReading({ { { "line", row.box, 90 } } });
        const std::size_t looks = reading.planLooks().size();
        const auto lines = reading.lines(std::vector<std::vector<ReadLine>>(looks));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, row.expected.text);
        EXPECT_DOUBLE_EQ(lines[0].x, row.expected.x);
        EXPECT_DOUBLE_EQ(lines[0].midY, row.expected.midY);
        EXPECT_DOUBLE_EQ(lines[0].height, row.expected.height);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
