/*
 * Checks the image steps RecognitionPrep offers: grey conversion over white, a plan of scale,
 * inversion and line height, and preparing an image to that plan. It also covers cutting into
 * bands and columns only between lines, trimming bands to their ink, and finding unread ink,
 * grounds of the other polarity, pictures, and normalised dark-on-white crops. The page helper
 * draws evenly spaced bars of ink dotted every third column, so the ground stays the larger class.
 * Together with the shared GreyPages helpers it builds screens whose lines, gutters and windows
 * lie at known pixels.
 */
#include "core/text/RecognitionPrep.h"

#include "support/GreyPages.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <numeric>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A page of `lines` bars of ink `lineHeight` rows tall, one line height apart, on a ground.
GreyImage page(int width, int height, int lineHeight, int lines, std::uint8_t ground, std::uint8_t ink)
{
    GreyImage image { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, ground) };
    // Line l covers rows lineHeight × (2l + 1) up to lineHeight × (2l + 2), e.g. for 14 these are
    // rows 14 to 27, then 42 to 55. Rows past the image are cut off.
    for (int l = 0; l < lines; ++l)
        for (int y = lineHeight + l * 2 * lineHeight; y < lineHeight * 2 + l * 2 * lineHeight && y < height; ++y)
            for (int x = 10; x < width - 10; x += 3) // glyph-like: ink with gaps, the ground stays the larger class
                image.row(y)[x] = ink;
    return image;
}

TEST(RecognitionPrep, GreyIsLuminanceOverWhite)
{
    RgbaImage image = RgbaImage::blank(5, 1);
    // White, black, transparent, red, and black at half cover (half way to white).
    const std::uint8_t pixels[] = { 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 128 };
    std::copy(std::begin(pixels), std::end(pixels), image.pixels.begin());
    const GreyImage grey = RecognitionPrep::grey(image);
    // Red gives about 0.299 × 255 = 76. Black at alpha 128 over white lands at 255 × (1 - 128/255)
    // = 127, and full transparency shows the white.
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t> { 255, 0, 255, 76, 127 }));
    // An empty RGBA image gives an empty grey one.
    EXPECT_TRUE(RecognitionPrep::grey(RgbaImage {}).isEmpty());

    // Memory handed in is written over whatever it held, and used when it is large enough.
    for (const std::size_t size : { 2u, 5u, 64u }) {
        // The 2-byte buffer is too small for 5 pixels, so only the 5- and 64-byte ones must be
        // used in place. Every result must still equal the fresh conversion despite the 0xAB
        // filler.
        std::vector<std::uint8_t> memory(size, 0xAB);
        const std::uint8_t* given = memory.data();
        const GreyImage reused = RecognitionPrep::grey(image, std::move(memory));
        EXPECT_EQ(reused, grey) << size;
        if (size >= 5) {
            EXPECT_EQ(reused.pixels.data(), given) << size;
        }
    }
}

TEST(RecognitionPrep, PlanFollowsTheMeasuredGroundAndLineHeight)
{
    struct Row {
        const char* name;
        GreyImage image;
        RecognitionPlan expected;
    };
    // Plans read {scale, invert, line height}. Bars of 13 rows stay at scale 1, 10 rows get 1.5, 7
    // get 2.5, and 3 reach the cap of 4. A blank image measures height 0 and stays at 1.
    // Light-on-dark bars set invert, and grey 110 on 140 is still measured.
    const Row rows[] = {
        { "blank_is_left_alone", GreyImage { 200, 100, std::vector<std::uint8_t>(20000, 255) }, { 1, false, 0 } },
        { "large_dark_on_light_left_alone", page(600, 400, 40, 3, 250, 20), { 1, false, 40 } },
        { "twelve_pixel_type_reads_as_it_is", page(600, 100, 13, 2, 250, 20), { 1, false, 13 } },
        { "eleven_pixel_type_half_again", page(600, 100, 10, 2, 250, 20), { 1.5, false, 10 } },
        { "tiny_type_in_half_steps", page(600, 100, 7, 3, 240, 40), { 2.5, false, 7 } },
        { "smallest_capped", page(600, 100, 3, 3, 240, 40), { 4, false, 3 } },
        { "light_on_dark_inverted", page(600, 400, 40, 3, 30, 220), { 1, true, 40 } },
        { "low_contrast_grey_on_grey", page(600, 100, 10, 2, 140, 110), { 1.5, false, 10 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecognitionPrep::plan(row.image), row.expected);
    }
}

TEST(RecognitionPrep, HugeAreasAreScaledDownToTheBound)
{
    // 12000 rows of 8-row bars: despite the small type, the plan scales down, not up.
    const GreyImage tall = page(1920, 12000, 8, 300, 255, 0);
    const RecognitionPlan plan = RecognitionPrep::plan(tall);
    EXPECT_LT(plan.scale, 1);
    const GreyImage prepared = RecognitionPrep::prepared(tall, plan);
    // The prepared area may exceed maxPixels by at most 20000 pixels.
    EXPECT_LE(static_cast<std::int64_t>(prepared.width) * prepared.height, RecognitionPrep::maxPixels + 20000);
    // The buffer must match the new width and height exactly.
    EXPECT_EQ(prepared.pixels.size(), static_cast<std::size_t>(prepared.width) * prepared.height);
}

TEST(RecognitionPrep, PreparedImageIsInvertedAndResizedAsPlanned)
{
    GreyImage image { 2, 2, { 0, 255, 255, 0 } };
    const GreyImage inverted = RecognitionPrep::prepared(image, { 1, true, 0 });
    // Inversion maps each value v to 255 - v.
    EXPECT_EQ(inverted.pixels, (std::vector<std::uint8_t> { 255, 0, 0, 255 }));

    const GreyImage doubled = RecognitionPrep::prepared(image, { 2, false, 0 });
    ASSERT_EQ(doubled.width, 4);
    ASSERT_EQ(doubled.height, 4);
    EXPECT_EQ(doubled.row(0)[0], 0); // corners keep their values
    EXPECT_EQ(doubled.row(0)[3], 255);
    EXPECT_EQ(doubled.row(3)[3], 0);

    const GreyImage flat { 4, 4, std::vector<std::uint8_t>(16, 90) };
    // Halving a flat image keeps its value.
    const GreyImage halved = RecognitionPrep::prepared(flat, { 0.5, false, 0 });
    EXPECT_EQ(halved, (GreyImage { 2, 2, std::vector<std::uint8_t>(4, 90) }));
    // Scale 0.01 would round to zero, yet at least one pixel stays each way.
    const GreyImage tiny = RecognitionPrep::prepared(flat, { 0.01, false, 0 });
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::inkIn;
using test::photo;
using test::plain;
using test::Window;
using test::window;

TEST(RecognitionPrep, BandsCoverTheImageAndCutOnlyBetweenLines)
{
    struct Row {
        const char* name;
        GreyImage image;
        int count;
        int minHeight;
        std::size_t expectedBands;
    };
    // minHeight 200 and count 4 split the 1080-row screen into four. A count of 1, a page too
    // short for more bands of the minimum height, or an image with no blank row give one band. An
    // empty image gives none.
    const Row rows[] = {
        { "screen_of_lines_in_four", page(1920, 1080, 14, 38, 250, 20), 4, 200, 4 },
        { "asked_for_one", page(1920, 1080, 14, 38, 250, 20), 1, 200, 1 },
        { "too_short_to_split", page(600, 300, 14, 10, 250, 20), 4, 200, 1 },
        { "no_blank_row_anywhere", GreyImage { 400, 1000, std::vector<std::uint8_t>(400000, 0) }, 4, 200, 1 },
        { "empty", GreyImage {}, 4, 200, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bands = RecognitionPrep::bands(row.image, row.count, row.minHeight);
        ASSERT_EQ(bands.size(), row.expectedBands);
        int next = 0;
        for (const RecognitionPrep::Band& band : bands) {
            EXPECT_EQ(band.top, next) << "bands follow each other without gaps";
            EXPECT_GT(band.height, 0);
            if (band.top > 0) {
                // The cut row holds no ink: every pixel of it is the ground.
                const std::uint8_t* cut = row.image.row(band.top);
                // Every pixel above 127 counts as ground on these light pages.
                EXPECT_TRUE(std::all_of(cut, cut + row.image.width, [](std::uint8_t g) { return g > 127; }));
            }
            next = band.top + band.height;
        }
        EXPECT_EQ(next, row.image.height);
    }
}

TEST(RecognitionPrep, BandsShareTheTextOutNotTheRows)
{
    // A 1080-row screen blank down to row 560, then 18 lines of text: cut by rows, the upper
    // bands would hold nothing to read while the lower ones hold it all.
    GreyImage image { 1920, 1080, std::vector<std::uint8_t>(1920u * 1080u, 250) };
    constexpr int kFirst = 560, kLineHeight = 14, kPitch = 28, kLines = 18;
    for (int l = 0; l < kLines; ++l)
        for (int y = kFirst + l * kPitch; y < kFirst + l * kPitch + kLineHeight; ++y)
            for (int x = 10; x < 1900; x += 3)
                image.row(y)[x] = 20;
    // The minimum height here is 100.
    const auto bands = RecognitionPrep::bands(image, 4, 100);
    ASSERT_EQ(bands.size(), 4u);
    std::vector<int> lines;
    for (const RecognitionPrep::Band& band : bands) {
        int count = 0;
        for (int l = 0; l < kLines; ++l) {
            const int top = kFirst + l * kPitch;
            // A line counts for a band only when all 14 of its rows fall inside it.
            if (top >= band.top && top + kLineHeight <= band.top + band.height)
                ++count;
        }
        lines.push_back(count);
    }
    EXPECT_EQ(std::accumulate(lines.begin(), lines.end(), 0), kLines) << "no line is cut";
    const auto [fewest, most] = std::minmax_element(lines.begin(), lines.end());
    EXPECT_GE(*fewest, 4) << "every band has its share";
    // Bands differ by at most one line: 18 over 4 gives 4 or 5 each.
    EXPECT_LE(*most - *fewest, 1);
    // Each row of a line crosses into and out of its 630 strokes; the blank rows don't count.
    EXPECT_EQ(RecognitionPrep::strokes(image), std::int64_t { kLines } * kLineHeight * 630 * 2);
    // Strokes start at x 10 and step by 3 below 1900, 630 per row. So the count is 18 × 14 × 630 ×
    // 2 = 317520.
    EXPECT_EQ(RecognitionPrep::strokes(GreyImage {}), 0);

    // Without strokes the cuts fall by rows.
    const GreyImage blank { 800, 1000, std::vector<std::uint8_t>(800u * 1000u, 250) };
    // With no strokes to share, 1000 rows split evenly into four bands of 250.
    EXPECT_EQ(RecognitionPrep::bands(blank, 4, 100),
        (std::vector<RecognitionPrep::Band> { { 0, 250 }, { 250, 250 }, { 500, 250 }, { 750, 250 } }));
}

TEST(RecognitionPrep, BandsLoseTheirBlankRowsAndBlankBandsGo)
{
    GreyImage image = plain(300, 200, 250);
    inkIn(image, { 20, 80, 200, 14 }, 20);
    // The band covers the whole 200-row image.
    const auto trimmed = RecognitionPrep::inked(image, { 0, 200 });
    ASSERT_TRUE(trimmed);
    // Ink at rows 80 to 93 with 4 rows on each side gives top 76 and height 14 + 8 = 22.
    EXPECT_EQ(*trimmed, (RecognitionPrep::Band { 76, 22 })) << "the ink and a margin of 4 rows";
    EXPECT_FALSE(RecognitionPrep::inked(image, { 0, 70 })) << "nothing but ground";
    // An all-black image has no ink set against a ground.
    EXPECT_FALSE(RecognitionPrep::inked(plain(300, 200, 0), { 0, 200 }));
    // Faint ink is ink where nothing stronger is near.
    GreyImage faint = plain(300, 200, 255);
    inkIn(faint, { 20, 150, 100, 12 }, 0xAA);
    const auto faintBand = RecognitionPrep::inked(faint, { 100, 100 });
    ASSERT_TRUE(faintBand);
    // Faint 0xAA bars at rows 150 to 161 still count, so the band starts 4 rows above, at 146.
    EXPECT_EQ(faintBand->top, 146);
}

// `boxes` of glyph-like ink on a light ground of 1000 x 100.
GreyImage inkedBoxes(std::initializer_list<PixelRect> boxes)
{
    GreyImage image = plain(1000, 100, 250);
    for (const PixelRect& box : boxes)
        inkIn(image, box, 20);
    return image;
}

TEST(RecognitionPrep, BandsSplitIntoColumnsAtGuttersOnly)
{
    using Column = RecognitionPrep::Column;
    // Each box's ink is one stroke every third column, 20 rows tall.
    struct Row {
        const char* name;
        GreyImage image;
        int minGutter;
        std::vector<Column> expected;
    };
    // Columns read {x, width, strokes}. Each spans its ink widened by 4 on each side, clipped at
    // the image edge, so strokes from 40 to 337 give 36 and width 306. The count is one per stroke
    // per row, 100 × 20. A gap under minGutter, like the 50 between the two words, joins them, and
    // a title across the gutter joins the whole band.
    const Row rows[] = {
        { "two_columns", inkedBoxes({ { 40, 20, 300, 20 }, { 600, 20, 300, 20 } }), 60,
            { { 36, 306, 100 * 20 }, { 596, 306, 100 * 20 } } },
        { "words_apart_less_than_a_gutter", inkedBoxes({ { 40, 20, 100, 20 }, { 190, 20, 100, 20 } }), 60,
            { { 36, 258, 2 * 34 * 20 } } },
        { "a_title_across_the_gutter", inkedBoxes({ { 40, 10, 300, 20 }, { 600, 10, 300, 20 }, { 40, 60, 860, 10 } }),
            60, { { 36, 867, 200 * 20 + 287 * 10 } } },
        // Gutters narrower than two margins: each column gets half of the gap.
        { "margins_meet_in_the_gutter", inkedBoxes({ { 40, 20, 1, 20 }, { 46, 20, 1, 20 } }), 4,
            { { 36, 7, 20 }, { 43, 8, 20 } } },
        { "ink_to_the_edges", inkedBoxes({ { 0, 20, 100, 20 }, { 900, 20, 100, 20 } }), 60,
            { { 0, 104, 34 * 20 }, { 896, 104, 34 * 20 } } },
        { "blank", inkedBoxes({}), 60, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecognitionPrep::columns(row.image, { 0, 100 }, row.minGutter), row.expected);
    }
    // Only the band's rows count: below the title the two columns stand apart.
    const GreyImage titled = inkedBoxes({ { 40, 50, 300, 20 }, { 600, 50, 300, 20 }, { 40, 10, 860, 10 } });
    // Rows 40 to 99 take in only the two columns, not the title.
    EXPECT_EQ(RecognitionPrep::columns(titled, { 40, 60 }, 60).size(), 2u);
    EXPECT_TRUE(RecognitionPrep::columns(titled, { 95, 5 }, 60).empty()) << "ground alone";
    EXPECT_TRUE(RecognitionPrep::columns(titled, { 200, 50 }, 60).empty()) << "outside the image";
}

TEST(RecognitionPrep, UnreadInkIsFoundInEitherPolarityButNotWhereReadOrInPictures)
{
    GreyImage image = plain(400, 300, 245);
    inkIn(image, { 20, 20, 120, 14 }, 20); // read already
    inkIn(image, { 20, 60, 120, 14 }, 0xAA); // faint caption
    // A dark button with a light label.
    for (int y = 100; y < 140; ++y)
        std::fill(image.row(y) + 200, image.row(y) + 360, std::uint8_t(60));
    // Light strokes on the dark button make ink of the opposite polarity.
    inkIn(image, { 230, 112, 100, 14 }, 250);
    // A picture: a gradient with grain.
    for (int y = 180; y < 300; ++y)
        for (int x = 0; x < 160; ++x)
            image.row(y)[x] = static_cast<std::uint8_t>(60 + x / 2 + ((x * 7 + y * 13) % 41));
    image.row(250)[300] = 0; // a stray dot

    // The read box encloses the line at 20, 20 with a few pixels to spare.
    const auto boxes = RecognitionPrep::unreadInk(image, { { 16, 16, 130, 22 } }, 8, 120, 10);
    const auto contains = [&](PixelRect outer, PixelRect inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
            && inner.y + inner.height <= outer.y + outer.height;
    };
    const auto found = [&](PixelRect what) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const PixelRect& box) { return contains(box, what); });
    };
    // A found box need only contain a core of each text, a few pixels in from its edges.
    EXPECT_TRUE(found({ 24, 64, 110, 8 })) << "the faint caption";
    EXPECT_TRUE(found({ 232, 114, 96, 10 })) << "the button's label";
    for (const PixelRect& box : boxes) {
        EXPECT_FALSE(contains(box, { 30, 24, 80, 6 })) << "the line read already";
        EXPECT_LE(box.y + box.height, 190) << "nothing inside the picture (its edge may show) or at the stray dot";
    }
    // With the last argument 1, at most one box comes back.
    EXPECT_LE(RecognitionPrep::unreadInk(image, {}, 8, 120, 1).size(), 1u);
    // A flat mid-grey image has ink of neither polarity.
    EXPECT_TRUE(RecognitionPrep::unreadInk(plain(100, 100, 128), {}, 8, 120, 10).empty());
}

TEST(RecognitionPrep, GroundsFindTheWindowsOfTheOtherGroundToThePixel)
{
    struct Row {
        const char* name;
        std::uint8_t desktop;
        std::vector<Window> windows;
        bool darkPage;
        std::vector<PixelRect> areas;
    };
    const PixelRect terminal { 37, 21, 403, 133 }; // off the cells' grid on every side
    // Areas are the windows of the ground opposite the page's, boxed to the pixel, and darkPage
    // tells whether the page itself is dark. In terminals_filling_most_of_a_light_screen the
    // terminals cover most of the screen, yet the page stays light.
    const Row rows[] = {
        { "terminal_beside_a_dialog", 250, { { terminal, 30, 220 }, { { 470, 30, 300, 120 }, 246, 30 } }, false,
            { terminal } },
        { "dialog_on_a_dark_desktop", 40, { { terminal, 246, 30 } }, true, { terminal } },
        // Two terminals cover most of the screen; the light rest around them is the page.
        { "terminals_filling_most_of_a_light_screen", 250,
            { { { 0, 0, 430, 240 }, 30, 220 }, { { 470, 60, 330, 240 }, 30, 220 } }, false,
            { { 0, 0, 430, 240 }, { 470, 60, 330, 240 } } },
        { "a_dark_button_is_no_area", 250, { { { 100, 100, 150, 30 }, 60, 250 } }, false, {} },
        { "one_ground", 250, { { { 20, 20, 300, 200 }, 250, 30 } }, false, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage image = test::desktop(800, 300, row.desktop, row.windows);
        const RecognitionPrep::Grounds grounds = RecognitionPrep::grounds(image, 192, 48);
        EXPECT_EQ(grounds.darkPage, row.darkPage);
        EXPECT_EQ(grounds.areas, row.areas);
    }

    // A picture isn't a ground: a gradient with grain beside a terminal.
    GreyImage image = plain(800, 300, 250);
    // The gradient to the right spans both grounds, yet only the terminal is reported.
    window(image, terminal, 30, 220);
    for (int y = 0; y < 300; ++y)
        for (int x = 500; x < 800; ++x)
            image.row(y)[x] = static_cast<std::uint8_t>(20 + (x - 500) / 2 + ((x * 7 + y * 13) % 61));
    EXPECT_EQ(RecognitionPrep::grounds(image, 192, 48).areas, std::vector<PixelRect> { terminal });
    // An empty image gives no areas.
    EXPECT_TRUE(RecognitionPrep::grounds(GreyImage {}, 192, 48).areas.empty());
}

TEST(RecognitionPrep, PicturesAreFoundButNotTextOrSmallOnes)
{
    GreyImage image = plain(800, 300, 250);
    photo(image, { 21, 37, 240, 200 }); // off the cells' grid
    // A small one, an icon.
    for (int y = 40; y < 80; ++y)
        for (int x = 700; x < 740; ++x)
            image.row(y)[x] = static_cast<std::uint8_t>(60 + (x * 7 + y * 13) % 97);
    window(image, { 300, 20, 380, 260 }, 250, 30); // lines of text beside it
    // The framed photo is found exactly. The 40 × 40 icon and the window of text beside it give no
    // picture.
    EXPECT_EQ(RecognitionPrep::pictures(image, 96),
        (std::vector<RecognitionPrep::Picture> { { { 21, 37, 240, 200 }, true } }))
        << "a photo apart on the page is framed to the pixel";
    // Flat mid-grey and empty images hold no picture.
    EXPECT_TRUE(RecognitionPrep::pictures(plain(100, 100, 128), 96).empty());
    EXPECT_TRUE(RecognitionPrep::pictures(GreyImage {}, 96).empty());

    // Pictures that aren't framed keep a rough box, within a cell of their own: a photo with a
    // caption touching it, one with ink running off its edge, and an L of two photos around text
    // (their box would take the text with it).
    struct Row {
        const char* name;
        std::function<void(GreyImage&)> draw;
        PixelRect photo;
    };
    const Row rows[] = {
        { "caption_touching",
            [](GreyImage& page) {
                photo(page, { 21, 37, 240, 200 });
                inkIn(page, { 21, 237, 160, 14 }, 30);
            },
            { 21, 37, 240, 200 } },
        { "running_off_into_ink",
            [](GreyImage& page) {
                photo(page, { 21, 37, 240, 200 });
                for (int y = 37; y < 237; y += 2)
                    for (int x = 261; x < 270; ++x)
                        page.row(y)[x] = 30;
            },
            { 21, 37, 240, 200 } },
        { "an_l_around_text",
            [](GreyImage& page) {
                photo(page, { 21, 37, 240, 100 });
                photo(page, { 21, 137, 100, 100 });
                inkIn(page, { 140, 160, 100, 14 }, 30);
                inkIn(page, { 140, 190, 100, 14 }, 30);
            },
            { 21, 37, 240, 200 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage page = plain(800, 300, 250);
        row.draw(page);
        const auto found = RecognitionPrep::pictures(page, 96);
        // Each drawing must yield one picture, the caption or the text between the photos not
        // splitting or adding one.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].framed);
        // Unframed pictures need only come within 16 pixels of each edge.
        EXPECT_NEAR(found[0].box.x, row.photo.x, 16);
        EXPECT_NEAR(found[0].box.y, row.photo.y, 16);
        EXPECT_NEAR(found[0].box.x + found[0].box.width, row.photo.x + row.photo.width, 16);
        EXPECT_NEAR(found[0].box.y + found[0].box.height, row.photo.y + row.photo.height, 16);
    }

    // A photo that runs off the image is framed by the image's edge.
    GreyImage edge = plain(400, 300, 250);
    // Its left and bottom edges are the image's own.
    photo(edge, { 0, 100, 200, 200 });
    EXPECT_EQ(RecognitionPrep::pictures(edge, 96),
        (std::vector<RecognitionPrep::Picture> { { { 0, 100, 200, 200 }, true } }));
}

TEST(RecognitionPrep, NormalizedCropsAreDarkInkOnWhiteAtFullContrast)
{
    struct Row {
        const char* name;
        std::uint8_t ground;
        std::uint8_t ink;
    };
    const Row rows[] = {
        { "dark_on_light", 240, 30 },
        { "light_on_dark", 40, 230 },
        { "faint_grey_on_white", 255, 0xAA },
        { "light_on_blue_button", 90, 255 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GreyImage image = plain(200, 60, row.ground);
        inkIn(image, { 10, 20, 150, 14 }, row.ink);
        // The crop is the box plus the margin on every side: 160 + 2 × 6 = 172 wide, 24 + 12 = 36
        // tall.
        const GreyImage crop = RecognitionPrep::normalizedCrop(image, { 5, 15, 160, 24 }, 6);
        ASSERT_EQ(crop.width, 172);
        ASSERT_EQ(crop.height, 36);
        EXPECT_EQ(crop.row(0)[0], 255) << "margin";
        // Crop (8, 10) is page (7, 19), ground just above and left of the ink.
        EXPECT_EQ(crop.row(10)[8], 255) << "ground";
        // Crop (11, 11) is page (10, 20), the first inked pixel, which must come out black
        // whatever the polarity.
        EXPECT_EQ(crop.row(6 + 5)[6 + 5], 0) << "ink";
    }
    // A flat image has no ink to normalise.
    EXPECT_TRUE(RecognitionPrep::normalizedCrop(plain(50, 50, 100), { 0, 0, 50, 50 }, 4).isEmpty());
    // A box wholly outside the image gives nothing.
    EXPECT_TRUE(RecognitionPrep::normalizedCrop(plain(50, 50, 100), { 60, 60, 10, 10 }, 4).isEmpty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
