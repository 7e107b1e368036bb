/*
 * Drives the coordinator's area flows against the fixture's fake display capture: capture area,
 * repeat area, colour pick and area recording. SetUp points Settings at a temporary file, hooks
 * the backend's screen list and area-recording start, starts the coordinator, paints the fake
 * desktop with position-coded pixels and closes any open toast. Each test starts a flow, waits for
 * the selection overlay and sends it synthetic mouse or key events. It then checks the fixture's
 * record of delivered captures, busy state, copied text, alerts, grabs and log, along with the
 * coordinator's remembered area and the toast.
 */
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/SelectionView.h"
#include "ZorvApp/kit/Toast.h"

#include "support/TestEnvironment.h"
#include "support/app/CoordinatorFixture.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::FakeDisplayCapture;

// Every pixel tells where it is (red = x mod 256, green = y mod 256, blue = a marker), so a cut
// of the wrong place, or of an older picture, shows in its first pixel.
void paintDesktop(RgbaImage& desktop, std::uint8_t marker)
{
    // Pixels are four bytes each, in the order red, green, blue, alpha; the casts wrap, so x = 299
    // gives red 43.
    for (int y = 0; y < desktop.height; ++y) {
        std::uint8_t* row = desktop.row(y);
        for (int x = 0; x < desktop.width; ++x) {
            row[4 * x] = static_cast<std::uint8_t>(x);
            row[4 * x + 1] = static_cast<std::uint8_t>(y);
            row[4 * x + 2] = marker;
            row[4 * x + 3] = 255;
        }
    }
}

class AreaFlows : public test::CoordinatorFixture {
protected:
    void SetUp() override
    {
        // One file in the system temp folder, shared by every test of this fixture.
        Settings::useFile(QDir::temp().filePath("area-flows.conf"));
        Settings::registerDefaults();
        prepareBackend();
        // Returns no screens once screensGone is set, so repeatArea cannot find the screen it
        // remembered.
        backend.screens = [this] { return screensGone ? QList<QScreen*> {} : QGuiApplication::screens(); };
        // Records each area recording instead of starting one.
        backend.startAreaRecording = [this](QScreen* screen, Rect rect) { handed.emplace_back(screen, rect); };
        startCoordinator();
        // Marker 1 marks the picture at start; the repeat test repaints with marker 2.
        paintDesktop(fake_->desktop, 1);
        // Closes any toast left over, so toast checks see only this test's messages.
        if (ToastPanel* toast = Toast::panel())
            toast->close();
    }

    // Repeat area finds no screens once set.
    bool screensGone = false;
    // The area recordings handed to the recorder.
    std::vector<std::pair<QScreen*, Rect>> handed;

    // Waits for the overlay of the flow just started, frozen frame and all.
    SelectionView* overlay()
    {
        // This is an EXPECT, so after a timeout the view is still returned and may be null;
        // callers assert on it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator->overlay().isShown(); }, test::kPatience));
        return coordinator->overlay().view();
    }

    // Press, one move and release, sent at once; a press and release at the same point is the
    // "click" row below.
    static void drag(QWidget* w, QPointF from, QPointF to)
    {
        QMouseEvent down(
            QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QMouseEvent up(
            QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }
    static void press(QWidget* w, QPointF at, Qt::MouseButton button)
    {
        QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
    }
    static void key(QWidget* w, int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    // A failed ASSERT here returns only from this helper, so callers check the result through
    // delivered.
    void selectArea(QPointF from, QPointF to)
    {
        coordinator->captureArea();
        SelectionView* view = overlay();
        ASSERT_TRUE(view);
        drag(view, from, to);
    }
};

TEST_F(AreaFlows, ADragDeliversExactlyTheSelectedPixelsAndRemembersTheArea)
{
    // 100,100 to 300,250 gives a 200 by 150 cut whose last pixel is desktop (299, 249), red 299
    // mod 256 = 43.
    selectArea({ 100, 100 }, { 300, 250 });
    ASSERT_EQ(delivered.size(), 1u);
    const Capture& capture = delivered[0];
    EXPECT_EQ(capture.image.size(), QSize(200, 150));
    EXPECT_EQ(capture.scale, 1);
    EXPECT_FALSE(capture.historyID);
    EXPECT_EQ(capture.image.pixelColor(0, 0), QColor(100, 100, 1));
    EXPECT_EQ(capture.image.pixelColor(199, 149), QColor(43, 249, 1)) << "299 mod 256, 249";
    EXPECT_EQ(busyWhileDelivering, std::vector<bool> { false });
    EXPECT_FALSE(coordinator->overlay().isShown());
    ASSERT_TRUE(coordinator->lastArea());
    // The remembered area is the screen's name with x, y, width, height.
    EXPECT_EQ(*coordinator->lastArea(), (CaptureCoordinator::LastArea { screen->name(), { 100, 100, 200, 150 } }));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

TEST_F(AreaFlows, CancellingDeliversNothingAndLeavesTheLastAreaAndTheNextRequestWorks)
{
    selectArea({ 10, 10 }, { 60, 40 });
    ASSERT_EQ(delivered.size(), 1u);
    const auto remembered = coordinator->lastArea();

    struct Row {
        const char* name;
        std::function<void(SelectionView*)> act;
    };
    // Every way of ending the overlay without a usable selection; the two-pixel drag counts as
    // none, like a click.
    const Row rows[] = {
        { "click",
            [](SelectionView* v) {
                drag(v, { 100, 100 }, { 100, 100 });
            } },
        { "two_pixel_drag",
            [](SelectionView* v) {
                drag(v, { 100, 100 }, { 102, 102 });
            } },
        { "escape", [](SelectionView* v) { key(v, Qt::Key_Escape); } },
        { "right_click",
            [](SelectionView* v) {
                press(v, { 100, 100 }, Qt::RightButton);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator->captureArea();
        SelectionView* view = overlay();
        ASSERT_TRUE(view);
        row.act(view);
        EXPECT_FALSE(coordinator->isBusy());
        EXPECT_FALSE(coordinator->overlay().isShown());
        EXPECT_EQ(delivered.size(), 1u);
        EXPECT_EQ(coordinator->lastArea(), remembered);
    }
    // After four cancels a new selection is delivered at once.
    selectArea({ 20, 20 }, { 30, 30 });
    EXPECT_EQ(delivered.size(), 2u) << "the next request works at once";
}

TEST_F(AreaFlows, RequestsWhileTheOverlayIsOpenAreDropped)
{
    coordinator->captureArea();
    SelectionView* first = overlay();
    ASSERT_TRUE(first);
    // While the overlay is open, each of these requests is dropped: the same view stays and only
    // one frame is grabbed.
    coordinator->captureArea();
    coordinator->pickColor();
    coordinator->captureFullscreen();
    coordinator->recordArea();
    settleWorkers();
    EXPECT_EQ(coordinator->overlay().view(), first) << "one overlay";
    EXPECT_EQ(fake_->grabs.size(), 1u) << "one frozen frame";
    EXPECT_TRUE(first->isVisible());
    key(first, Qt::Key_Escape);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(AreaFlows, RepeatAreaCutsTheSameRectangleFromTheLiveScreen)
{
    // With no area remembered: an error toast and no grab.
    coordinator->repeatArea();
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), QString::fromUtf8("No previous area yet \u2014 capture one first"));
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_EQ(fake_->grabs.size(), 0u);

    selectArea({ 100, 100 }, { 300, 250 });
    ASSERT_EQ(delivered.size(), 1u);
    paintDesktop(fake_->desktop, 2); // the screen changed since
    // Repeating grabs the live screen, without an overlay, and delivers later, so the coordinator
    // is busy until then.
    coordinator->repeatArea();
    EXPECT_TRUE(coordinator->isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, test::kPatience));
    const Capture& again = delivered[1];
    EXPECT_EQ(again.image.size(), QSize(200, 150));
    EXPECT_EQ(again.image.pixelColor(0, 0), QColor(100, 100, 2)) << "from the screen as it is now";
    EXPECT_EQ(busyWhileDelivering.back(), false);
    EXPECT_FALSE(coordinator->overlay().isShown()) << "no selection";
    EXPECT_EQ(coordinator->lastArea()->rect, (Rect { 100, 100, 200, 150 })) << "kept as it was";

    // Its screen is gone: the same message as without an area, and nothing is grabbed.
    if (ToastPanel* toast = Toast::panel())
        toast->close();
    const std::size_t grabs = fake_->grabs.size();
    // The remembered screen is missing from the list: the same message as with no area, with no
    // grab and not busy.
    screensGone = true;
    coordinator->repeatArea();
    ASSERT_TRUE(Toast::panel());
    EXPECT_EQ(Toast::panel()->message(), QString::fromUtf8("No previous area yet \u2014 capture one first"));
    EXPECT_EQ(fake_->grabs.size(), grabs);
    EXPECT_FALSE(coordinator->isBusy());
}

TEST_F(AreaFlows, ColourPickCopiesTheColourInTheChosenFormat)
{
    struct Row {
        const char* name;
        std::optional<QString> format; // nothing: unset
        bool cancel;
        QString expected; // empty: nothing copied
    };
    // Pressing at (42.5, 59.9) picks desktop pixel (42, 59), red 42 and green 59 with marker 1:
    // hex "#2A3B01". "HEX" counts as unknown and falls back to hex; rgb and hsl expect the text
    // RGBA::formatted gives for the same channels.
    const Row rows[] = {
        { "unset_is_hex", std::nullopt, false, "#2A3B01" },
        { "unknown_is_hex", QString("HEX"), false, "#2A3B01" },
        { "rgb", QString("rgb"), false,
            QString::fromStdString(RGBA { 42 / 255.0, 59 / 255.0, 1 / 255.0 }.formatted(ColorFormat::rgb)) },
        { "hsl", QString("hsl"), false,
            QString::fromStdString(RGBA { 42 / 255.0, 59 / 255.0, 1 / 255.0 }.formatted(ColorFormat::hsl)) },
        { "cancelled", std::nullopt, true, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        copied.clear();
        // Shown first so that a cancel can be seen leaving it as the last message.
        Toast::show("before");
        if (row.format)
            Settings::setString(SettingsKey::colorFormat, *row.format);
        else
            Settings::remove(SettingsKey::colorFormat);
        coordinator->pickColor();
        SelectionView* view = overlay();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->pickOnly());
        if (row.cancel)
            key(view, Qt::Key_Escape);
        else
            press(view, { 42.5, 59.9 }, Qt::LeftButton);
        EXPECT_FALSE(coordinator->isBusy());
        EXPECT_FALSE(coordinator->overlay().isShown());
        if (row.expected.isEmpty()) {
            EXPECT_TRUE(copied.isEmpty());
            ASSERT_TRUE(Toast::panel());
            EXPECT_EQ(Toast::panel()->message(), "before") << "no toast for a cancel";
        } else {
            EXPECT_EQ(copied, QStringList { row.expected });
            ASSERT_TRUE(Toast::panel());
            EXPECT_EQ(Toast::panel()->message(), "Copied " + row.expected);
            EXPECT_FALSE(Toast::panel()->isError());
        }
        EXPECT_TRUE(delivered.empty()) << "a colour is no capture";
    }
}

TEST_F(AreaFlows, AreaRecordingHandsOverItsTargetAndSetsTheArea)
{
    // Dragging 10,20 to 110,70 hands the recorder the rectangle 10, 20, 100, 50 with a screen, and
    // also remembers it as the last area.
    coordinator->recordArea();
    SelectionView* view = overlay();
    ASSERT_TRUE(view);
    drag(view, { 10, 20 }, { 110, 70 });
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_TRUE(delivered.empty()) << "the frozen cut is dropped";
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_NE(handed[0].first, nullptr);
    EXPECT_EQ(handed[0].second, (Rect { 10, 20, 100, 50 }));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(coordinator->lastArea()->rect, (Rect { 10, 20, 100, 50 }));
}

TEST_F(AreaFlows, AFailedFreezeAlertsAndShowsNoOverlay)
{
    // The fake grab fails, so the flow alerts, logs the reason and never shows the overlay.
    fake_->grabFailure = CaptureFailure { "refused" };
    coordinator->captureArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.empty(); }, test::kPatience));
    EXPECT_FALSE(coordinator->overlay().isShown());
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_EQ(log, QStringList { "Zorvik: capture failed: refused" });
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
