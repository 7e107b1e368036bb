/*
 * Checks on a live X display that the toast panel lets a mouse click pass through to the window
 * under it and leaves the keyboard focus where it was. A ClickCounter window covering most of the
 * screen is made active, the toast is shown over it, and xdotool clicks the panel's centre through
 * the X server. The click is expected to reach the window beneath, which stays the active window.
 * Running the fade animation to its end must then leave no panel.
 */
#include "ZorvApp/kit/Toast.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A window that only counts the mouse presses the server delivers to it.
class ClickCounter : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// On a real X server: the toast neither takes the focus nor catches the pointer.
TEST(ToastOnX11, LetsClicksThroughAndLeavesTheFocusAlone)
{
    ClickCounter beneath;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Inset from the available area so the window lies fully on screen; the toast must land inside
    // it (checked below), so a click that passes through the panel falls on this window.
    beneath.setGeometry(screen.adjusted(100, 100, -100, -20));
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&beneath, test::kPatience));

    Toast::show("Copied to clipboard");
    ToastPanel* panel = Toast::panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, test::kPatience));
    ASSERT_TRUE(beneath.geometry().contains(panel->geometry()));

    const QPoint centre = panel->geometry().center();
    // xdotool sends a real click that the X server routes, unlike QTest's synthetic events, which
    // are handed straight to a widget and would skip the pointer routing under test.
    ASSERT_EQ(QProcess::execute(
                  "xdotool", { "mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1" }),
        0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return beneath.clicks == 1; }, test::kPatience));
    EXPECT_EQ(QApplication::activeWindow(), &beneath);

    // Setting the animation's time to kFadeMs finishes the fade at once instead of waiting for it;
    // the panel is expected to be gone right after.
    panel->startFade();
    panel->fade()->setCurrentTime(Toast::kFadeMs);
    EXPECT_EQ(Toast::panel(), nullptr);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
