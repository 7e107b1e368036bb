/*
 * Checks the webcam bubble in two ways. Its size and place are checked as pure values from
 * `bubbleFrame` and `diameterFor`, needing no window. On a desktop without a camera, `show` must
 * fail and leave no panel, and `showForRecording` must return null and show the "No camera found"
 * toast.
 */
#include "ZorvApp/recording/WebcamBubble.h"

#include "ZorvApp/kit/Toast.h"

#include <QApplication>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(WebcamBubblePlacement, SizesAndPlacesTheBubble)
{
    struct Row {
        const char* name;
        QRect area;
        double diameter;
        QRect frame;
    };
    // Each row gives an area, the diameter asked for and the frame expected. In the first row the
    // 260 asked for comes out as 240 in a 1000 by 600 area, placed 24 in from the left and 24 up
    // from the bottom, so y is 600 - 24 - 240 = 336.
    const Row rows[] = {
        { "diameter_capped_by_area", QRect(0, 0, 1000, 600), 260, QRect(24, 600 - 24 - 240, 240, 240) },
        { "requested_diameter", QRect(100, 100, 1920, 1080), 180, QRect(124, 100 + 1080 - 24 - 180, 180, 180) },
        { "small_area_small_margin", QRect(0, 0, 300, 200), 120, QRect(10, 200 - 10 - 80, 80, 80) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WebcamBubble::bubbleFrame(row.area, row.diameter), row.frame);
    }
    // Sizes 0, 1 and 2 give 120, 180 and 260; any size above 2 stays at 260 and any size below 0
    // stays at 120.
    EXPECT_EQ(WebcamBubble::diameterFor(0), 120);
    EXPECT_EQ(WebcamBubble::diameterFor(1), 180);
    EXPECT_EQ(WebcamBubble::diameterFor(2), 260);
    EXPECT_EQ(WebcamBubble::diameterFor(9), 260);
    EXPECT_EQ(WebcamBubble::diameterFor(-3), 120);
}

// The test desktop has no camera: the recording's start is told so, and nothing is shown.
TEST(WebcamBubbleOnX11, WithoutACameraSaysSoAndShowsNothing)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    WebcamBubble bubble;
    EXPECT_FALSE(bubble.show(QRect(0, 0, 1000, 600), 180));
    EXPECT_EQ(bubble.panel(), nullptr);
    bubble.hide();

    EXPECT_EQ(WebcamBubble::showForRecording(QRect(0, 0, 1000, 600)), nullptr);
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->shownText(), "No camera found");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
