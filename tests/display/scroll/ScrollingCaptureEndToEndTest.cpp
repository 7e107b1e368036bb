// The real executable in the private X session: the scrolling-capture hot key, a drag over the
// page program's window, automatic scrolling to the end of its page, and one tall PNG on the
// clipboard and in history with every row of the page once, in order; and the same for a
// terminal-like listing of numbered lines whose last scroll moves less than a full step.
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "core/shortcut/Shortcut.h"

#include "display/scroll/ScrollPageProgram.h"
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::kPageFooter;
using test::kPageHeader;
using test::pageRow;
using test::xdotool;

constexpr int kPatience = test::kDisplayPatience;
constexpr std::int64_t kKey6 = 22; // the digit 6 in the stored key numbering
const QString kHudTitle = QStringLiteral("Scrolling Capture");

RgbaImage toRgba(const QImage& image)
{
    const QImage rows = asRgba8(image);
    RgbaImage out = RgbaImage::blank(rows.width(), rows.height());
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(out.row(y), rows.constScanLine(y), out.rowBytes());
    return out;
}

// Where the pixel rows of `image` stop showing page rows 0, 1, 2 … in order: the page's height
// when every row is there once.
int rowsInOrder(const RgbaImage& image, int pageHeight)
{
    for (int y = 0; y < pageHeight; ++y)
        if (kPageHeader + y >= image.height || pageRow(image, kPageHeader + y) != y)
            return y;
    return pageHeight;
}

// The listing's line (from 1) that each line-high band of `image` shows, top down; 0 for a band
// that is no line of `page`. Every line of a listing differs in its number, so a band matches one
// line at most.
std::vector<int> linesShown(const RgbaImage& image, const RgbaImage& page, int lineHeight)
{
    std::vector<int> shown;
    if (image.width != page.width)
        return shown;
    const std::size_t bandBytes = page.rowBytes() * static_cast<std::size_t>(lineHeight);
    const int pageLines = page.height / lineHeight;
    for (int top = 0; top + lineHeight <= image.height; top += lineHeight) {
        int found = 0;
        for (int line = 0; line < pageLines && found == 0; ++line)
            if (std::memcmp(image.row(top), page.row(line * lineHeight), bandBytes) == 0)
                found = line + 1;
        shown.push_back(found);
    }
    return shown;
}

// The numbers as runs of consecutive ones: "1-186, 183-200"; "?" for a band that is no line.
std::string runsOf(const std::vector<int>& numbers)
{
    std::string out;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i + 1;
        while (numbers[i] != 0 && end < numbers.size() && numbers[end] == numbers[end - 1] + 1)
            ++end;
        if (!out.empty())
            out += ", ";
        out += numbers[i] == 0 ? "?" : std::to_string(numbers[i]);
        if (end - i > 1)
            out += "-" + std::to_string(numbers[end - 1]);
        i = end;
    }
    return out;
}

class ScrollingCaptureEndToEnd : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }

    // The real executable with the scrolling capture on Super+Shift+6.
    static test::ZorvikOptions options(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        return {
            .ownFolders = true,
            .configure =
                [] {
                    Settings::setShortcut(
                        Shortcut { kKey6, Shortcut::command | Shortcut::shift, "6" }, HotkeyAction::scrollingCapture);
                },
            .environment = environment,
            .isReady = [] { return test::windowTree().contains("(\"zorvik\" \"Zorvik\")"); },
            .settleMilliseconds = 300,
            .patience = kPatience,
        };
    }

    // Starts the capture with its hot key and selects `region` on the overlay.
    static bool selectRegion(const PixelRect& region)
    {
        const QString cx = QString::number(region.x + region.width / 2);
        const QString cy = QString::number(region.y + region.height / 2);
        if (!xdotool({ "mousemove", cx, cy }) || !xdotool({ "key", "super+shift+6" }))
            return false;
        if (!QTest::qWaitFor([] { return test::overlaysShown() == 1; }, kPatience))
            return false;
        const QPoint from(region.x, region.y);
        const QPoint to(region.x + region.width, region.y + region.height);
        return xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", cx, cy, "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1" });
    }

    // With ZORV_SCROLL_HUD_SHOT set to a folder, the screen with the panel up goes there, to look at.
    static void screenshotIfAsked(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZORV_SCROLL_HUD_SHOT");
        if (folder.isEmpty())
            return;
        QTest::qWait(600);
        test::runProgram("import", { "-window", "root", QDir(folder).filePath("hud-" + name + ".png") });
    }

    static QImage historyImage(const test::ZorvikProcess& zorvik)
    {
        const QStringList folders = zorvik.historyFolders();
        if (folders.size() != 1)
            return {};
        const QString path = QDir(zorvik.historyRoot()).filePath(folders[0] + "/original.png");
        QImage image;
        // A null image tells the caller it never loaded.
        static_cast<void>(QTest::qWaitFor([&] { return image.load(path); }, kPatience));
        return image;
    }

    QString previousSettings = Settings::filePath();
};

TEST_F(ScrollingCaptureEndToEnd, TheHotKeyCapturesTheWholePageOnceInOrder)
{
    constexpr int kRows = 120;
    constexpr int kRowHeight = 40;
    constexpr int kPageHeight = kRows * kRowHeight;
    test::ScrollPageProgram page(
        { "--rows", QString::number(kRows), "--row-height", QString::number(kRowHeight), "--wheel-step", "17" });
    const std::optional<PixelRect> region = page.region();
    ASSERT_TRUE(region) << "the page program did not show its window";

    test::ZorvikProcess zorvik(options());
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const auto panels = test::windowsNamed(test::kQuickAccessTitle);
    ASSERT_TRUE(selectRegion(*region)) << zorvik.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::windowsNamed(kHudTitle).empty(); }, kPatience))
        << zorvik.log().toStdString();
    screenshotIfAsked("automatic");
    ASSERT_TRUE(test::waitForNewWindow(test::kQuickAccessTitle, panels, 120000)) << zorvik.log().toStdString();
    EXPECT_TRUE(test::windowsNamed(kHudTitle).empty()) << "the panel goes when the capture ends";

    // The first frame is the whole window; every later frame added only the rows it revealed.
    const QImage copied = test::clipboardImage();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.width(), region->width);
    EXPECT_EQ(copied.height(), kPageHeader + kPageHeight + kPageFooter);
    const RgbaImage image = toRgba(copied);
    EXPECT_EQ(rowsInOrder(image, kPageHeight), kPageHeight) << "a band is missing or doubled there";

    const QImage stored = historyImage(zorvik);
    ASSERT_FALSE(stored.isNull()) << "one entry in history";
    EXPECT_EQ(toRgba(stored), image);
    EXPECT_FALSE(zorvik.log().contains("failed")) << zorvik.log().toStdString();
}

TEST_F(ScrollingCaptureEndToEnd, AListingComesOutWithEveryLineOnceWhenTheLastScrollIsShort)
{
    // 600-row views of lines 20 rows tall; a full scroll moves hundreds of rows, the last one
    // only what is left of the page.
    constexpr int kLineHeight = 20;
    struct Row {
        const char* name;
        int lines;
        int tail; // blank rows after the last line
        int wheelStep; // rows a scroll step moves; a notch is three steps
    };
    const Row rows[] = {
        { "last_scroll_moves_two_lines", 200, 0, 20 },
        { "content_ends_mid_step_and_mid_line", 190, 13, 20 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString pagePath = folder.filePath("page.png");
        test::ScrollPageProgram program(
            { "--text-lines", QString::number(row.lines), "--row-height", QString::number(kLineHeight), "--tail",
                QString::number(row.tail), "--wheel-step", QString::number(row.wheelStep), "--save-page", pagePath });
        const std::optional<PixelRect> region = program.region();
        ASSERT_TRUE(region) << "the page program did not show its window";
        const QImage saved(pagePath);
        ASSERT_FALSE(saved.isNull());
        const RgbaImage page = toRgba(saved);
        ASSERT_EQ(page.height, row.lines * kLineHeight + row.tail);

        test::ZorvikProcess zorvik(options());
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        const auto panels = test::windowsNamed(test::kQuickAccessTitle);
        ASSERT_TRUE(selectRegion(*region)) << zorvik.log().toStdString();
        ASSERT_TRUE(test::waitForNewWindow(test::kQuickAccessTitle, panels, 120000)) << zorvik.log().toStdString();

        const QImage copied = test::clipboardImage();
        ASSERT_FALSE(copied.isNull());
        const RgbaImage image = toRgba(copied);
        EXPECT_EQ(runsOf(linesShown(image, page, kLineHeight)), "1-" + std::to_string(row.lines));
        EXPECT_EQ(image.width, page.width);
        EXPECT_EQ(image.height, page.height);
        EXPECT_TRUE(image == page) << "the capture is the page as drawn, its blank tail too";
    }
}

TEST_F(ScrollingCaptureEndToEnd, EscEndsAManualCaptureWithTheFirstFrame)
{
    test::ScrollPageProgram page({ "--rows", "120" });
    const std::optional<PixelRect> region = page.region();
    ASSERT_TRUE(region);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZORV_INPUT_BACKEND", "null");
    test::ZorvikProcess zorvik(options(environment));
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const auto panels = test::windowsNamed(test::kQuickAccessTitle);
    ASSERT_TRUE(selectRegion(*region)) << zorvik.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::windowsNamed(kHudTitle).empty(); }, kPatience));
    QTest::qWait(500);
    screenshotIfAsked("manual");
    ASSERT_TRUE(xdotool({ "key", "Escape" }));
    ASSERT_TRUE(test::waitForNewWindow(test::kQuickAccessTitle, panels, kPatience)) << zorvik.log().toStdString();
    const QImage copied = test::clipboardImage();
    ASSERT_EQ(copied.size(), QSize(region->width, region->height));
    EXPECT_EQ(pageRow(toRgba(copied), kPageHeader), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
