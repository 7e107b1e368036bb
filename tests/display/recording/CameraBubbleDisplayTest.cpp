#include "platform/engines/CameraEngine.h"

#include "ZorvApp/kit/Toast.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(CameraBubblePlacement, SizesAndPlacesTheBubble)
{
    struct Row {
        const char* name;
        QRect area;
        double diameter;
        QRect frame;
    };
    const Row rows[] = {
        { "diameter_capped_by_area", QRect(0, 0, 1000, 600), 260, QRect(24, 600 - 24 - 240, 240, 240) },
        { "requested_diameter", QRect(100, 100, 1920, 1080), 180, QRect(124, 100 + 1080 - 24 - 180, 180, 180) },
        { "small_area_small_margin", QRect(0, 0, 300, 200), 120, QRect(10, 200 - 10 - 80, 80, 80) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CameraBubble::bubbleFrame(row.area, row.diameter), row.frame);
    }
    EXPECT_EQ(CameraBubble::diameterFor(0), 120);
    EXPECT_EQ(CameraBubble::diameterFor(1), 180);
    EXPECT_EQ(CameraBubble::diameterFor(2), 260);
    EXPECT_EQ(CameraBubble::diameterFor(9), 260);
    EXPECT_EQ(CameraBubble::diameterFor(-3), 120);
}

// The test desktop has no camera: the recording's start is told so, and nothing is shown.
TEST(CameraBubbleOnX11, WithoutACameraSaysSoAndShowsNothing)
{
    // Cameras are video devices; the test desktop's machine is expected to have none.
    if (!QDir("/dev").entryList({ "video*" }, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has a video device";
    const auto engine = cameraEngine();
    ASSERT_TRUE(engine) << engine.error().text();
    EXPECT_EQ((*engine)->show(QRect(24, 336, 240, 240)), nullptr);

    EXPECT_EQ(CameraBubble::showForRecording(QRect(0, 0, 1000, 600)), nullptr);
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->shownText(), "No camera found");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
