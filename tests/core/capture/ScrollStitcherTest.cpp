/*
 * Tests the static frame comparisons of ScrollStitcher: the even-row mean difference, the
 * unchanged check, fixed header and footer rows, scrolled-or-in-place detection and the
 * scroll-offset search in its fast and plain forms. Scrolls are modelled by cutting two views from
 * one taller page with window, the newer one starting `shift` rows lower, so the true offset is
 * known in advance. Most tests are tables of Row cases run under SCOPED_TRACE so a failure names
 * its case. scrollOffsetPlain is the reference: every offset test checks both searches, and
 * FastSearchAgreesWithThePlainOne compares them on hundreds of random and awkward pages.
 */
#include "core/capture/ScrollStitcher.h"

#include "support/ScrollPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::numberedLinesPage;
using test::randomPage;
using test::uniform;
using test::window;

// Last argument of every scrollOffset call here: a shift is accepted only while its difference
// stays at or below this bound.
constexpr double kMismatch = 6.0; // as the scrolling capture uses it

// Frames that differ in size, hold fewer bytes than width times height, or have zero width are
// never compared: the difference is the maximum 255 in either argument order, they never count as
// unchanged, have no fixed rows and give no offset.
TEST(ScrollStitcher, FramesThatCannotBeComparedNeverMatch)
{
    const GrayFrame frame = randomPage(8, 60, 1);
    GrayFrame shortPixels = frame;
    // The frame still claims 8 by 60 but now holds one byte fewer, so only the buffer length shows
    // the mismatch.
    shortPixels.pixels.pop_back();
    GrayFrame zeroWidth { 0, 0, {} };
    struct Row {
        const char* name;
        GrayFrame other;
    };
    const std::vector<Row> rows = {
        { "narrower", randomPage(7, 60, 1) },
        { "shorter", randomPage(8, 59, 1) },
        { "pixels_missing", shortPixels },
        { "zero_width", zeroWidth },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 255 is the largest possible difference between two 8-bit values, so it doubles as the
        // result for frames that cannot be compared.
        EXPECT_EQ(ScrollStitcher::meanDifference(frame, row.other), 255.0);
        EXPECT_EQ(ScrollStitcher::meanDifference(row.other, frame), 255.0);
        EXPECT_FALSE(ScrollStitcher::isUnchanged(frame, row.other));
        EXPECT_EQ(ScrollStitcher::staticRows(frame, row.other, 1.0), (StaticRows { 0, 0 }));
        EXPECT_EQ(ScrollStitcher::scrollOffset(frame, row.other, 0, 0, std::nullopt, kMismatch), std::nullopt);
        EXPECT_EQ(ScrollStitcher::scrollOffsetPlain(frame, row.other, 0, 0, std::nullopt, kMismatch), std::nullopt);
    }
    // Width 4 but no rows: nothing is sampled, and the result is 255 rather than a mean over
    // nothing.
    const GrayFrame empty { 4, 0, {} };
    EXPECT_EQ(ScrollStitcher::meanDifference(empty, empty), 255.0);
}

TEST(ScrollStitcher, MeanDifferenceLooksAtEvenRowsOnly)
{
    const GrayFrame a = uniform(4, 5, 100);
    EXPECT_EQ(ScrollStitcher::meanDifference(a, a), 0.0);
    EXPECT_TRUE(ScrollStitcher::isUnchanged(a, a));

    // Only the odd rows change, and they are never sampled, so the mean stays 0.
    GrayFrame oddOnly = a; // rows 1 and 3 changed completely
    for (std::int64_t c = 0; c < 4; ++c)
        oddOnly.pixels[static_cast<std::size_t>(1 * 4 + c)] = oddOnly.pixels[static_cast<std::size_t>(3 * 4 + c)] = 255;
    EXPECT_EQ(ScrollStitcher::meanDifference(a, oddOnly), 0.0);

    // Rows 0, 2 and 4 are taken: 3 rows of 4 columns. A total of 6 is a mean of exactly 0.5.
    GrayFrame half = a;
    half.pixels[0] = 106;
    EXPECT_EQ(ScrollStitcher::meanDifference(a, half), 0.5);
    // Exactly 0.5 already counts as changed, so isUnchanged needs a mean strictly below 0.5.
    EXPECT_FALSE(ScrollStitcher::isUnchanged(a, half));
    half.pixels[0] = 105;
    // A difference of 5 gives 5 / 12, about 0.42, which passes the check.
    EXPECT_LT(ScrollStitcher::meanDifference(a, half), 0.5);
    EXPECT_TRUE(ScrollStitcher::isUnchanged(a, half));

    // The 255 result is also reached by real frames that differ as much as possible, not only by
    // frames that cannot be compared.
    EXPECT_EQ(ScrollStitcher::meanDifference(uniform(3, 3, 0), uniform(3, 3, 255)), 255.0);
}

TEST(ScrollStitcher, FixedRows)
{
    // A page with a 5-row header and a 7-row footer that stay while the middle scrolls.
    const GrayFrame page = randomPage(12, 400, 7);
    // Builds a 60-row view scrolled by `scroll`, then overwrites rows 0 to 4 with page rows 0 to 4
    // and rows 53 to 59 with page rows 353 to 359, so those rows match for every scroll value.
    const auto framed = [&](std::int64_t scroll) {
        GrayFrame frame = window(page, 100 + scroll, 60);
        for (std::int64_t r = 0; r < 5; ++r)
            std::copy(page.row(r), page.row(r) + 12, frame.pixels.begin() + r * 12);
        for (std::int64_t r = 53; r < 60; ++r)
            std::copy(page.row(r + 300), page.row(r + 300) + 12, frame.pixels.begin() + r * 12);
        return frame;
    };
    // Scrolling by 9 changes every middle row of random content, so the count stops at exactly 5
    // rows from the top and 7 from the bottom.
    EXPECT_EQ(ScrollStitcher::staticRows(framed(0), framed(9), 1.0), (StaticRows { 5, 7 }));

    // Identical frames: a third of the height each, rounded down.
    const GrayFrame ten = randomPage(5, 10, 3);
    EXPECT_EQ(ScrollStitcher::staticRows(ten, ten, 1.0), (StaticRows { 3, 3 }));
    // Height 2 gives a cap of 2 / 3 = 0, so even identical frames report no fixed rows.
    EXPECT_EQ(ScrollStitcher::staticRows(randomPage(5, 2, 3), randomPage(5, 2, 3), 1.0), (StaticRows { 0, 0 }));
    EXPECT_EQ(ScrollStitcher::staticRows(randomPage(5, 2, 3), randomPage(5, 2, 4), 1.0), (StaticRows { 0, 0 }));

    // The tolerance is inclusive: a row whose mean difference is exactly 1 still counts as fixed.
    GrayFrame a = uniform(4, 30, 50);
    GrayFrame b = a;
    for (std::int64_t c = 0; c < 4; ++c)
        b.pixels[static_cast<std::size_t>(0 * 4 + c)] = 51; // row 0 differs by 1
    for (std::int64_t c = 0; c < 4; ++c)
        b.pixels[static_cast<std::size_t>(2 * 4 + c)] = 52; // row 2 by 2
    b.pixels[static_cast<std::size_t>(29 * 4)] = 58; // last row: 8 over 4 columns = 2
    // With tolerance 1, rows 0 (off by 1) and 1 (equal) count and row 2 (off by 2) stops the top
    // count at 2; the last row's mean of 2 stops the bottom count at 0.
    EXPECT_EQ(ScrollStitcher::staticRows(a, b, 1.0), (StaticRows { 2, 0 }));
    // With tolerance 2 every row passes, so both counts hit the cap of 30 / 3 = 10.
    EXPECT_EQ(ScrollStitcher::staticRows(a, b, 2.0), (StaticRows { 10, 10 }));
}

// Two views of one random page, the newer one `shift` rows further down.
struct Shifted {
    GrayFrame prev;
    GrayFrame next;
};

// Row r of next equals row r + shift of prev for each r below height - shift, so the content moves
// up by exactly shift rows.
Shifted shiftedViews(std::int64_t width, std::int64_t height, std::int64_t shift, std::uint32_t seed)
{
    const GrayFrame page = randomPage(width, height + shift, seed);
    return { window(page, 0, height), window(page, shift, height) };
}

// isScrolled has to tell a real scroll from an in-place change, even where isUnchanged would call
// the two frames the same.
TEST(ScrollStitcher, ScrolledOrInPlace)
{
    // A wide terminal listing 48 rows (three lines) further down differs only in a few digits.
    const GrayFrame listing = GrayFrame::fingerprint(numberedLinesPage(1600, 400, 0));
    const GrayFrame listingLater = GrayFrame::fingerprint(numberedLinesPage(1600, 400, 48));
    // Guards the premise: if the listings failed isUnchanged, the listing cases would not show
    // that isScrolled sees a move the mean difference misses.
    ASSERT_TRUE(ScrollStitcher::isUnchanged(listing, listingLater)) << "too different to need the shift test";
    // A caret blinking at the end of the listing's tenth line, and a clock ticking on a random page.
    GrayFrame caret = listing;
    // Rows 147 to 156 and columns 40 to 41 mark a 10 by 2 block inside the tenth 16-row line band.
    for (std::int64_t r = 9 * 16 + 3; r < 9 * 16 + 13; ++r)
        for (std::int64_t c = 40; c < 42; ++c)
            caret.pixels[static_cast<std::size_t>(r * caret.width + c)] = 20;
    const GrayFrame page = randomPage(40, 300, 5);
    GrayFrame clock = page;
    for (std::int64_t r = 280; r < 290; ++r)
        clock.pixels[static_cast<std::size_t>(r * clock.width + 3)] ^= 0x80;
    const Shifted random = shiftedViews(40, 300, 37, 6);
    struct Row {
        const char* name;
        GrayFrame prev;
        GrayFrame next;
        std::int64_t staticTop;
        bool scrolled;
    };
    // With staticTop 380 only 20 rows of the 400 remain to line up, and a 399-row frame differs in
    // size; both cases are expected to report no scroll.
    const std::vector<Row> rows = {
        { "listing_by_whole_lines", listing, listingLater, 0, true },
        { "listing_by_whole_lines_below_fixed_rows", listing, listingLater, 20, true },
        { "listing_in_place", listing, listing, 0, false },
        { "caret_blinking", listing, caret, 0, false },
        { "clock_ticking", page, clock, 0, false },
        { "random_page_moved", random.prev, random.next, 0, true },
        { "band_too_short_to_line_up", listing, listingLater, 380, false },
        { "another_size", listing, window(listingLater, 0, 399), 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScrollStitcher::isScrolled(row.prev, row.next, row.staticTop, 0), row.scrolled);
    }
}

// Bands under 32 rows find no shift. Below 160 rows the largest shift tried is band - 16; from 160
// on it is band - band / 10, with integer division, so 170 allows 170 - 17 = 153 and 1080 allows
// 1080 - 108 = 972.
TEST(ScrollStitcher, BandSizesDecideTheShiftsTried)
{
    struct Row {
        const char* name;
        std::int64_t band;
        std::int64_t shift;
        bool found;
    };
    const std::vector<Row> rows = {
        { "band_31_too_small", 31, 5, false },
        { "band_32_tries_16", 32, 16, true },
        { "band_32_not_17", 32, 17, false },
        { "band_160_margin_16", 160, 144, true },
        { "band_160_not_145", 160, 145, false },
        { "band_170_margin_17", 170, 153, true },
        { "band_170_not_154", 170, 154, false },
        { "band_1080_margin_108", 1080, 972, true },
        { "band_1080_not_973", 1080, 973, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Shifted views = shiftedViews(16, row.band, row.shift, 11);
        // A case that should fail expects no offset at all, not some other shift.
        const auto expected = row.found ? std::optional<std::int64_t>(row.shift) : std::nullopt;
        EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, std::nullopt, kMismatch), expected);
        EXPECT_EQ(ScrollStitcher::scrollOffsetPlain(views.prev, views.next, 0, 0, std::nullopt, kMismatch), expected);
    }
}

// With tolerance 0 any compared spoiled row rules out the true shift of 40. Below 480 rows every
// row is compared, so row 101 blocks the match; at 480 only every other row is compared, the odd
// row 101 is skipped and 40 is found.
TEST(ScrollStitcher, RowStrideSkipsRowsOnlyFromBandsOf480)
{
    // One odd row of the newer frame spoiled: seen with stride 1, skipped with stride 2.
    struct Row {
        const char* name;
        std::int64_t band;
        bool stride2;
    };
    const std::vector<Row> rows = { { "band_239", 239, false }, { "band_479", 479, false }, { "band_480", 480, true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shifted views = shiftedViews(8, row.band, 40, 5);
        for (std::int64_t c = 0; c < 8; ++c)
            views.next.pixels[static_cast<std::size_t>(101 * 8 + c)] ^= 0x80;
        const auto exact = ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, std::nullopt, 0.0);
        EXPECT_EQ(exact, row.stride2 ? std::optional<std::int64_t>(40) : std::nullopt);
        // The plain search has to follow the same stride rule, or the two results would differ.
        EXPECT_EQ(ScrollStitcher::scrollOffsetPlain(views.prev, views.next, 0, 0, std::nullopt, 0.0), exact);
    }
}

TEST(ScrollStitcher, MismatchBoundIsInclusive)
{
    // The true shift lines up with every value off by exactly 6; every other shift is random.
    Shifted views = shiftedViews(10, 200, 30, 9);
    for (auto& value : views.next.pixels)
        value = static_cast<std::uint8_t>(value < 128 ? value + 6 : value - 6);
    EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, std::nullopt, 6.0), 30);
    // A hint one row off does not change the result when only one shift fits.
    EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, 29, 6.0), 30);
    EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, std::nullopt, 5.999), std::nullopt);
    EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, 30, 5.999), std::nullopt);
    // A negative bound can never be met, since differences are never negative.
    EXPECT_EQ(ScrollStitcher::scrollOffset(views.prev, views.next, 0, 0, std::nullopt, -1.0), std::nullopt);
}

// A page whose rows repeat every `period` rows, moved by `shift`.
Shifted periodicViews(std::int64_t height, std::int64_t period, std::int64_t shift)
{
    // One random tile of `period` rows is repeated to fill the page, so shifts that differ by a
    // multiple of the period look the same.
    const GrayFrame tile = randomPage(6, period, 21);
    // Starts with no pixels; the loop appends one 6-byte tile row per page row, ending at height +
    // shift rows.
    GrayFrame page { 6, height + shift, {} };
    for (std::int64_t r = 0; r < page.height; ++r)
        page.pixels.insert(page.pixels.end(), tile.row(r % period), tile.row(r % period) + 6);
    return { window(page, 0, height), window(page, shift, height) };
}

TEST(ScrollStitcher, HintPicksAmongNearlyEqualShifts)
{
    struct Row {
        const char* name;
        Shifted views;
        std::optional<std::int64_t> hint;
        std::optional<std::int64_t> expected;
    };
    // Here the band is 200 rows, so the largest shift tried is 200 - 20 = 180. With period 25 the
    // equal fits are 10, 35, ..., 160 and 185, so a hint of 5000 lands on 160, the largest of them
    // within 180. A negative hint is nearest to 10, and ties such as 60 and 80 around 70 go to the
    // smaller shift. On a blank page every shift fits: without a hint the smallest, 1, wins, and
    // with a hint the hint itself wins.
    const std::vector<Row> rows = {
        // Content repeating every 25 rows moved by 60: 10, 35, 60 and 85 … fit equally well.
        { "repeating_without_hint_takes_smallest", periodicViews(200, 25, 60), std::nullopt, 10 },
        { "repeating_hint_exact", periodicViews(200, 25, 60), 60, 60 },
        { "repeating_hint_nearest", periodicViews(200, 25, 60), 70, 60 },
        { "repeating_tie_takes_smaller", periodicViews(200, 20, 60), 70, 60 }, // 60 and 80 equally near
        { "hint_beyond_band", periodicViews(200, 25, 60), 5000, 160 },
        { "negative_hint", periodicViews(200, 25, 60), -40, 10 },
        { "unique_content_ignores_hint", shiftedViews(10, 200, 42, 4), 90, 42 },
        { "blank_page_without_hint", { uniform(10, 200, 240), uniform(10, 200, 240) }, std::nullopt, 1 },
        { "blank_page_follows_hint", { uniform(10, 200, 240), uniform(10, 200, 240) }, 77, 77 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            ScrollStitcher::scrollOffset(row.views.prev, row.views.next, 0, 0, row.hint, kMismatch), row.expected);
        EXPECT_EQ(
            ScrollStitcher::scrollOffsetPlain(row.views.prev, row.views.next, 0, 0, row.hint, kMismatch), row.expected);
    }
}

TEST(ScrollStitcher, FindsKnownShiftsOnRandomPages)
{
    struct Row {
        const char* name;
        std::int64_t width;
        std::int64_t height;
        std::int64_t top;
        std::int64_t bottom;
    };
    const std::vector<Row> rows = {
        { "small_region", 40, 120, 0, 0 },
        { "with_header_and_footer", 96, 600, 60, 40 },
        { "full_hd_fingerprint", 96, 1080, 0, 0 },
        { "odd_width", 33, 500, 12, 0 },
    };
    std::mt19937 random(99);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int64_t band = row.height - row.top - row.bottom;
        // Same limit on the largest shift as in BandSizesDecideTheShiftsTried, so every drawn
        // shift is one the search tries.
        const std::int64_t maxShift = band - (band < 160 ? 16 : band / 10);
        for (int round = 0; round < 12; ++round) {
            // Shifts run from 1 to maxShift; a shift of 0 is never asked for.
            const std::int64_t shift = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(maxShift));
            SCOPED_TRACE("shift " + std::to_string(shift));
            const GrayFrame page = randomPage(row.width, row.height + shift, random());
            GrayFrame prev = window(page, 0, row.height);
            GrayFrame next = window(page, shift, row.height);
            // The fixed rows show the same thing in both frames.
            std::copy(prev.pixels.begin(), prev.pixels.begin() + row.top * row.width, next.pixels.begin());
            std::copy(prev.pixels.end() - row.bottom * row.width, prev.pixels.end(),
                next.pixels.end() - row.bottom * row.width);
            EXPECT_EQ(ScrollStitcher::scrollOffset(prev, next, row.top, row.bottom, std::nullopt, kMismatch), shift);
            // A hint three rows off must not pull the answer away from the only shift that fits
            // random content.
            EXPECT_EQ(ScrollStitcher::scrollOffset(prev, next, row.top, row.bottom, shift + 3, kMismatch), shift);
        }
    }
}

TEST(ScrollStitcher, DegenerateMoves)
{
    // Unchanged random frames give no offset: shift 0 is not among the shifts tried, and every
    // other shift lines up unrelated rows.
    const GrayFrame still = randomPage(20, 300, 17);
    // Nothing moved: every shift compares different rows of random content.
    EXPECT_EQ(ScrollStitcher::scrollOffset(still, still, 0, 0, std::nullopt, kMismatch), std::nullopt);
    EXPECT_EQ(ScrollStitcher::scrollOffset(still, still, 0, 0, 40, kMismatch), std::nullopt);
    // Moved past the band: nothing overlaps.
    const Shifted far = shiftedViews(20, 300, 400, 17);
    // A shift of 400 in a 300-row band leaves no overlap at all.
    EXPECT_EQ(ScrollStitcher::scrollOffset(far.prev, far.next, 0, 0, std::nullopt, kMismatch), std::nullopt);
    // Fixed rows that leave no band, or don't fit at all.
    EXPECT_EQ(ScrollStitcher::scrollOffset(still, still, 150, 150, std::nullopt, kMismatch), std::nullopt);
    // A negative fixed-row count and a bottom count above the height are both rejected with no
    // offset.
    EXPECT_EQ(ScrollStitcher::scrollOffset(still, still, -5, 0, std::nullopt, kMismatch), std::nullopt);
    EXPECT_EQ(ScrollStitcher::scrollOffset(still, still, 0, 301, std::nullopt, kMismatch), std::nullopt);
}

// Pages built to trouble the fast search: repeats, blank stretches, sparse lines, noise.
GrayFrame troublesomePage(std::int64_t width, std::int64_t height, std::mt19937& random)
{
    // Starts near white, so the blank cases and the gaps between lines in case 2 share this
    // background.
    GrayFrame page = uniform(width, height, 250);
    switch (random() % 5) {
    case 0: // random rows
        for (auto& v : page.pixels)
            v = static_cast<std::uint8_t>(random());
        break;
    case 1: { // repeating rows
        // Periods of 1 to 40 rows, so the same shift ambiguity as in periodicViews shows up.
        const std::int64_t period = 1 + random() % 40;
        const GrayFrame tile = randomPage(width, period, random());
        for (std::int64_t r = 0; r < height; ++r)
            std::copy(tile.row(r % period), tile.row(r % period) + width, page.pixels.begin() + r * width);
        break;
    }
    case 2: // blank with a few text-like lines
        for (std::int64_t r = 0; r < height; ++r)
            if (random() % 9 == 0)
                for (std::int64_t c = 0; c < width; ++c)
                    page.pixels[static_cast<std::size_t>(r * width + c)] = static_cast<std::uint8_t>(random() % 60);
        break;
    case 3: // a smooth gradient: small differences everywhere
        for (std::int64_t r = 0; r < height; ++r)
            for (std::int64_t c = 0; c < width; ++c)
                page.pixels[static_cast<std::size_t>(r * width + c)] = static_cast<std::uint8_t>((r / 3 + c) & 0xFF);
        break;
    default: // all blank
        break;
    }
    return page;
}

TEST(ScrollStitcher, FastSearchAgreesWithThePlainOne)
{
    std::mt19937 random(2024);
    // Any disagreement between the two searches fails, including one returning a shift where the
    // other returns none.
    for (int round = 0; round < 400; ++round) {
        const std::int64_t width = 1 + random() % 100;
        const std::int64_t height = 3 + random() % 700;
        // Shifts reach height + 9, so some views have no overlap and both searches should give
        // none.
        const std::int64_t shift = random() % (height + 10);
        const GrayFrame page = troublesomePage(width, height + shift, random);
        const GrayFrame prev = window(page, 0, height);
        GrayFrame next = window(page, shift, height);
        // Noise 2 changes about one pixel in 50 and noise 3 changes every pixel, each by -4 to +4,
        // clamped to 0..255; values 0 and 1 leave the view exact.
        if (const auto noise = random() % 4; noise > 1) // faint or plain noise on top
            for (auto& v : next.pixels)
                if (noise == 3 || random() % 50 == 0)
                    v = static_cast<std::uint8_t>(std::clamp<int>(v + static_cast<int>(random() % 9) - 4, 0, 255));
        // One round in four each gets fixed rows, up to a third of the height.
        const std::int64_t top = random() % 4 == 0 ? random() % (height / 3 + 1) : 0;
        const std::int64_t bottom = random() % 4 == 0 ? random() % (height / 3 + 1) : 0;
        std::optional<std::int64_t> hint; // none, anywhere, or near the true shift as when scrolling
        // Kind 0 leaves no hint, kind 1 places it anywhere from -10 to height + 9, and kind 2 puts
        // it within 3 rows of the true shift.
        if (const auto kind = random() % 3; kind == 1)
            hint = static_cast<std::int64_t>(random() % (height + 20)) - 10;
        else if (kind == 2)
            hint = shift + static_cast<std::int64_t>(random() % 7) - 3;
        // From an exact match only (0) up to the largest possible per-pixel difference (255).
        const double mismatches[] = { 0.0, 1.0, 6.0, 40.0, 255.0 };
        const double mismatch = mismatches[random() % 5];
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(width) + " x " + std::to_string(height)
            + " shift " + std::to_string(shift) + " fixed " + std::to_string(top) + "/" + std::to_string(bottom)
            + " hint " + (hint ? std::to_string(*hint) : "none") + " mismatch " + std::to_string(mismatch));
        EXPECT_EQ(ScrollStitcher::scrollOffset(prev, next, top, bottom, hint, mismatch),
            ScrollStitcher::scrollOffsetPlain(prev, next, top, bottom, hint, mismatch));
    }
}

TEST(ScrollStitcher, VectorDifferenceSumMatchesBytes)
{
    std::mt19937 random(5);
    // Counts just below, at and above 16 and 32 cover lengths that are and are not whole multiples
    // of those sizes, plus the empty case.
    for (std::size_t count : { 0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 96u, 1000u }) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> a(count), b(count);
        for (std::size_t i = 0; i < count; ++i) {
            a[i] = static_cast<std::uint8_t>(random());
            // Every seventh pair is equal, so zero differences are part of the sum.
            b[i] = i % 7 == 0 ? a[i] : static_cast<std::uint8_t>(random());
        }
        // A 0 against 255 pair adds the largest single difference to the sum.
        if (count > 2) {
            a[0] = 0;
            b[0] = 255;
        }
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < count; ++i)
            expected += static_cast<std::uint64_t>(std::abs(int(a[i]) - int(b[i])));
        EXPECT_EQ(ScrollStitcher::absoluteDifferenceSum(a.data(), b.data(), count), expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
