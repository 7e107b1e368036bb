/*
 * Drives a real X display to check scrolling capture from start to end. `scrollAndStitch` grabs a
 * screen region, then alternates wheel notches sent through XTest with new grabs. It feeds each
 * grab to `ScrollCaptureLoop` until the loop says to finish, then composes the stitched image. The
 * tests show a page program whose rows each encode their own index. They check that the stitched
 * image holds the header once, every page row once and in order, and the footer once. They also
 * check a stop at the size limit and that the XTest input refuses points off the screen and notch
 * counts too large.
 */
#include "core/capture/ScrollCaptureLoop.h"
#include "display/scroll/ScrollPageProgram.h"
#include "display/support/DisplayTools.h"
#include "platform/x11/XTestScrollInput.h"
#include "platform/x11/XcbDisplayCapture.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::kPageFooter;
using test::kPageHeader;
using test::pageRow;
using test::ScrollPageProgram;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// `firstFrame` and `lastGrab` are kept so the stitched header can be compared with the first grab
// and the stitched footer with the last one.
struct Stitched {
    RgbaImage image;
    ScrollEnd end = ScrollEnd::running;
    std::vector<std::int64_t> offsets;
    StaticRows fixed;
    RgbaImage firstFrame;
    RgbaImage lastGrab;
};

// Scrolls the region with wheel notches through XTest and stitches the grabs, as the
// application's scrolling capture does.
std::optional<Stitched> scrollAndStitch(const PixelRect& region, ScrollCaptureSettings settings)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    auto input = XTestScrollInput::connect(&failure);
    EXPECT_TRUE(capture && input) << failure;
    if (!capture || !input)
        return std::nullopt;
    // The pointer sits at the region's centre so that each notch scrolls the page being grabbed.
    const PixelPoint centre { region.x + region.width / 2, region.y + region.height / 2 };
    EXPECT_TRUE(input->movePointer(centre));

    auto first = capture->grab(region);
    EXPECT_TRUE(first);
    if (!first)
        return std::nullopt;
    Stitched result;
    result.firstFrame = *first;
    ScrollCaptureLoop loop(settings, std::move(*first));
    // Set before any notch, so a step that sends no notches still reports its delay from here.
    auto scrolledAt = std::chrono::steady_clock::now();
    // The loop leads: each step says how many notches to send and how long to wait. The grab that
    // follows goes back through `frame`, which returns the next step, until a step says to finish.
    for (ScrollStep step = loop.start(); !step.finish;) {
        for (int i = 0; i < step.notches; ++i) {
            EXPECT_TRUE(input->scrollWheel(centre, 1));
            scrolledAt = std::chrono::steady_clock::now();
            sleepMs(ScrollCaptureLoop::kNotchIntervalMs);
        }
        sleepMs(step.waitMs);
        const auto grabbedAt = std::chrono::steady_clock::now();
        auto grab = capture->grab(region);
        EXPECT_TRUE(grab);
        if (!grab)
            return std::nullopt;
        result.lastGrab = *grab;
        // The milliseconds from the last notch to the grab let the loop tell a page that has not
        // repainted yet from one that stopped moving.
        step = loop.frame(
            std::move(*grab), std::chrono::duration_cast<std::chrono::milliseconds>(grabbedAt - scrolledAt).count());
    }
    auto image = loop.compose();
    EXPECT_TRUE(image) << image.error().reason;
    if (!image)
        return std::nullopt;
    result.image = std::move(*image);
    result.end = loop.end();
    result.offsets = loop.offsets();
    result.fixed = loop.staticRows();
    return result;
}

// Compares `count` whole rows byte for byte, so both images must share one row width and hold
// those rows.
bool sameRows(const RgbaImage& a, int aTop, const RgbaImage& b, int bTop, int count)
{
    return std::equal(a.row(aTop), a.row(aTop) + a.rowBytes() * count, b.row(bTop));
}

TEST(XTestScrollInput, MovesThePointerAndRefusesWhatIsNoScroll)
{
    std::string failure;
    auto input = XTestScrollInput::connect(&failure);
    ASSERT_TRUE(input) << failure;
    EXPECT_EQ(input->backendName(), "xtest");
    const auto moved = input->movePointer({ 321, 456 });
    ASSERT_TRUE(moved) << moved.error().reason;
    EXPECT_EQ(*moved, (PixelPoint { 321, 456 }));

    struct Row {
        const char* name;
        PixelPoint at;
        int notches;
    };
    // The screen is 1920 by 1080, so x -1 and y 1080 lie just outside it; one notch past
    // `kMaxNotches` either way is refused too.
    const Row refused[] = {
        { "left_of_the_screen", { -1, 10 }, 1 },
        { "below_the_screen", { 10, 1080 }, 1 },
        { "too_many_notches", { 10, 10 }, ScrollInput::kMaxNotches + 1 },
        { "too_many_notches_up", { 10, 10 }, -ScrollInput::kMaxNotches - 1 },
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        const auto scrolled = input->scrollWheel(row.at, row.notches);
        ASSERT_FALSE(scrolled);
        EXPECT_FALSE(scrolled.error().reason.empty());
    }
    EXPECT_FALSE(input->movePointer({ 1920, 0 }));
    // Refusals leave the pointer where it was, as another client sees it.
    const QString location = test::runProgram("xdotool", { "getmouselocation", "--shell" });
    EXPECT_TRUE(location.startsWith("X=321\nY=456\n")) << location.toStdString();
}

TEST(ScrollCaptureDisplay, StitchesTheWholePageInOrder)
{
    struct Row {
        const char* name;
        QStringList arguments;
        int pageHeight;
        int speed;
    };
    // Each page height is rows times row height: 150 × 40 = 6000, 90 × 36 = 3240 and 60 × 40 =
    // 2400.
    const std::vector<Row> rows = {
        { "steps_of_51_rows", { "--rows", "150", "--row-height", "40", "--wheel-step", "17" }, 6000, 3 },
        { "steps_of_90_rows_fast", { "--rows", "90", "--row-height", "36", "--wheel-step", "30" }, 3240, 5 },
        // A page that moves only well after each notch, as on a busy machine.
        { "repainting_late", { "--rows", "60", "--row-height", "40", "--wheel-step", "17", "--repaint-late", "400" },
            2400, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScrollPageProgram page(row.arguments);
        const std::optional<PixelRect> region = page.region();
        ASSERT_TRUE(region) << "the page program did not show its window";
        sleepMs(300); // let the window manager finish placing it

        const auto stitched = scrollAndStitch(*region, { true, row.speed, 20000, std::nullopt });
        ASSERT_TRUE(stitched);
        EXPECT_EQ(stitched->end, ScrollEnd::endOfContent);
        EXPECT_EQ(stitched->fixed, (StaticRows { kPageHeader, kPageFooter }));
        EXPECT_GT(stitched->offsets.size(), 3u);

        const RgbaImage& image = stitched->image;
        ASSERT_EQ(image.width, region->width);
        // The header and footer stay put while the page scrolls, so they must appear once each
        // around the full page height, with no repeats.
        ASSERT_EQ(image.height, kPageHeader + row.pageHeight + kPageFooter);
        // Header once at the top, footer once at the bottom.
        EXPECT_TRUE(sameRows(image, 0, stitched->firstFrame, 0, kPageHeader));
        EXPECT_TRUE(
            sameRows(image, image.height - kPageFooter, stitched->lastGrab, region->height - kPageFooter, kPageFooter));
        // Every page row exactly once, in order.
        int wrong = 0;
        // Counts every wrong row but reports only the first five, so one bad seam doesn't flood
        // the log.
        for (int y = 0; y < row.pageHeight; ++y)
            if (pageRow(image, kPageHeader + y) != y && ++wrong <= 5)
                ADD_FAILURE() << "stitched row " << kPageHeader + y << " shows page row "
                              << pageRow(image, kPageHeader + y) << " instead of " << y;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScrollCaptureDisplay, StopsAtTheMaximumHeightWithRowsInOrder)
{
    ScrollPageProgram page({ "--rows", "150" });
    const std::optional<PixelRect> region = page.region();
    ASSERT_TRUE(region);
    sleepMs(300);
    // With the size limit set to 1500 the capture must end by `maxHeight`. Every row it did stitch
    // must still match its page row, checked up to the first mismatch.
    ScrollCaptureSettings settings { true, 3, 1000, std::nullopt };
    settings.sizeLimit = 1500;
    const auto stitched = scrollAndStitch(*region, settings);
    ASSERT_TRUE(stitched);
    EXPECT_EQ(stitched->end, ScrollEnd::maxHeight);
    ASSERT_GE(stitched->image.height, 1000);
    const int pageRows = stitched->image.height - kPageHeader - kPageFooter;
    for (int y = 0; y < pageRows; ++y)
        ASSERT_EQ(pageRow(stitched->image, kPageHeader + y), y);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
