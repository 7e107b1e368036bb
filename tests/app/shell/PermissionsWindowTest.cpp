/*
 * Checks the permissions window controller through a fake probe whose two flags each test sets by
 * hand. The window reads the probe when it is shown and again on each tick of its one-second
 * refresh timer, and it reports each permission in a status label's accessible name as "Granted"
 * or "Not granted". Hiding or closing the window stops the timer, and showing it again restarts
 * the timer. The tests also check that the window's texts describe an X11 session in which there
 * is nothing to grant.
 */
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Both answers start false, so a test sees "Not granted" for each permission unless it sets a flag
// first.
struct FakeProbe : PermissionProbe {
    bool screen = false;
    bool accessibility = false;
    bool screenCaptureGranted() override { return screen; }
    bool accessibilityGranted() override { return accessibility; }
};

class PermissionsWindow : public testing::Test {
protected:
    PermissionsWindow()
    {
        auto fake = std::make_unique<FakeProbe>();
        // The raw pointer is taken before the move, because afterwards fake is empty. It stays
        // valid as long as window owns the probe, and window is destroyed before the fixture's
        // other members.
        probe = fake.get();
        window = std::make_unique<PermissionsWindowController>(std::move(fake));
    }
    FakeProbe* probe;
    std::unique_ptr<PermissionsWindowController> window;
};

TEST_F(PermissionsWindow, ShowsEachStateAtOnceAndFollowsChangesOnEachTick)
{
    // The flag is set before show() so that the first state checked comes from show() itself and
    // not from a timer tick.
    probe->screen = true;
    window->show();
    EXPECT_EQ(window->windowTitle(), "Welcome to Zorvik");
    EXPECT_EQ(window->width(), 520);
    EXPECT_EQ(window->screenStatus()->accessibleName(), "Granted");
    EXPECT_EQ(window->accessibilityStatus()->accessibleName(), "Not granted");
    // The session note stays hidden while screen capture is granted. The second half of the test
    // shows that it appears once screen capture is not granted.
    EXPECT_FALSE(window->sessionNote()->isVisible());

    // Both flags change between ticks, so the labels can only follow them by reading the probe
    // again.
    probe->accessibility = true;
    probe->screen = false;
    EXPECT_EQ(window->refreshTimer().interval(), 1000);
    // Invoking timeout with a direct connection runs the refresh at once, on this thread, without
    // waiting out the 1000 ms interval.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&window->refreshTimer()), "timeout", Qt::DirectConnection);
    EXPECT_EQ(window->accessibilityStatus()->accessibleName(), "Granted");
    EXPECT_EQ(window->screenStatus()->accessibleName(), "Not granted");
    EXPECT_TRUE(window->sessionNote()->isVisible());
    EXPECT_TRUE(window->sessionNote()->text().contains("X11 session"));
}

TEST_F(PermissionsWindow, PollsOnlyWhileOpenAndDoneClosesOnReturn)
{
    window->show();
    window->show(); // a second show restarts the one timer
    EXPECT_TRUE(window->refreshTimer().isActive());
    // The window must be exposed before the key click can reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test::kPatience));

    // Return closes the window, and closing it also has to stop the polling.
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->refreshTimer().isActive());

    probe->screen = true;
    window->show(); // reopening shows the current state before any tick
    EXPECT_EQ(window->screenStatus()->accessibleName(), "Granted");
    EXPECT_TRUE(window->refreshTimer().isActive());

    // close() stops the timer just as Return does.
    window->close();
    EXPECT_FALSE(window->refreshTimer().isActive());
}

// Every text the window shows, labels and buttons, in one string.
QString shownTexts(const QWidget& window)
{
    // The texts of every QLabel and QPushButton below the window are gathered and joined with
    // newlines, so a single contains() call searches the whole window.
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        texts << button->text();
    return texts.join('\n');
}

TEST_F(PermissionsWindow, SaysPlainlyWhatThisSessionAllows)
{
    window->show();
    // The fixture leaves both flags false, so nothing is granted here.
    const QString texts = shownTexts(*window);
    // Nothing here is granted, so nothing asks to grant or to restart after granting.
    EXPECT_FALSE(texts.contains("quit and reopen", Qt::CaseInsensitive)) << texts.toStdString();
    EXPECT_FALSE(texts.contains("granting", Qt::CaseInsensitive)) << texts.toStdString();
    EXPECT_FALSE(texts.contains("Open Settings")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("nothing to allow")) << texts.toStdString();
    // These texts state what this session needs instead of asking for permission.
    EXPECT_TRUE(texts.contains("Needs an X11 (Xorg) session.")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Needs the XTest and XInput2 extensions")) << texts.toStdString();
    window->close();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
