#include "platform/x11/XcbDisplayCapture.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorv {
namespace {

class Painted : public QWidget {
public:
    Painted()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(100, 80, 200, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(10, 200, 90));
        painter.fillRect(0, 0, 1, 1, QColor(255, 255, 0));
    }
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

} // namespace
} // namespace zorv
