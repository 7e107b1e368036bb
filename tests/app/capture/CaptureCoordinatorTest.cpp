/*
 * Drives CaptureCoordinator through the shared coordinator fixture, whose fake display capture,
 * delivered list, alert list, log and busy snapshots are read back after each request. Each test
 * starts a fullscreen capture and spins the event loop with QTest::qWaitFor until the completion
 * lands. It then checks that exactly one capture or one alert arrived, that busy had cleared by
 * then, and what was logged. The last test builds its own coordinator from a copy of the fixture's
 * backend so that it can destroy that coordinator while a capture is still running.
 */
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/base/Log.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include "support/TestEnvironment.h"
#include "support/app/CoordinatorFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::FakeDisplayCapture;

using CaptureCoordinatorTest = test::CoordinatorFixture;

TEST_F(CaptureCoordinatorTest, FullScreenDeliversTheWholeScreenWithBusyCleared)
{
    coordinator->captureFullscreen();
    // Busy is set by the request itself, before any completion can run, so it is already true
    // here.
    EXPECT_TRUE(coordinator->isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, test::kPatience));
    EXPECT_EQ(delivered[0].image.size(), QSize(fake_->desktop.width, fake_->desktop.height));
    // A single false means there was exactly one delivery, and busy had already cleared when it
    // was made.
    EXPECT_EQ(busyWhileDelivering, std::vector<bool> { false });
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CaptureCoordinatorTest, RequestsWhileBusyAreDroppedAndTheNextOneWorks)
{
    coordinator->captureFullscreen();
    coordinator->captureFullscreen(); // pressed twice quickly
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isBusy(); }, test::kPatience));
    // The second call arrived while busy and left no trace, so there is one delivery, not two.
    EXPECT_EQ(delivered.size(), 1u);

    // Had the second press been kept for later, it would come through before this one.
    coordinator->captureFullscreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() >= 2 && !coordinator->isBusy(); }, test::kPatience));
    EXPECT_EQ(delivered.size(), 2u);
    // Two grabs in all confirm that the dropped request never reached the display.
    EXPECT_EQ(fake_->grabs.size(), 2u);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(CaptureCoordinatorTest, AFailedCaptureLogsOneLineAndAlertsAfterClearingBusy)
{
    struct Row {
        const char* name;
        std::optional<CaptureFailure> grabFailure;
        bool unplugged;
        QString expectedLine;
    };
    const Row rows[] = {
        { "server_refused", CaptureFailure { "can't connect to the X11 display" }, false,
            "Zorvik: capture failed: can't connect to the X11 display" },
        { "display_gone", std::nullopt, true, "Zorvik: capture failed: noDisplay" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lists are cleared for each row so its checks see only its own capture; delivered is
        // left alone because no row should ever deliver.
        log.clear();
        alerts.clear();
        busyWhileAlerting.clear();
        fake_->grabFailure = row.grabFailure;
        if (row.unplugged) {
            // Renaming the only display and moving it to x = 77777 leaves nothing that matches the
            // screen, so the capture fails with noDisplay rather than a grab error.
            fake_->displayList[0].name = "gone";
            fake_->displayList[0].bounds.x = 77777;
        }
        coordinator->captureFullscreen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.empty(); }, test::kPatience));
        EXPECT_EQ(log, QStringList { row.expectedLine });
        EXPECT_EQ(busyWhileAlerting, std::vector<bool> { false });
        EXPECT_TRUE(delivered.empty());
    }
}

TEST_F(CaptureCoordinatorTest, ACompletionAfterTheCoordinatorIsGoneDoesNothing)
{
    bool reached = false;
    // A copy of the backend is used so that only this coordinator's deliver is replaced; the
    // fixture's own deliver is left untouched.
    CaptureCoordinator::Backend doomedBackend = backend;
    doomedBackend.deliver = [&](const Capture&) { reached = true; };
    auto doomed = std::make_unique<CaptureCoordinator>(doomedBackend);
    doomed->captureFullscreen();
    // The coordinator is destroyed while its grab is still under way, and settleWorkers then lets
    // the worker finish, so a late completion would have had its chance to call deliver.
    doomed.reset();
    settleWorkers();
    EXPECT_EQ(fake_->grabs.size(), 1u) << "the capture was under way";
    EXPECT_FALSE(reached);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
