#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
namespace ZORV_UNITY_ID {

class SolidWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 30, 60)); }
};

// The private X session the display tests run in: a real screen of the promised size, and a
// window drawn on it can be read back from the screen's pixels.
TEST(DisplaySession, DrawsAWindowAndReadsItsPixelBack)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1920, 1080));

    SolidWidget widget;
    widget.setGeometry(300, 200, 240, 160);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    QColor seen;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(50);
        seen = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixelColor(0, 0);
        if (seen == QColor(200, 30, 60))
            break;
    }
    EXPECT_EQ(seen, QColor(200, 30, 60));
}

} // namespace ZORV_UNITY_ID
} // namespace
