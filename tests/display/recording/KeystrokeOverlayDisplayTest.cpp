/*
 * Drives the keystroke overlay on the test X server with xdotool, checking that shortcuts appear
 * with a repeat count, plain typing shows nothing, and the pill fades when left alone. Two further
 * tests need no keyboard: one checks the panel's geometry, the other the repeat counting fed
 * through display().
 */
#include "ZorvApp/recording/KeystrokeOverlay.h"

#include "display/support/DisplayTools.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::xdotool;

// Base text of ctrl+shift+k; quick repeats append two spaces, a multiplication sign and the count.
const QString kControlShiftK = QString::fromUtf8("Ctrl+Shift+K");

// Presses go to a window of their own, so nothing else on the test desktop reacts to them.
struct KeystrokeOverlayOnX11 : ::testing::Test {
    void SetUp() override
    {
        target.setWindowTitle("Typing target");
        target.setGeometry(100, 100, 400, 200);
        target.show();
        // A fatal failure here skips the test body, so no keys are sent when the target never
        // became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&target, test::kPatience));
    }
    QWidget target;
};

TEST_F(KeystrokeOverlayOnX11, ShowsShortcutsWithTheirCountButNeverTyping)
{
    KeystrokeOverlay overlay(makeGlobalInput());
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    // show() yields nothing on success and the input's message on failure, as the repeats test
    // below checks.
    ASSERT_FALSE(overlay.show(area));
    ASSERT_NE(overlay.panel(), nullptr);
    EXPECT_EQ(overlay.panel()->geometry(), KeystrokeOverlay::panelFrame(area));

    ASSERT_TRUE(xdotool({ "type", "--delay", "20", "hello world" }));
    // Nothing should appear, so the test can only wait a fixed time before checking that the text
    // stayed empty and the pill invisible.
    QTest::qWait(300);
    EXPECT_EQ(overlay.shownText(), "");
    EXPECT_EQ(overlay.pillOpacity(), 0.0);

    ASSERT_TRUE(xdotool({ "key", "ctrl+shift+k" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.shownText() == kControlShiftK; }, test::kPatience))
        << overlay.shownText().toStdString();
    EXPECT_EQ(overlay.pillOpacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.panel(), test::kPatience));
    // Quick repeats are counted: three pressed in one go, after another shortcut, so the count
    // starts afresh however long a busy machine took since the first.
    ASSERT_TRUE(xdotool({ "key", "Escape" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.shownText() == QString::fromUtf8("Esc"); }, test::kPatience));
    // One xdotool call sends the three presses back to back, so they fall within the repeat
    // window.
    ASSERT_TRUE(xdotool({ "key", "ctrl+shift+k", "ctrl+shift+k", "ctrl+shift+k" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return overlay.shownText() == kControlShiftK + QString::fromUtf8("  \u00D73"); }, test::kPatience))
        << overlay.shownText().toStdString();
    // For looking at the pill by eye.
    if (const QString shots = qEnvironmentVariable("ZORV_SHOT_DIR"); !shots.isEmpty()) {
        QTest::qWait(200);
        test::runProgram("import", { "-window", "root", shots + "/keystrokes.png" });
    }

    // Another shortcut starts counting again; typing in between changes nothing.
    ASSERT_TRUE(xdotool({ "key", "Escape" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.shownText() == QString::fromUtf8("Esc"); }, test::kPatience));
    ASSERT_TRUE(xdotool({ "type", "abc" }));
    QTest::qWait(200);
    EXPECT_EQ(overlay.shownText(), QString::fromUtf8("Esc"));

    // Left alone, the pill fades away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.pillOpacity() == 0.0; }, test::kPatience));
    // hide() drops the panel; the second call checks that hiding an overlay that is already hidden
    // is harmless.
    overlay.hide();
    EXPECT_EQ(overlay.panel(), nullptr);
    overlay.hide();
}

TEST(KeystrokeOverlayPlacement, SizesThePanelToTheArea)
{
    struct Row {
        const char* name;
        QRect area;
        QRect panel;
    };
    // Narrow: 8 px side margins give width 200 - 16 = 184, and y = 300 - 24 - 64. Wide: width is
    // capped at 560 and centred, x = 100 + (1600 - 560) / 2 = 620, with a 48 px bottom margin.
    const Row rows[] = {
        { "narrow", QRect(0, 0, 200, 300), QRect(8, 300 - 24 - 64, 184, 64) },
        { "wide_is_capped", QRect(100, 50, 1600, 900), QRect(100 + 520, 50 + 900 - 48 - 64, 560, 64) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeystrokeOverlay::panelFrame(row.area), row.panel);
    }
}

TEST(KeystrokeOverlayRepeats, CountsOnlyQuickRepeatsOfTheSameText)
{
    KeystrokeOverlay overlay(makeNullGlobalInput("no keyboard here"));
    EXPECT_EQ(overlay.show(QRect(0, 0, 800, 600)), QString("no keyboard here"));
    overlay.display("Super+C");
    overlay.display("Super+C");
    EXPECT_EQ(overlay.shownText(), QString::fromUtf8("Super+C  \u00D72"));
    overlay.display("Super+V");
    EXPECT_EQ(overlay.shownText(), QString::fromUtf8("Super+V"));
    // Waiting past the hold time makes the next identical text a fresh start, not a repeat, so no
    // count is appended.
    QTest::qWait(KeystrokeOverlay::kHoldMs + 100);
    overlay.display("Super+V");
    EXPECT_EQ(overlay.shownText(), QString::fromUtf8("Super+V"));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
