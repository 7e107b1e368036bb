#include "core/capture/ScrollCaptureLoop.h"
#include "platform/x11/XTestScrollInput.h"
#include "platform/x11/XcbDisplayCapture.h"
#include "display/support/DisplayTools.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zorv {
namespace {

// The page program's layout (see programs/ScrollPage.cpp).
constexpr int kHeader = 48;
constexpr int kFooter = 32;
constexpr int kCodeBits = 20;
constexpr int kCodeCell = 4;
constexpr int kCodeRight = 8;

// The page row a stitched pixel row shows, read from the page's code column; -1 when the row
// carries no clean code.
int pageRow(const RgbaImage& image, int y)
{
    const int left = image.width - kCodeRight - kCodeBits * kCodeCell;
    int value = 0;
    for (int b = 0; b < kCodeBits; ++b) {
        const std::uint8_t* px = image.row(y) + (left + b * kCodeCell + kCodeCell / 2) * 4;
        const bool white = px[0] > 200 && px[1] > 200 && px[2] > 200;
        const bool black = px[0] < 55 && px[1] < 55 && px[2] < 55;
        if (!white && !black)
            return -1;
        value = value * 2 + (white ? 1 : 0);
    }
    return value;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class ScrollPageProgram {
public:
    explicit ScrollPageProgram(const QStringList& arguments)
    {
        process_.start(QStringLiteral(ZORV_SCROLL_PAGE), arguments);
    }
    ~ScrollPageProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    // The header, page and footer on screen, once the program has shown them.
    std::optional<PixelRect> region()
    {
        if (!process_.waitForStarted(10000))
            return std::nullopt;
        QByteArray out;
        while (!out.contains('\n') && process_.waitForReadyRead(20000))
            out += process_.readAllStandardOutput();
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (words.size() != 5 || words[0] != "region")
            return std::nullopt;
        return PixelRect { words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt() };
    }

private:
    QProcess process_;
};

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
    const PixelPoint centre { region.x + region.width / 2, region.y + region.height / 2 };
    EXPECT_TRUE(input->movePointer(centre));

    auto first = capture->grab(region);
    EXPECT_TRUE(first);
    if (!first)
        return std::nullopt;
    Stitched result;
    result.firstFrame = *first;
    ScrollCaptureLoop loop(settings, std::move(*first));
    for (ScrollStep step = loop.start(); !step.finish;) {
        for (int i = 0; i < step.notches; ++i) {
            EXPECT_TRUE(input->scrollWheel(centre, 1));
            sleepMs(ScrollCaptureLoop::kNotchIntervalMs);
        }
        sleepMs(step.waitMs);
        auto grab = capture->grab(region);
        EXPECT_TRUE(grab);
        if (!grab)
            return std::nullopt;
        result.lastGrab = *grab;
        step = loop.frame(std::move(*grab));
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
    const std::vector<Row> rows = {
        { "steps_of_51_rows", { "--rows", "150", "--row-height", "40", "--wheel-step", "17" }, 6000, 3 },
        { "steps_of_90_rows_fast", { "--rows", "90", "--row-height", "36", "--wheel-step", "30" }, 3240, 5 },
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
        EXPECT_EQ(stitched->fixed, (StaticRows { kHeader, kFooter }));
        EXPECT_GT(stitched->offsets.size(), 3u);

        const RgbaImage& image = stitched->image;
        ASSERT_EQ(image.width, region->width);
        ASSERT_EQ(image.height, kHeader + row.pageHeight + kFooter);
        // Header once at the top, footer once at the bottom.
        EXPECT_TRUE(sameRows(image, 0, stitched->firstFrame, 0, kHeader));
        EXPECT_TRUE(sameRows(image, image.height - kFooter, stitched->lastGrab, region->height - kFooter, kFooter));
        // Every page row exactly once, in order.
        int wrong = 0;
        for (int y = 0; y < row.pageHeight; ++y)
            if (pageRow(image, kHeader + y) != y && ++wrong <= 5)
                ADD_FAILURE() << "stitched row " << kHeader + y << " shows page row " << pageRow(image, kHeader + y)
                              << " instead of " << y;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScrollCaptureDisplay, StopsAtTheMaximumHeightWithRowsInOrder)
{
    ScrollPageProgram page({ "--rows", "150" });
    const std::optional<PixelRect> region = page.region();
    ASSERT_TRUE(region);
    sleepMs(300);
    ScrollCaptureSettings settings { true, 3, 1000, std::nullopt };
    settings.sizeLimit = 1500;
    const auto stitched = scrollAndStitch(*region, settings);
    ASSERT_TRUE(stitched);
    EXPECT_EQ(stitched->end, ScrollEnd::maxHeight);
    ASSERT_GE(stitched->image.height, 1000);
    const int pageRows = stitched->image.height - kHeader - kFooter;
    for (int y = 0; y < pageRows; ++y)
        ASSERT_EQ(pageRow(stitched->image, kHeader + y), y);
}

} // namespace
} // namespace zorv
