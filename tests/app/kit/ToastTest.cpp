/*
 * Tests the single on-screen toast: the frame worked out from a fitting size and the visible
 * screen area, how long each kind stays before a 300 ms fade, the coloured mark for each kind,
 * replacement by a newer toast, and its window flags. Toast::show makes a panel that Toast::panel
 * returns until its fade ends. A newer show hides the old panel at once and leaves it to deferred
 * deletion. The fixture's TearDown ends any running fade and flushes deferred deletes, so each
 * fixture test starts with no toast left over.
 */
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/kit/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ToastFrame, CentresAboveTheBottomOfTheVisibleArea)
{
    struct Case {
        std::string name;
        QSize fitting;
        QRect visible;
        QRect expected;
    };
    // Each frame is centred across the visible area and ends 90 points above its bottom. Primary:
    // x = (1920 − 200) / 2 = 860 and y = 1050 − 44 − 90 = 916. The offset screen adds its origin:
    // 1920 + 490 = 2410 and 30 + 994 − 44 − 90 = 890. A 2000-wide toast is cut to 1000 − 2 × 20 =
    // 960 and starts at x = 20.
    const std::vector<Case> cases {
        { "centred_on_primary", { 200, 44 }, { 0, 0, 1920, 1050 }, { 860, 916, 200, 44 } },
        { "second_screen_with_offset", { 300, 44 }, { 1920, 30, 1280, 994 }, { 2410, 890, 300, 44 } },
        { "too_wide_is_clamped_to_margin", { 2000, 44 }, { 0, 0, 1000, 800 }, { 20, 666, 960, 44 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Toast::frameFor(c.fitting, c.visible), c.expected);
    }
}

class ToastTest : public testing::Test {
protected:
    // Starting the fade and jumping it to kFadeMs ends any toast a test left behind, which clears
    // Toast::panel. Sending DeferredDelete then destroys panels queued for deletion, so none carry
    // into the next test.
    void TearDown() override
    {
        if (ToastPanel* panel = Toast::panel()) {
            panel->startFade();
            panel->fade()->setCurrentTime(Toast::kFadeMs);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ToastTest, StaysLongerForErrorsAndThenFadesAway)
{
    Toast::show("Copied to clipboard");
    ToastPanel* normal = Toast::panel();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->isVisible());
    // A normal toast waits 2200 ms on its hide timer before fading; an error waits 3500 ms.
    EXPECT_TRUE(normal->hideTimer().isActive());
    EXPECT_EQ(normal->hideTimer().interval(), 2200);

    Toast::show("Couldn't save the image", true);
    ToastPanel* error = Toast::panel();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->hideTimer().interval(), 3500);

    error->startFade(); // what the hide timer does when it fires
    ASSERT_NE(error->fade(), nullptr);
    EXPECT_EQ(error->fade()->duration(), 300);
    EXPECT_EQ(Toast::panel(), error); // still the toast while it fades
    // Jumping the animation to its end runs its finish handling at once, which clears the current
    // toast and hides the window.
    error->fade()->setCurrentTime(300);
    EXPECT_EQ(Toast::panel(), nullptr);
    EXPECT_FALSE(error->isVisible());
}

// The mark tells success, failure and a mere notice apart at a glance; only a failure stays longer.
TEST_F(ToastTest, EachKindCarriesItsOwnMark)
{
    struct Row {
        const char* name;
        std::function<void()> show;
        ToastKind kind;
        QColor mark;
        int interval;
    };
    const Row rows[] = {
        { "success", [] { Toast::show("Copied to clipboard"); }, ToastKind::success, Symbols::systemGreen, 2200 },
        { "error", [] { Toast::show("Couldn't save the image", true); }, ToastKind::error, Symbols::systemOrange,
            3500 },
        { "notice", [] { Toast::show("Removed 4 older captures to keep the last 5", ToastKind::notice); },
            ToastKind::notice, Symbols::systemBlue, 2200 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.show();
        ToastPanel* panel = Toast::panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->kind(), row.kind);
        EXPECT_EQ(panel->isError(), row.kind == ToastKind::error);
        EXPECT_EQ(panel->hideTimer().interval(), row.interval);
        const QList<QLabel*> labels = panel->findChildren<QLabel*>();
        // Only one QLabel child exists, so the mark's colour is read from that label's pixmap.
        ASSERT_EQ(labels.size(), 1);
        // Near the top of the round mark, clear of its white sign.
        const QImage mark = labels[0]->pixmap().toImage();
        const QColor at = mark.pixelColor(mark.width() / 2, mark.height() / 6);
        // Each channel may differ by 40 from the system colour, so antialiased or converted pixels
        // still match.
        EXPECT_NEAR(at.red(), row.mark.red(), 40) << at.name().toStdString();
        EXPECT_NEAR(at.green(), row.mark.green(), 40) << at.name().toStdString();
        EXPECT_NEAR(at.blue(), row.mark.blue(), 40) << at.name().toStdString();
    }
}

TEST_F(ToastTest, ANewToastRemovesTheCurrentOneAtOnce)
{
    Toast::show("first");
    QPointer<ToastPanel> first = Toast::panel();
    Toast::show("second");
    ToastPanel* second = Toast::panel();
    // The second show builds a new panel rather than reusing the first.
    ASSERT_NE(second, first.data());
    EXPECT_EQ(second->message(), "second");
    ASSERT_FALSE(first.isNull()); // deleted later, but already off screen
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->hideTimer().isActive());
    // Flushing deferred deletes destroys the first panel, and the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second->hideTimer().isActive()); // the second keeps its full time
}

TEST_F(ToastTest, AFadeThatEndsAfterANewerToastLeavesTheNewerOne)
{
    Toast::show("old");
    ToastPanel* old = Toast::panel();
    old->startFade();
    Toast::show("new");
    ToastPanel* newer = Toast::panel();
    // Destroying the replaced panel while its fade is still running must not reset Toast::panel;
    // the newer toast stays current and visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Toast::panel(), newer);
    EXPECT_TRUE(newer->isVisible());
}

TEST_F(ToastTest, IsClickThroughUnfocusedTransientAndPlacedOnTheScreen)
{
    // A separately focused window lets the test check that showing a toast leaves the active
    // window unchanged.
    QWidget focused;
    focused.show();
    focused.activateWindow();
    QApplication::setActiveWindow(&focused);

    Toast::show("Screenshot in 3 seconds…");
    ToastPanel* panel = Toast::panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(isTransient(panel));
    EXPECT_EQ(panel->objectName(), "zorv.transient");
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::activeWindow(), &focused);

    // The panel's geometry is frameFor applied to its own size hint on the primary screen's
    // available area.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry(), Toast::frameFor(panel->sizeHint(), visible));
}

TEST_F(ToastTest, TruncatesAMessageWiderThanTheScreenInTheMiddle)
{
    // The 600 'm's make the text wider than any screen. The width is then clamped to the visible
    // width − 40 and x to left + 20, the same margins frameFor uses.
    const QString message = "Start " + QString(600, QLatin1Char('m')) + " End";
    Toast::show(message, true);
    ToastPanel* panel = Toast::panel();
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->width(), visible.width() - 40);
    EXPECT_EQ(panel->x(), visible.x() + 20);
    // Activating the layout gives the text its final width before the elided text is read. The
    // shown text keeps both ends and puts U+2026 in the middle.
    panel->layout()->activate();
    const QString shown = panel->shownText();
    EXPECT_TRUE(shown.startsWith("Start ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" End")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
