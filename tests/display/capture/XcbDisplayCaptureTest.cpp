#include "platform/x11/XcbDisplayCapture.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class Painted : public QWidget {
public:
    explicit Painted(QRect geometry = { 100, 80, 200, 120 }, QColor colour = QColor(10, 200, 90))
        : colour_(colour)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colour_);
        painter.fillRect(0, 0, 1, 1, QColor(255, 255, 0));
    }

private:
    QColor colour_;
};

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

TEST(XcbDisplayCapture, ListsTheMonitorAndGrabsWhatIsOnScreen)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    EXPECT_TRUE(capture->usesSharedMemory());

    const auto displays = capture->displays();
    ASSERT_TRUE(displays) << displays.error().reason;
    ASSERT_EQ(displays->size(), 1u);
    EXPECT_EQ(displays->front().bounds, (PixelRect { 0, 0, 1920, 1080 }));
    EXPECT_FALSE(displays->front().name.empty());

    Painted window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));

    std::optional<RgbaImage> image;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(displays->front().bounds);
            if (!grabbed)
                return false;
            image = std::move(*grabbed);
            return pixel(*image, origin.x() + 50, origin.y() + 50) == std::array<std::uint8_t, 4> { 10, 200, 90, 255 };
        },
        5000));
    EXPECT_EQ(image->width, 1920);
    EXPECT_EQ(image->height, 1080);
    EXPECT_EQ(pixel(*image, origin.x(), origin.y()), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));

    struct Row {
        const char* name;
        PixelRect area;
        std::optional<PixelRect> expectedSize; // nothing: fails
    };
    const Row rows[] = {
        { "inside", { origin.x(), origin.y(), 10, 5 }, PixelRect { 0, 0, 10, 5 } },
        { "past_the_right_edge", { 1900, 0, 100, 10 }, PixelRect { 0, 0, 20, 10 } },
        { "off_the_desktop", { 2000, 0, 100, 10 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto part = capture->grab(row.area);
        ASSERT_EQ(part.hasValue(), row.expectedSize.has_value());
        if (!part) {
            EXPECT_FALSE(part.error().reason.empty());
            continue;
        }
        EXPECT_EQ(part->width, row.expectedSize->width);
        EXPECT_EQ(part->height, row.expectedSize->height);
    }
    const auto corner = capture->grab({ origin.x(), origin.y(), 2, 2 });
    ASSERT_TRUE(corner);
    EXPECT_EQ(pixel(*corner, 0, 0), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));
    EXPECT_EQ(pixel(*corner, 1, 1), (std::array<std::uint8_t, 4> { 10, 200, 90, 255 }));
}

TEST(XcbDisplayCapture, FilteredPicturesLeaveOutOnlyTheWindowsMeant)
{
    const std::array<std::uint8_t, 4> desktop { 0x33, 0x66, 0x99, 255 };
    const std::array<std::uint8_t, 4> lowerColour { 200, 40, 40, 255 };
    const std::array<std::uint8_t, 4> upperColour { 40, 40, 200, 255 };
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());

    // The upper window covers the lower one's right half and reaches onto the desktop.
    Painted lower({ 600, 300, 200, 200 }, QColor(200, 40, 40));
    lower.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lower));
    Painted upper({ 700, 350, 200, 100 }, QColor(40, 40, 200));
    upper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&upper));
    const PixelRect screen { 0, 0, 1920, 1080 };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(screen);
            return grabbed && pixel(*grabbed, 750, 400) == upperColour && pixel(*grabbed, 650, 400) == lowerColour;
        },
        5000));

    // A filter that leaves nothing on screen out changes no pixel.
    WindowFilter nothingShown;
    nothingShown.leaveOutNotifications = true;
    nothingShown.leaveOutDesktopIcons = true;
    for (const WindowFilter& filter : { WindowFilter {}, nothingShown }) {
        auto plain = capture->grab(screen);
        auto filtered = capture->grabFiltered(screen, filter);
        ASSERT_TRUE(plain && filtered);
        EXPECT_TRUE(*plain == *filtered);
    }

    WindowFilter withoutUpper;
    withoutUpper.leaveOut = { static_cast<std::uint32_t>(upper.winId()) };
    auto filtered = capture->grabFiltered(screen, withoutUpper);
    ASSERT_TRUE(filtered) << filtered.error().reason;
    EXPECT_EQ(pixel(*filtered, 750, 400), lowerColour); // the lower window, from its own picture
    EXPECT_EQ(pixel(*filtered, 850, 400), desktop); // the desktop beyond it
    EXPECT_EQ(pixel(*filtered, 650, 400), lowerColour);
    EXPECT_EQ(pixel(*filtered, 700, 350), lowerColour); // the upper window's corner mark is gone
    EXPECT_EQ(pixel(*filtered, 600, 300), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));

    // An area of it gives the same pixels.
    auto part = capture->grabFiltered({ 690, 340, 40, 40 }, withoutUpper);
    ASSERT_TRUE(part);
    EXPECT_EQ(pixel(*part, 30, 30), lowerColour);

    // The lower window alone, whatever covers it, transparent around it.
    auto alone = capture->grabWindowAlone(
        static_cast<std::uint32_t>(lower.winId()), { 600, 300, 200, 200 }, { 590, 290, 220, 220 });
    ASSERT_TRUE(alone) << alone.error().reason;
    EXPECT_EQ(pixel(*alone, 160, 60), lowerColour);
    EXPECT_EQ(pixel(*alone, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*alone, 10, 10), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
