/*
 * Tests PinWindowController, which keeps a capture on screen as a frameless stay-on-top panel,
 * through its static placement function, its panel widget and its context menu. Wheel, key and
 * mouse events are sent straight to the panel, so size, position, opacity and closing can be
 * checked without a real pointer. Each test makes pins from Pins::shot and relies on TearDown to
 * close them all and deliver deferred deletions before the history fixture tears down.
 */
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/PinWindowController.h"

#include "support/app/HistoryFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class Pins : public test::HistoryFixture {
protected:
    // Pins a test left open are closed first and their deferred deletions delivered, so no panel
    // outlives the fixture's own teardown.
    void TearDown() override
    {
        PinWindowController::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HistoryFixture::TearDown();
    }

    // A solid image at the given scale with a fixed history id, so annotating from a pin can be
    // traced back to pinned-entry.
    static Capture shot(QSize pixels, double scale = 1)
    {
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return { image, scale, std::string("pinned-entry") };
    }

    // Flattens a menu into its action texts, with "-" for separators, so a whole menu can be
    // compared in one expectation.
    static QStringList titles(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QString("-") : action->text());
        return out;
    }

    // Sends one wheel event at the panel's centre: angle is the notch delta of a plain wheel and
    // pixels the precise delta, in QWheelEvent's order.
    static void wheel(QWidget* panel, QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(panel->width() / 2.0, panel->height() / 2.0);
        QWheelEvent event(at, panel->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &event);
    }
};

// initialFrame works in points, pixels over scale: capped at 60% of the visible height, raised to
// 40 points if thinner, never enlarged, centred on the pointer and kept inside the visible rect.
TEST_F(Pins, FirstPlacementFitsTheVisibleFrameAroundThePointer)
{
    struct Row {
        const char* name;
        QSize pixels;
        double scale;
        QRect visible;
        QPoint pointer;
        QRect expected;
    };
    // First row: 2880×1800 at scale 2 is 1440×900 points; 60% of the 875-point height is 525 and
    // 840 keeps 16:10; centred on 720,460 it starts at x 300 and y 460 − 262.5 = 197.5, rounded to
    // 198.
    const Row rows[] = {
        { "large_capture_starts_at_60_percent_of_the_height", { 2880, 1800 }, 2, { 0, 25, 1440, 875 }, { 720, 460 },
            { 300, 198, 840, 525 } },
        { "thin_image_raised_to_40_points", { 100, 20 }, 1, { 0, 0, 1440, 900 }, { 500, 500 }, { 450, 480, 100, 40 } },
        { "never_enlarged", { 200, 100 }, 1, { 0, 0, 1440, 900 }, { 500, 500 }, { 400, 450, 200, 100 } },
        { "pointer_in_the_corner_stays_inside", { 400, 300 }, 1, { 0, 0, 1440, 900 }, { 1439, 899 },
            { 1040, 600, 400, 300 } },
        { "second_screen", { 400, 300 }, 2, { 1920, 0, 1280, 1024 }, { 1925, 5 }, { 1920, 0, 200, 150 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PinWindowController::initialFrame(row.pixels, row.scale, row.visible, row.pointer), row.expected);
    }
}

TEST_F(Pins, ResizingKeepsTheAspectTheLimitsAndTheTopLeftCorner)
{
    PinWindowController* pin = PinWindowController::pin(shot({ 100, 20 }), services);
    QWidget* panel = pin->panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->size(), QSize(100, 40)) << "a thin image starts out of proportion";
    const QPoint topLeft = panel->pos();

    wheel(panel, { 0, 120 }, {}); // one notch of a plain wheel: 5 %
    // From 100×40, 5% gives a width of 105, and the height is recomputed from the image's 5:1
    // aspect as 21 instead of scaling 40.
    EXPECT_EQ(panel->size(), QSize(105, 21)) << "the first resize restores the proportion";
    EXPECT_EQ(panel->pos(), topLeft);
    wheel(panel, { 0, 0 }, { 0, 10 }); // a precise delta of 10: 10 %
    // 10% more than 105 is 115.5, rounded to 116.
    EXPECT_EQ(panel->width(), 116);
    EXPECT_EQ(panel->pos(), topLeft);

    // A factor of 0.01 would give about 1 point; the width is clamped to 60 and the height follows
    // the aspect as 12.
    pin->resizeBy(0.01);
    EXPECT_EQ(panel->size(), QSize(60, 12)) << "never below 60 points wide";
    // Clamped the same way to 6000 wide, with 1200 high from the aspect.
    pin->resizeBy(1000);
    EXPECT_EQ(panel->size(), QSize(6000, 1200)) << "never above 6000";
    // Actual Size goes back to the image's own 100×20 points at scale 1, still from the same
    // top-left.
    pin->actualSizeClicked();
    EXPECT_EQ(panel->size(), QSize(100, 20));
    EXPECT_EQ(panel->pos(), topLeft);
}

// With Alt, 30 notches down leave the opacity at about 0.15 and no lower, and the size untouched.
TEST_F(Pins, AltAndTheWheelChangeOpacityWithinItsLimits)
{
    PinWindowController* pin = PinWindowController::pin(shot({ 400, 300 }), services);
    QWidget* panel = pin->panel();
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1);
    for (int i = 0; i < 30; ++i)
        wheel(panel, { 0, -120 }, {}, Qt::AltModifier);
    EXPECT_NEAR(panel->windowOpacity(), 0.15, 0.01);
    EXPECT_EQ(panel->size(), QSize(400, 300)) << "Alt scrolls change opacity only";

    // makeMenu hands back a new menu each call, so its check marks show the opacity at that
    // moment.
    std::unique_ptr<QMenu> menu = pin->makeMenu();
    QMenu* opacity = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Opacity")
            opacity = action->menu();
    ASSERT_TRUE(opacity);
    EXPECT_EQ(titles(opacity), (QStringList { "100%", "75%", "50%", "25%" }));
    // At about 0.15 no preset matches, so none of the four is checked.
    for (QAction* action : opacity->actions())
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    // Index 2 is the 50% entry.
    opacity->actions()[2]->trigger();
    EXPECT_NEAR(panel->windowOpacity(), 0.5, 0.01);
    menu = pin->makeMenu();
    for (QAction* action : menu->actions())
        if (action->text() == "Opacity") {
            EXPECT_TRUE(action->menu()->actions()[2]->isChecked());
        }
}

// Actions are reached by index below, so the order asserted first also fixes what indices 0, 1 and
// 7 trigger.
TEST_F(Pins, TheMenuCopiesAnnotatesAndCloses)
{
    PinWindowController* first = PinWindowController::pin(shot({ 400, 300 }, 2), services);
    std::unique_ptr<QMenu> menu = first->makeMenu();
    EXPECT_EQ(titles(menu.get()),
        (QStringList { "Copy", "Annotate", "-", "Opacity", "Actual Size", "Click-Through", "-", "Close" }))
        << "no Close All Pins for a single pin";

    menu->actions()[0]->trigger();
    ASSERT_EQ(copied.size(), 1u);
    // Copy hands over the full 400×300 pixel image, not the 200×150-point frame the pin shows at
    // scale 2.
    EXPECT_EQ(copied[0].image.size(), QSize(400, 300));
    EXPECT_EQ(lastToast(), "Copied to clipboard");
    // Annotate opens the editor on the pin's capture, with its history id and a default state.
    menu->actions()[1]->trigger();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].state, EditorState {});
    EXPECT_FALSE(editors[0].presenting);
    EXPECT_EQ(editors[0].capture.historyID, std::optional<std::string>("pinned-entry"));
    EXPECT_EQ(PinWindowController::pins().size(), 1u) << "annotating keeps the pin";

    // A second pin makes Close All Pins the last item of the first pin's menu.
    PinWindowController::pin(shot({ 50, 50 }), services);
    menu = first->makeMenu();
    EXPECT_EQ(titles(menu.get()).last(), "Close All Pins");
    menu->actions()[7]->trigger(); // Close
    // Close on the first pin leaves only the second.
    EXPECT_EQ(PinWindowController::pins().size(), 1u);
    menu.reset(); // the menu of a closed pin is harmless to drop
    // Another pin brings the count back to two; Close All Pins from the front pin's menu closes
    // both.
    PinWindowController::pin(shot({ 50, 50 }), services);
    PinWindowController::pins().front()->makeMenu()->actions().last()->trigger(); // Close All Pins
    EXPECT_TRUE(PinWindowController::pins().empty());
}

// Only Ctrl+C without Shift copies; Escape and a double-click each close the pin that receives
// them.
TEST_F(Pins, KeysCopyOnlyWithCtrlCAndEscapeCloses)
{
    PinWindowController* pin = PinWindowController::pin(shot({ 80, 80 }), services);
    QWidget* panel = pin->panel();
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(copied.empty()) << "Shift+Ctrl+C is not a copy";
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied.size(), 1u);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(PinWindowController::pins().empty());

    PinWindowController* clicked = PinWindowController::pin(shot({ 80, 80 }), services);
    QTest::mouseDClick(clicked->panel(), Qt::LeftButton);
    EXPECT_TRUE(PinWindowController::pins().empty()) << "a double-click closes";
    // Posted deferred deletions are delivered before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Pins, DraggingMovesThePin)
{
    PinWindowController* pin = PinWindowController::pin(shot({ 200, 100 }), services);
    QWidget* panel = pin->panel();
    const QPoint start = panel->pos();
    QTest::mousePress(panel, Qt::LeftButton, {}, { 10, 10 });
    // The move event holds LeftButton among its buttons, as a drag needs; pressed at 10,10 and
    // moved to 40,30, the panel should move by 30,20.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), panel->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, { 40, 30 });
    EXPECT_EQ(panel->pos(), start + QPoint(30, 20));
}

// Click-through sets WindowTransparentForInput while keeping the panel shown, so the pin itself
// can no longer be clicked to undo it; the history window's button and makeAllClickable are the
// ways back.
TEST_F(Pins, ClickThroughCanAlwaysBeTurnedOffAgain)
{
    PinWindowController* pin = PinWindowController::pin(shot({ 200, 100 }), services);
    pin->clickThroughClicked();
    EXPECT_TRUE(pin->isClickThrough());
    EXPECT_TRUE(pin->panel()->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(pin->panel()->isVisible());
    EXPECT_TRUE(lastToast().startsWith("Click-through on"));

    // Without a tray, the history window offers the way back.
    HistoryWindowController history(services);
    history.show();
    // The button is shown while the pin is click-through and hidden once clicking it has made the
    // pin clickable.
    ASSERT_TRUE(history.clickableButton()->isVisible());
    history.clickableButton()->click();
    EXPECT_FALSE(pin->isClickThrough());
    EXPECT_FALSE(pin->panel()->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_FALSE(history.clickableButton()->isVisible());

    pin->setClickThrough(true);
    PinWindowController::makeAllClickable(); // the tray's item
    EXPECT_FALSE(pin->isClickThrough());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
