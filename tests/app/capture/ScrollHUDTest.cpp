/*
 * Checks where the scrolling capture's panel is placed and how a shown panel behaves. The
 * placement rows use one fixed panel size and visible area. The second test shows a real panel on
 * the primary screen, replaces its message, clicks Done and closes it.
 */
#include "ZorvApp/capture/ScrollHUD.h"
#include "ZorvApp/kit/PillButton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ScrollHUD, SitsNearTheTopOutOfTheRegionsWay)
{
    const QRect visible(0, 30, 1920, 1050);
    const QSize size(400, 40);
    struct Row {
        const char* name;
        QRect avoid;
        QRect expected;
    };
    // Expected x is (1920 - 400) / 2 = 760, and the top place is 30 + 14 = 44. A region that
    // overlaps that place moves the panel to 14 below the region's bottom (340 + 14). When that
    // would run past 1080, as with a bottom of 1040, the panel stays at the top.
    const Row rows[] = {
        { "no_region", {}, QRect(760, 44, 400, 40) },
        { "region_lower_down", QRect(100, 300, 600, 400), QRect(760, 44, 400, 40) },
        { "region_under_the_top_place", QRect(700, 40, 500, 300), QRect(760, 340 + 14, 400, 40) },
        { "no_room_below", QRect(700, 40, 500, 1000), QRect(760, 44, 400, 40) },
        { "region_fills_the_screen", QRect(0, 30, 1920, 1050), QRect(760, 44, 400, 40) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScrollHUD::frameFor(size, visible, row.avoid), row.expected);
    }
}

TEST(ScrollHUD, ShowsItsMessageWithinTheScreenAndDoneCallsBack)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ScrollHUD hud;
    int done = 0;
    const QString longMessage = QString("Scroll the content yourself ").repeated(40);
    hud.show(screen, longMessage, [&] { ++done; });
    ASSERT_TRUE(hud.panel());
    EXPECT_TRUE(hud.panel()->isVisible());
    EXPECT_LE(hud.panel()->width(), screen->availableGeometry().width());
    EXPECT_EQ(hud.message(), longMessage);
    const QLabel* label = hud.panel()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << "cut at the tail";
    EXPECT_EQ(hud.doneButton()->text(), "Done");

    hud.setMessage("Captured 1500 px tall \u2014 Esc or Done to finish");
    EXPECT_EQ(label->text(), QString::fromUtf8("Captured 1500 px tall \u2014 Esc or Done to finish"));
    hud.doneButton()->click();
    EXPECT_EQ(done, 1);
    hud.close();
    EXPECT_EQ(hud.panel(), nullptr);
    EXPECT_EQ(hud.message(), QString());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
