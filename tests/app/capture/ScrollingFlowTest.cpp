/*
 * Runs whole scrolling captures through the coordinator against a fake desktop. The desktop shows
 * a page of 1500 numbered colour rows inside one region. Each grab first repaints the region from
 * the current scroll position, and the fake wheel moves that position only while the pointer is
 * over the region, so a stitched result can be compared row for row with the page. The fixture
 * selects the region by sending mouse events to the overlay, then waits on the panel's message,
 * the grab count or the deliveries. The tests vary the input mode, how the session ends, the
 * stitcher and the height setting.
 */
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/ScrollingCaptureSession.h"
#include "ZorvApp/capture/SelectionView.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/kit/Toast.h"

#include "fakes/FakeGlobalHotKeys.h"
#include "fakes/FakeScrollInput.h"
#include "support/ScrollPages.h"
#include "support/TestEnvironment.h"
#include "support/app/CoordinatorFixture.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The session owns its wheel and key grab and drops them when it ends; these hand the calls to
// fakes the test keeps, so they can be read afterwards.
class ForwardInput final : public ScrollInput {
public:
    explicit ForwardInput(test::FakeScrollInput& inner)
        : inner_(inner)
    {
    }
    std::string_view backendName() const override { return inner_.backendName(); }
    Expected<PixelPoint, InputFailure> movePointer(PixelPoint to) override { return inner_.movePointer(to); }
    Expected<int, InputFailure> scrollWheel(PixelPoint at, int notches) override
    {
        return inner_.scrollWheel(at, notches);
    }

private:
    test::FakeScrollInput& inner_;
};

class ForwardKeys final : public GlobalHotKeys {
public:
    // Passes the fake's key presses on to this object's onPressed. The destructor clears the
    // fake's hook, so a press after the session ends never calls into a destroyed forwarder.
    explicit ForwardKeys(test::FakeGlobalHotKeys& inner)
        : inner_(inner)
    {
        inner_.onPressed = [this](std::uint32_t id) {
            if (onPressed)
                onPressed(id);
        };
    }
    ~ForwardKeys() override { inner_.onPressed = nullptr; }
    int grab(std::uint32_t id, std::int64_t keyCode, std::int64_t modifiers) override
    {
        return inner_.grab(id, keyCode, modifiers);
    }
    void ungrab(std::uint32_t id) override { inner_.ungrab(id); }

private:
    test::FakeGlobalHotKeys& inner_;
};

// The expected stitch is the page from row 0 with `height` rows, in the same image form as a
// delivery. A capture of h rows that kept every row once and in order equals pageImage(200, h).
QImage pageImage(int width, int height)
{
    return wrapImage(test::colourPage(width, height, 0), true);
}

// A scrollable page of numbered colour rows shown in a region of the fake desktop; the fake
// wheel scrolls it while the pointer is over it.
class ScrollingFlow : public test::CoordinatorFixture {
protected:
    // The wheel check and the overlay drag both use this rectangle, with its right and bottom
    // edges excluded.
    static constexpr PixelRect kRegion { 100, 80, 200, 300 };
    // With 300 rows visible, the position runs from 0 to 1200, so a full capture is 1500 rows
    // tall.
    static constexpr int kContentRows = 1500;
    static constexpr int kRowsPerNotch = 37;

    void SetUp() override
    {
        // Settings go to their own file, and the height and speed keys are removed, so each test
        // starts from the registered defaults unless it sets one.
        Settings::useFile(QDir::temp().filePath("scrolling-flow.conf"));
        Settings::registerDefaults();
        Settings::remove(SettingsKey::scrollMaxHeight);
        Settings::remove(SettingsKey::scrollSpeed);
        prepareBackend();
        if (ToastPanel* toast = Toast::panel())
            toast->close();
        // Painting before each grab makes every frame show the position at the moment it is taken.
        // The count lets waitForFirstFrame see the session's first grab.
        fake_->beforeGrab = [this] {
            paint();
            ++grabCount;
        };
        paint();
        // The bounds are half-open, so a point at x = 300 or y = 380 is outside. Each notch moves
        // the page 37 rows.
        wheel.onWheel = [this](PixelPoint at, int notches) {
            const bool over = at.x >= kRegion.x && at.x < kRegion.x + kRegion.width && at.y >= kRegion.y
                && at.y < kRegion.y + kRegion.height;
            if (over)
                scrollBy(notches * kRowsPerNotch);
        };
        // Built anew for each session. Automatic mode gets the wheel forwarder, while manual mode
        // gets an input that cannot scroll, so only the test's scrollBy moves the page. compose is
        // copied as it stands and is empty unless a test sets a failing one.
        backend.scrollingTools = [this] {
            ScrollingCaptureSession::Tools tools;
            if (automatic)
                tools.input = std::make_unique<ForwardInput>(wheel);
            else
                tools.input = makeNullScrollInput("no XTest here");
            tools.escapeKey = std::make_unique<ForwardKeys>(keys);
            tools.compose = compose;
            return tools;
        };
        startCoordinator();
    }

    // A session left running by a failed check would outlive the fakes it scrolls.
    void TearDown() override
    {
        if (coordinator->scrollingSession()) {
            coordinator->scrollingSession()->requestFinish();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !coordinator->isBusy(); }, test::kPatience));
        }
    }

    // Clamps to the range the page can show. For example, 1190 + 37 = 1227 becomes 1200, so the
    // page stops at its last 300 rows.
    void scrollBy(int rows) { position = std::clamp<int>(position + rows, 0, kContentRows - kRegion.height); }

    // The page as the screen shows it now (on the worker at each grab).
    void paint()
    {
        // Copies the visible 300 rows into the desktop image at the region, offset by 4 bytes per
        // pixel along each row. The position is read once, so every row of one paint comes from
        // the same scroll.
        const RgbaImage view = test::colourPage(kRegion.width, kRegion.height, position.load());
        for (int y = 0; y < kRegion.height; ++y)
            std::copy(view.row(y), view.row(y) + view.rowBytes(), fake_->desktop.row(kRegion.y + y) + kRegion.x * 4);
    }

    // Starts the flow and selects the page's region on the overlay; answers the session.
    ScrollingCaptureSession* start()
    {
        // Selects the region with a press, a single move and a release on the overlay's view, then
        // records the grab count so later waits count only the session's grabs. Returns null if no
        // overlay view appeared or no session started.
        coordinator->scrollingCapture();
        EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator->overlay().isShown(); }, test::kPatience));
        SelectionView* view = coordinator->overlay().view();
        if (!view)
            return nullptr;
        const QPointF from(kRegion.x, kRegion.y);
        const QPointF to(kRegion.x + kRegion.width, kRegion.y + kRegion.height);
        QMouseEvent down(
            QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &down);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent up(
            QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &up);
        EXPECT_TRUE(coordinator->isBusy()) << "busy again from the selection's end";
        grabsBeforeSession = grabCount.load();
        return coordinator->scrollingSession();
    }

    bool waitForLabel(ScrollingCaptureSession* session, const QString& start)
    {
        // Checks that the session is still the coordinator's current one before touching its
        // panel, so a session that has ended is never read through this pointer.
        return QTest::qWaitFor(
            [&] { return coordinator->scrollingSession() == session && session->hud().message().startsWith(start); },
            test::kPatience);
    }

    // The session has its first frame: what the user scrolls from now on is new.
    bool waitForFirstFrame()
    {
        return QTest::qWaitFor([&] { return grabCount.load() > grabsBeforeSession; }, test::kPatience);
    }

    bool waitForDelivery(std::size_t count = 1)
    {
        // Needs both the count and an idle coordinator, so a test reads a delivery only after the
        // session has fully wound down.
        return QTest::qWaitFor([&] { return delivered.size() >= count && !coordinator->isBusy(); }, test::kPatience);
    }

    // Read by scrollingTools when a session starts, so a test sets it before calling start().
    bool automatic = true;
    // Atomic because paint reads it during grabs on the worker while the test thread scrolls.
    std::atomic<int> position { 0 };
    std::atomic<int> grabCount { 0 };
    int grabsBeforeSession = 0;
    test::FakeScrollInput wheel;
    test::FakeGlobalHotKeys keys;
    ScrollingCaptureSession::Compose compose;
};

TEST_F(ScrollingFlow, ScrollsToTheEndAndDeliversThePageInOrder)
{
    // One of our own windows over the page: out of the way while the frames are taken.
    QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    pin.setGeometry(kRegion.x + 20, kRegion.y + 20, 80, 60);
    pin.show();
    ScrollingCaptureSession* session = start();
    ASSERT_TRUE(session);
    EXPECT_FALSE(pin.isVisible());
    EXPECT_TRUE(session->isAutomatic());
    EXPECT_EQ(session->region(), kRegion);
    ASSERT_TRUE(session->hud().panel());
    EXPECT_EQ(session->hud().message(), ScrollingCaptureSession::automaticMessage());
    EXPECT_FALSE(
        session->hud().panel()->geometry().intersects(QRect(kRegion.x, kRegion.y, kRegion.width, kRegion.height)))
        << "the panel never shows in the frames";
    // The session holds a global key grab under kEscapeID while it runs. Other tests press this
    // same combination to end a session.
    EXPECT_EQ(keys.grabs.at(ScrollingCaptureSession::kEscapeID), (test::FakeGlobalHotKeys::Combination { 0x35, 0 }));
    ASSERT_TRUE(waitForLabel(session, "Captured "));
    EXPECT_TRUE(session->hud().message().endsWith(QString::fromUtf8(" px tall \u2014 Esc or Done to finish")));

    ASSERT_TRUE(waitForDelivery());
    ASSERT_EQ(delivered.size(), 1u);
    // There is exactly one delivery, and the coordinator was no longer busy when it was made.
    EXPECT_EQ(busyWhileDelivering, std::vector<bool> { false });
    EXPECT_EQ(delivered[0].scale, 1);
    EXPECT_FALSE(delivered[0].historyID);
    // The automatic run reaches the page's end, so the delivery is all 1500 rows, 200 pixels wide.
    EXPECT_EQ(delivered[0].image, pageImage(kRegion.width, kContentRows)) << "every row once, in order";
    EXPECT_GT(wheel.wheels.size(), 10u);
    // The wheel is turned at the region's centre, (200, 230).
    EXPECT_EQ(wheel.wheels.front().at, (PixelPoint { kRegion.x + kRegion.width / 2, kRegion.y + kRegion.height / 2 }));
    EXPECT_TRUE(keys.grabs.empty()) << "Esc is given back";
    EXPECT_TRUE(pin.isVisible()) << "shown again";
    EXPECT_EQ(coordinator->scrollingSession(), nullptr);
    EXPECT_TRUE(!Toast::panel() || !Toast::panel()->isVisible()) << "no message";
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(ScrollingFlow, EscAndDoneEndBothModesWithWhatWasCaptured)
{
    struct Row {
        const char* name;
        bool automatic;
        bool escape; // else Done
    };
    const Row rows[] = {
        { "automatic_escape", true, true },
        { "automatic_done", true, false },
        { "manual_escape", false, true },
        { "manual_done", false, false },
    };
    // Each row starts from row 0 of the page with nothing delivered, so its checks see only its
    // own session.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        delivered.clear();
        busyWhileDelivering.clear();
        position = 0;
        automatic = row.automatic;
        ScrollingCaptureSession* session = start();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->isAutomatic(), row.automatic);
        EXPECT_EQ(session->hud().message(),
            row.automatic ? ScrollingCaptureSession::automaticMessage() : ScrollingCaptureSession::manualMessage());
        if (!row.automatic) {
            // The user scrolls by hand; every move shows in the panel before the next.
            ASSERT_TRUE(waitForFirstFrame());
            // Each step scrolls 120 rows by hand and waits until the panel reports the height that
            // frame adds: 420, then 540, then 660 rows.
            for (int step = 1; step <= 3; ++step) {
                scrollBy(120);
                const QString label
                    = QString::fromStdString(ScrollCaptureLoop::capturedLabel(kRegion.height + 120 * step));
                ASSERT_TRUE(waitForLabel(session, label)) << session->hud().message().toStdString();
            }
        } else {
            ASSERT_TRUE(waitForLabel(session, "Captured "));
        }
        if (row.escape)
            EXPECT_TRUE(keys.press(0x35, 0));
        else
            session->hud().doneButton()->click();

        ASSERT_TRUE(waitForDelivery());
        EXPECT_EQ(busyWhileDelivering, std::vector<bool> { false });
        const QImage& image = delivered[0].image;
        EXPECT_GT(image.height(), kRegion.height);
        EXPECT_LT(image.height(), kContentRows) << "ended before the page did";
        if (!row.automatic) {
            // Three hand scrolls of 120 rows on top of the first 300-row frame give 660.
            EXPECT_EQ(image.height(), kRegion.height + 360);
        }
        EXPECT_EQ(image, pageImage(kRegion.width, image.height()));
        EXPECT_TRUE(keys.grabs.empty());
        EXPECT_FALSE(coordinator->isBusy());
    }
}

TEST_F(ScrollingFlow, DoneBeforeTheFirstFrameGivesTheRegionAlone)
{
    ScrollingCaptureSession* session = start();
    ASSERT_TRUE(session);
    // Ending before any scrolling delivers just the region's 300 rows, and the wheel is never
    // turned.
    session->hud().doneButton()->click();
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(delivered[0].image, pageImage(kRegion.width, kRegion.height));
    EXPECT_TRUE(wheel.wheels.empty());
}

TEST_F(ScrollingFlow, FailuresAreReportedAndNeverLeaveTheCoordinatorBusy)
{
    // Stacking fails: the first frame is kept and the user is told.
    compose = [](const ScrollCaptureLoop&) -> Expected<RgbaImage, StitchFailure> {
        return Unexpected(StitchFailure { "no memory for the tall image" });
    };
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(delivered[0].image, pageImage(kRegion.width, kRegion.height));
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), ScrollingCaptureSession::keptFirstFrameMessage());
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_EQ(log, QStringList { "Zorvik: couldn't stitch the scrolling capture: no memory for the tall image" });
    Toast::panel()->close();
    compose = nullptr;
    log.clear();

    // A grab fails while scrolling: nothing is delivered, the failure is reported.
    ASSERT_TRUE(start());
    fake_->grabFailure = CaptureFailure { "the server went away" };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator->isBusy(); }, test::kPatience));
    // The count still includes the delivery from the failed stitch above, so no new image arrived.
    EXPECT_EQ(delivered.size(), 1u);
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), ScrollingCaptureSession::failedMessage());
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_EQ(log, QStringList { "Zorvik: scrolling capture failed: the server went away" });
    EXPECT_TRUE(keys.grabs.empty());
    fake_->grabFailure.reset();
    Toast::panel()->close();
    log.clear();

    // A jump too far to line up: what was gathered is still delivered.
    automatic = false;
    position = 0;
    ScrollingCaptureSession* session = start();
    ASSERT_TRUE(session);
    ASSERT_TRUE(waitForFirstFrame());
    scrollBy(100);
    ASSERT_TRUE(waitForLabel(session, "Captured "));
    // A jump of 350 rows is larger than the region's 300, so this frame shares no rows with the
    // previous one. The session stops and makes a second delivery of the 400 rows it had.
    scrollBy(kRegion.height + 50);
    ASSERT_TRUE(waitForDelivery(2));
    EXPECT_EQ(delivered[1].image, pageImage(kRegion.width, kRegion.height + 100));
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), ScrollingCaptureSession::stoppedEarlyMessage());
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(ScrollingFlow, RequestsWhileScrollingAreDropped)
{
    automatic = false;
    ScrollingCaptureSession* session = start();
    ASSERT_TRUE(session);
    // Each of these requests arrives while the session runs and is ignored. No overlay shows, the
    // session stays the same, and nothing is delivered until the Escape combination ends it.
    coordinator->captureFullscreen();
    coordinator->scrollingCapture();
    coordinator->captureArea();
    QTest::qWait(50);
    EXPECT_FALSE(coordinator->overlay().isShown());
    EXPECT_EQ(coordinator->scrollingSession(), session);
    EXPECT_TRUE(delivered.empty());
    keys.press(0x35, 0);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(ScrollingFlow, TheHeightSettingIsReadClampedAtTheStart)
{
    Settings::setInt(SettingsKey::scrollMaxHeight, 200); // reads as 1000
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForDelivery());
    const int height = delivered[0].image.height();
    // The stitch must reach the clamped 1000 rows and stop short of the page's 1500. The toast
    // names that limit as information rather than an error.
    EXPECT_GE(height, 1000);
    EXPECT_LT(height, kContentRows) << "stopped before the end of the page";
    EXPECT_EQ(delivered[0].image, pageImage(kRegion.width, height));
    // The user is told why it stopped before the end of the page.
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), ScrollingCaptureSession::stoppedMessage(ScrollEnd::maxHeight, 1000));
    EXPECT_FALSE(Toast::panel()->isError());
}

TEST(ScrollingCaptureStop, SaysWhyItStopped)
{
    struct Row {
        const char* name;
        ScrollEnd end;
        const char* expected;
    };
    const Row rows[] = {
        { "max_height", ScrollEnd::maxHeight,
            "Stopped at the maximum height of 20,000 px, set in Preferences \u203a Capture" },
        { "size_limit", ScrollEnd::sizeLimit, "Stopped at 32,768 px, the tallest image that can be held" },
        { "misaligned", ScrollEnd::misaligned, "Stopped early: the content moved too far to line up" },
        { "requested", ScrollEnd::requested, "" },
        { "end_of_content", ScrollEnd::endOfContent, "" },
    };
    // A default-constructed QLocale copies the current default, which is restored afterwards.
    // English (United States) fixes the digit grouping to commas.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the maximum-height row passes 20000; the others pass 32768. The requested and
        // end-of-content endings give an empty message.
        const std::int64_t height = row.end == ScrollEnd::maxHeight ? 20000 : 32768;
        EXPECT_EQ(ScrollingCaptureSession::stoppedMessage(row.end, height).toStdString(), row.expected);
    }
    QLocale::setDefault(previous);
}

TEST_F(ScrollingFlow, QuittingAbandonsACaptureByHandAtOnce)
{
    automatic = false;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForFirstFrame());
    // Abandoning acts at once: the coordinator is idle, the session is gone and the key grab is
    // released before any event is processed.
    coordinator->abandonScrolling();
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_EQ(coordinator->scrollingSession(), nullptr);
    EXPECT_TRUE(keys.grabs.empty());
    // The capture pool must then finish. Flushing the events its worker posted still leaves
    // nothing delivered and no visible panel window.
    EXPECT_TRUE(WorkerPools::current().capture().waitForDone(test::kPatience)) << "the worker stopped polling";
    QCoreApplication::sendPostedEvents(); // what the worker posted before it stopped gets its turn
    EXPECT_TRUE(delivered.empty());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowTitle() == "Scrolling Capture");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
