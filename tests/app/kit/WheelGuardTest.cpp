/*
 * Checks that after WheelGuard::install, turning the wheel over an unfocused combo box or slider
 * scrolls the surrounding panel and leaves the control unchanged. A control that holds keyboard
 * focus still takes the wheel. The fixture puts a combo and a slider above 2000 points of spacing
 * in a 400-tall scroll area, so the panel has room to scroll.
 */
#include "ZorvApp/kit/WheelGuard.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

void wheelDown(QWidget* target)
{
    // One notch downward (angle delta −120) at the widget's centre, sent straight to the target
    // widget.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(
        at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// A sidebar taller than its window, a pop-up and a slider near its top.
class WheelGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        WheelGuard::install();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        combo = new QComboBox;
        combo->addItems({ "None", "Grain", "Dots", "Grid" });
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        column->addWidget(combo);
        column->addWidget(slider);
        // The 2000-point spacing makes the content far taller than the 400-point window, so the
        // vertical scroll bar has a range.
        column->addSpacing(2000);
        panel.setWidget(content);
        panel.setWidgetResizable(true);
        panel.resize(300, 400);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, test::kPatience));
        // Showing the window hands the focus to its first control; the user has not clicked it.
        panel.setFocusPolicy(Qt::StrongFocus);
        panel.setFocus();
        // Handles the pending focus change so that the panel, not the combo, holds focus when a
        // test begins.
        QApplication::processEvents();
    }

    QScrollArea panel;
    QComboBox* combo = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(WheelGuardTest, AnUnfocusedControlLetsThePanelScroll)
{
    // The combo's focus policy does not include WheelFocus, so the wheel alone cannot give it
    // focus.
    EXPECT_NE(combo->focusPolicy(), Qt::WheelFocus);
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_GT(panel.verticalScrollBar()->value(), 0);

    // After a reset to the top, the slider's wheel turn must move the panel exactly as far as the
    // combo's did.
    const int scrolled = panel.verticalScrollBar()->value();
    panel.verticalScrollBar()->setValue(0);
    wheelDown(slider);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(panel.verticalScrollBar()->value(), scrolled);
}

TEST_F(WheelGuardTest, AFocusedControlTakesTheWheel)
{
    // Focus only reaches the combo once its window is active, so the test activates the window and
    // waits for focus.
    panel.activateWindow();
    combo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }, test::kPatience));
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    // The panel stays at the top because the focused combo used the wheel.
    EXPECT_EQ(panel.verticalScrollBar()->value(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
