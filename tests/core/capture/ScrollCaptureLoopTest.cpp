#include "core/capture/ScrollCaptureLoop.h"

#include "support/ScrollPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::colourPage;
using test::numberedLinesPage;

constexpr std::int64_t kContentRow = 100000; // colour index of the page's first content row
constexpr std::int64_t kHeaderRow = 900000;
constexpr std::int64_t kFooterRow = 950000;

// A scrollable page seen through a region, with an optional fixed header and footer.
struct Page {
    int width = 40;
    int region = 200;
    int header = 0;
    int footer = 0;
    std::int64_t content = 1000;
    std::int64_t position = 0; // first content row under the header
    bool numberedLines = false; // a terminal's listing rather than rows of distinct colours

    int visible() const { return region - header - footer; }
    std::int64_t maxPosition() const { return content - visible(); }
    void scrollBy(std::int64_t rows) { position = std::clamp<std::int64_t>(position + rows, 0, maxPosition()); }

    // The region's picture now.
    RgbaImage view() const { return stack(rowsOfPage(visible(), position)); }

    // What a perfect stitch of `total` rows shows: header, content from its top, footer.
    RgbaImage expected(std::int64_t total) const
    {
        return stack(rowsOfPage(static_cast<int>(total) - header - footer, 0));
    }

private:
    RgbaImage rowsOfPage(int rows, std::int64_t from) const
    {
        return numberedLines ? numberedLinesPage(width, rows, from) : colourPage(width, rows, kContentRow + from);
    }

    RgbaImage stack(const RgbaImage& middle) const
    {
        RgbaImage out;
        out.width = width;
        out.height = header + middle.height + footer;
        const RgbaImage head = colourPage(width, header, kHeaderRow);
        const RgbaImage foot = colourPage(width, footer, kFooterRow);
        out.pixels = head.pixels;
        out.pixels.insert(out.pixels.end(), middle.pixels.begin(), middle.pixels.end());
        out.pixels.insert(out.pixels.end(), foot.pixels.begin(), foot.pixels.end());
        return out;
    }
};

// Plays the driver's part: sends notches to the page, waits, grabs, on a clock of its own.
struct Driver {
    // How far the page moves for `notches` notches in scroll cycle `cycle` (from 1).
    std::function<std::int64_t(int cycle, int notches)> rowsFor = [](int, int notches) { return notches * 23; };
    // How long after its notches the page shows the scroll of cycle `cycle`.
    std::function<std::int64_t(int cycle)> repaintDelayMs = [](int) { return 0; };
    // Runs before every grab (smooth scrolling, animation, the user's hand).
    std::function<void(Page&, int grab)> beforeGrab;

    std::vector<ScrollStep> steps;
    int cycles = 0;
    int grabs = 0;
    std::int64_t now = 0; // ms
    std::int64_t lastMovedAt = 0; // when the page last showed a scroll

    void run(ScrollCaptureLoop& loop, Page& page)
    {
        struct Pending {
            std::int64_t at;
            std::int64_t rows;
        };
        std::vector<Pending> pending;
        std::int64_t scrolledAt = 0;
        ScrollStep step = loop.start();
        steps.push_back(step);
        while (!step.finish && steps.size() < 2000) {
            if (step.notches > 0) {
                now += step.notches * ScrollCaptureLoop::kNotchIntervalMs;
                scrolledAt = now;
                ++cycles;
                pending.push_back({ now + repaintDelayMs(cycles), rowsFor(cycles, step.notches) });
            }
            now += step.waitMs;
            while (!pending.empty() && pending.front().at <= now) {
                const std::int64_t before = page.position;
                page.scrollBy(pending.front().rows);
                if (page.position != before)
                    lastMovedAt = now;
                pending.erase(pending.begin());
            }
            ++grabs;
            if (beforeGrab)
                beforeGrab(page, grabs);
            step = loop.frame(page.view(), now - scrolledAt);
            steps.push_back(step);
        }
    }

    std::vector<int> notches() const
    {
        std::vector<int> out;
        for (const ScrollStep& step : steps)
            if (step.notches > 0)
                out.push_back(step.notches);
        return out;
    }
};

ScrollCaptureSettings automatic(int speed = 3, int maxHeight = 20000)
{
    return { true, speed, maxHeight, std::nullopt };
}

void expectStitched(const ScrollCaptureLoop& loop, const Page& page)
{
    const auto image = loop.compose();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, loop.totalHeight());
    EXPECT_TRUE(*image == page.expected(loop.totalHeight())) << "rows missing, repeated or out of order";
}

TEST(ScrollCaptureLoop, ScrollsToTheEndOfThePage)
{
    struct Row {
        const char* name;
        Page page;
    };
    const std::vector<Row> rows = {
        { "plain_page", Page {} },
        { "header_and_footer", Page { 40, 240, 30, 20, 1500, 0 } },
        { "wide_region", Page { 300, 180, 0, 0, 700, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Page page = row.page;
        ScrollCaptureLoop loop(automatic(), page.view());
        Driver driver;
        driver.run(loop, page);
        EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
        EXPECT_EQ(loop.staticRows(), (StaticRows { page.header, page.footer }));
        EXPECT_EQ(loop.totalHeight(), page.content + page.header + page.footer);
        expectStitched(loop, page);
    }
}

TEST(ScrollCaptureLoop, TheLastShortScrollOfAListingIsStitchedOnce)
{
    // 200 numbered 16-row lines seen through a 400-row region, like a terminal: views a whole
    // number of lines apart differ in a few digit pixels, and the last scroll moves less than asked.
    // Across a wide region those few pixels leave the whole picture nearly as it was.
    struct Row {
        const char* name;
        std::int64_t content;
        int rowsPerNotch;
        int width = 450;
        int header = 0;
        int footer = 0;
    };
    const std::vector<Row> rows = {
        { "ends_on_a_line", 200 * 16, 48 },
        { "ends_mid_step", 200 * 16 + 7, 48 },
        { "ends_mid_line_odd_rate", 3150, 37 },
        { "short_last_step_of_one_line", 400 + 16 * 30 + 16, 16 },
        { "wide_region_scrolled_by_whole_lines", 200 * 16, 48, 1600 },
        { "wide_region_by_whole_lines_under_a_header", 200 * 16 + 7, 48, 1600, 30, 20 },
        { "wide_region_a_line_a_notch", 100 * 16, 16, 1600 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Page page { row.width, 400, row.header, row.footer, row.content, 0, true };
        ScrollCaptureLoop loop(automatic(), page.view());
        Driver driver;
        driver.rowsFor = [&](int, int notches) { return static_cast<std::int64_t>(notches) * row.rowsPerNotch; };
        driver.run(loop, page);
        EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
        EXPECT_EQ(loop.totalHeight(), page.content + page.header + page.footer);
        expectStitched(loop, page);
    }
}

TEST(ScrollCaptureLoop, NotchesFollowTheMeasuredRate)
{
    Page page;
    page.content = 3000;
    ScrollCaptureLoop loop(automatic(), page.view());
    Driver driver;
    driver.run(loop, page);
    // One notch while the page's rate is unknown, then doubling up to 70 % of the 200-row region
    // at 23 rows a notch.
    const std::vector<int> notches = driver.notches();
    ASSERT_GE(notches.size(), 6u);
    EXPECT_EQ(std::vector<int>(notches.begin(), notches.begin() + 6), (std::vector<int> { 1, 2, 4, 6, 6, 6 }));
    EXPECT_EQ(std::vector<std::int64_t>(loop.offsets().begin(), loop.offsets().begin() + 4),
        (std::vector<std::int64_t> { 23, 46, 92, 138 }));
    // Each cycle: the notches, a grab at once, then settling grabs 75 ms apart at speed 3.
    EXPECT_EQ(driver.steps[0], (ScrollStep { false, 1, 0 }));
    EXPECT_EQ(driver.steps[1], (ScrollStep { false, 0, 75 }));
    EXPECT_EQ(driver.steps[2], (ScrollStep { false, 2, 0 }));
    expectStitched(loop, page);

    // The faster the setting, the further each cycle goes (50 % to 90 % of the region), never past
    // what the band can line up over.
    for (const auto& [speed, expected] : std::vector<std::pair<int, int>> { { 1, 100 / 23 }, { 5, 180 / 23 } }) {
        SCOPED_TRACE(speed);
        Page fresh;
        ScrollCaptureLoop paced(automatic(speed), fresh.view());
        Driver pacedDriver;
        pacedDriver.run(paced, fresh);
        ASSERT_GE(pacedDriver.notches().size(), 4u);
        EXPECT_EQ(pacedDriver.notches()[3], expected);
    }
}

TEST(ScrollCaptureLoop, MeasuresEveryOffsetWhateverANotchDoes)
{
    Page page;
    page.content = 2500;
    ScrollCaptureLoop loop(automatic(), page.view());
    Driver driver;
    // A page whose wheel rate changes from cycle to cycle (acceleration, a slow first notch).
    const std::vector<int> rates = { 9, 31, 17, 26, 12, 30, 21 };
    driver.rowsFor = [&](int cycle, int notches) {
        return static_cast<std::int64_t>(notches) * rates[static_cast<std::size_t>(cycle - 1) % rates.size()];
    };
    driver.run(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
    expectStitched(loop, page);
    // The first cycle's 9 rows a notch told nothing about the 31 of the second.
    EXPECT_EQ(loop.offsets()[0], 9);
    EXPECT_EQ(loop.offsets()[1], 2 * 31);
}

TEST(ScrollCaptureLoop, WaitsForSmoothScrollingToSettle)
{
    Page page;
    page.content = 1200;
    ScrollCaptureLoop loop(automatic(5), page.view());
    Driver driver;
    // Each scroll arrives in three parts, one per grab: the first grab after the notches sees a
    // third of it, the second two thirds.
    std::int64_t target = 0, shown = 0;
    int sinceScroll = 0;
    driver.rowsFor = [&](int, int notches) {
        target = std::min<std::int64_t>(shown + notches * 23, page.maxPosition());
        sinceScroll = 0;
        return 0;
    };
    driver.beforeGrab = [&](Page& p, int) {
        ++sinceScroll;
        shown = sinceScroll >= 3 ? target : shown + (target - shown) / (4 - sinceScroll);
        p.position = shown;
    };
    driver.run(loop, page);
    expectStitched(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
    // Each offset is the whole scroll, measured once the page came to rest.
    ASSERT_GE(loop.offsets().size(), 2u);
    EXPECT_EQ(loop.offsets()[0], 23);
    EXPECT_EQ(loop.offsets()[1], 46);
    for (const ScrollStep& step : driver.steps)
        if (!step.finish && step.notches == 0) {
            EXPECT_EQ(step.waitMs, 45); // speed 5
        }
}

TEST(ScrollCaptureLoop, TakesTheNewestGrabAfterEightSettlingWaits)
{
    Page page;
    page.content = 100000;
    ScrollCaptureLoop loop(automatic(3, 1000), page.view());
    Driver driver;
    driver.rowsFor = [](int, int notches) { return notches * 20; };
    driver.beforeGrab = [](Page& p, int) { p.scrollBy(3); }; // an animation that never stops
    driver.run(loop, page);
    // Per cycle: the notch step, then eight waits; the grab after the eighth is taken.
    ASSERT_GE(driver.steps.size(), 10u);
    EXPECT_EQ(driver.steps[0].notches, 1);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(driver.steps[static_cast<std::size_t>(i)], (ScrollStep { false, 0, 75 }));
    EXPECT_GT(driver.steps[9].notches, 0);
    EXPECT_EQ(loop.offsets()[0], 20 + 9 * 3);
    expectStitched(loop, page);
}

TEST(ScrollCaptureLoop, OnlyTwoStillCyclesInARowEndTheCapture)
{
    Page page;
    ScrollCaptureLoop loop(automatic(), page.view());
    Driver driver;
    driver.rowsFor = [](int cycle, int notches) { return cycle == 3 ? 0 : notches * 23; }; // one stuck cycle
    driver.run(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
    EXPECT_EQ(loop.totalHeight(), page.content);
    expectStitched(loop, page);
}

// A page that shows a scroll only a while later (a busy machine, a slow renderer) is still
// captured whole: a scroll that seems to move nothing is watched for a late repaint, the longer
// the slower the page has been, before it counts as the end.
TEST(ScrollCaptureLoop, APageThatRepaintsLateIsCapturedWhole)
{
    struct Row {
        const char* name;
        std::function<std::int64_t(int cycle)> delayMs;
    };
    const std::vector<Row> rows = {
        { "at_once", [](int) { return 0; } },
        { "always_400ms_late", [](int) { return 400; } },
        { "late_from_the_fifth_scroll", [](int cycle) { return cycle < 5 ? 0 : 700; } },
        { "slower_at_every_scroll", [](int cycle) { return std::min(300 * cycle, 3000); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Page page { 40, 200, 20, 10, 2000, 0 };
        ScrollCaptureLoop loop(automatic(), page.view());
        Driver driver;
        driver.repaintDelayMs = row.delayMs;
        driver.run(loop, page);
        EXPECT_EQ(loop.end(), ScrollEnd::endOfContent);
        EXPECT_EQ(page.position, page.maxPosition());
        EXPECT_EQ(loop.totalHeight(), page.content + page.header + page.footer);
        expectStitched(loop, page);
        // The end is told within two watches of the longest kind.
        EXPECT_LE(driver.now - driver.lastMovedAt, 2 * (ScrollCaptureLoop::kMaxLateRepaintMs + 500));
    }
}

TEST(ScrollCaptureLoop, AJumpTooFarToLineUpKeepsWhatWasGathered)
{
    Page page { 40, 200, 20, 10, 4000, 0 };
    ScrollCaptureLoop loop(automatic(), page.view());
    Driver driver;
    driver.rowsFor = [](int cycle, int notches) { return cycle == 4 ? 900 : notches * 23; };
    driver.run(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::misaligned);
    ASSERT_EQ(loop.offsets().size(), 3u);
    expectStitched(loop, page); // the first frame, three strips and the footer
}

TEST(ScrollCaptureLoop, AFrameOfAnotherSizeEndsTheCaptureSafely)
{
    Page page;
    ScrollCaptureLoop loop(automatic(), page.view());
    EXPECT_EQ(loop.start().notches, 1);
    EXPECT_FALSE(loop.frame(colourPage(40, 150, kContentRow + 23), 0).finish); // settling
    EXPECT_TRUE(loop.frame(colourPage(40, 150, kContentRow + 23), 75).finish);
    EXPECT_EQ(loop.end(), ScrollEnd::misaligned);
    const auto image = loop.compose();
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, page.view());
}

TEST(ScrollCaptureLoop, FinishRequests)
{
    // Before the first frame was handed back: the first frame alone.
    Page page;
    ScrollCaptureLoop early(automatic(), page.view());
    early.requestFinish();
    EXPECT_TRUE(early.start().finish);
    EXPECT_EQ(early.end(), ScrollEnd::requested);
    ASSERT_TRUE(early.compose());
    EXPECT_EQ(*early.compose(), page.view());

    // During a cycle: the frame is still processed, then the capture ends.
    Page later;
    ScrollCaptureLoop loop(automatic(), later.view());
    Driver driver;
    driver.beforeGrab = [&](Page&, int grab) {
        if (grab == 3)
            loop.requestFinish();
    };
    driver.run(loop, later);
    EXPECT_EQ(loop.end(), ScrollEnd::requested);
    EXPECT_TRUE(loop.finishRequested());
    EXPECT_EQ(loop.offsets().size(), 2u);
    expectStitched(loop, later);
}

TEST(ScrollCaptureLoop, MaximumHeight)
{
    // The lowest setting below a tall first frame: done after the first frame.
    Page tall { 20, 1200, 0, 0, 5000, 0 };
    ScrollCaptureLoop atOnce(automatic(3, 1000), tall.view());
    EXPECT_TRUE(atOnce.start().finish);
    EXPECT_EQ(atOnce.end(), ScrollEnd::maxHeight);
    EXPECT_EQ(*atOnce.compose(), tall.view());

    // Below the setting the capture goes on; the last offset may carry it past.
    Page page;
    page.content = 100000;
    ScrollCaptureLoop loop(automatic(3, 1000), page.view());
    Driver driver;
    driver.run(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::maxHeight);
    EXPECT_GE(loop.totalHeight(), 1000);
    EXPECT_LT(loop.totalHeight() - loop.offsets().back(), 1000);
    expectStitched(loop, page);

    // Settings out of range are read as their nearest allowed value.
    ScrollCaptureLoop low({ true, 0, 200, std::nullopt }, page.view());
    EXPECT_EQ(low.heightCap(), 1000);
}

TEST(ScrollCaptureLoop, NeverGrowsPastWhatMayBeHeld)
{
    // A huge setting is held to the canvas limits of the frame's width.
    const std::vector<std::pair<int, std::int64_t>> widths = { { 40, 32768 }, { 16384, 16384 } };
    for (const auto& [width, cap] : widths) {
        SCOPED_TRACE(width);
        ScrollCaptureLoop loop(automatic(3, INT_MAX), colourPage(width, 1, 0));
        EXPECT_EQ(loop.heightCap(), cap);
    }

    // At the limit, the last strip keeps its top rows only and the capture stops there.
    for (int footer : { 0, 12 }) {
        SCOPED_TRACE(footer);
        Page page { 40, 200, 0, footer, 5000, 0 };
        ScrollCaptureSettings settings = automatic(3, INT_MAX);
        settings.sizeLimit = 777;
        ScrollCaptureLoop loop(settings, page.view());
        Driver driver;
        driver.run(loop, page);
        EXPECT_EQ(loop.end(), ScrollEnd::sizeLimit);
        EXPECT_EQ(loop.totalHeight(), 777);
        const auto image = loop.compose();
        ASSERT_TRUE(image);
        // Content rows in order up to the cut; the footer below them.
        EXPECT_TRUE(*image == page.expected(777));
    }
}

TEST(ScrollCaptureLoop, ManualModePollsUntilDone)
{
    Page page;
    page.content = 900;
    ScrollCaptureLoop loop({ false, 3, 20000, std::nullopt }, page.view());
    Driver driver;
    // The user scrolls now and then; most polls see nothing new.
    const std::vector<std::int64_t> moves = { 0, 57, 0, 0, 0, 90, 33, 0, 0, 0, 0, 0, 120, 0, 0 };
    driver.beforeGrab = [&](Page& p, int grab) {
        if (grab <= static_cast<int>(moves.size()))
            p.scrollBy(moves[static_cast<std::size_t>(grab - 1)]);
        if (grab == static_cast<int>(moves.size()))
            loop.requestFinish();
    };
    driver.run(loop, page);
    EXPECT_EQ(loop.end(), ScrollEnd::requested);
    EXPECT_EQ(driver.grabs, static_cast<int>(moves.size()));
    for (std::size_t i = 0; i + 1 < driver.steps.size(); ++i)
        EXPECT_EQ(driver.steps[i], (ScrollStep { false, 0, 150 }));
    EXPECT_EQ(loop.offsets(), (std::vector<std::int64_t> { 57, 90, 33, 120 }));
    expectStitched(loop, page);
}

TEST(ScrollCaptureLoop, CapturedLabelCountsPixelRows)
{
    // The rows stitched so far, whatever the screen's scale: the tall image is that many pixels.
    struct Row {
        const char* name;
        std::int64_t total;
        const char* expected;
    };
    const std::vector<Row> rows = {
        { "first_frame", 1234, "Captured 1234 px tall \u2014 Esc or Done to finish" },
        { "odd_height", 3001, "Captured 3001 px tall \u2014 Esc or Done to finish" },
        { "tall_page", 16384, "Captured 16384 px tall \u2014 Esc or Done to finish" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScrollCaptureLoop::capturedLabel(row.total), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
