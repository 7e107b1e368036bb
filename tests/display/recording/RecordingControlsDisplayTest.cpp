/*
 * Checks on a real X display that hovering each of the recording panel's pause and stop buttons
 * shows that button's own tooltip, while the panel never becomes the active window.
 */
#include "ZorvApp/recording/RecordingOverlays.h"

#include "display/support/DisplayTools.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(RecordingControlsOnX11, HoveringAButtonShowsWhatItDoes)
{
    // The panel never takes focus, and Qt shows tooltips only over the active window unless told.
    RecordingControls controls;
    controls.show(QGuiApplication::primaryScreen());
    ASSERT_NE(controls.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controls.panel(), test::kPatience));
    for (QAbstractButton* button : { controls.pauseButton(), controls.stopButton() }) {
        SCOPED_TRACE(button->toolTip().toStdString());
        const QPoint centre = button->mapToGlobal(button->rect().center());
        // The pointer first lands three pixels left of centre, so the next move is always a real
        // motion onto the button, even if the pointer already sat at its centre.
        ASSERT_TRUE(test::xdotool({ "mousemove", QString::number(centre.x() - 3), QString::number(centre.y()) }));
        ASSERT_TRUE(test::xdotool({ "mousemove", QString::number(centre.x()), QString::number(centre.y()) }));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text() == button->toolTip(); }, test::kDisplayPatience));
        // Hidden so the next button's tooltip has to appear anew.
        QToolTip::hideText();
    }
    // Hovering alone must not have activated the panel.
    EXPECT_FALSE(controls.panel()->isActiveWindow());
    ASSERT_TRUE(test::xdotool({ "mousemove", "5", "900" }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
