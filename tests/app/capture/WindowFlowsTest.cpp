/*
 * Drives the coordinator's window capture, picker and recording flows end to end against a fake
 * window list and a fake desktop, checking what the user would get back. SetUp stacks two
 * overlapping windows and paints each one's area on the desktop in its own colour, so any grab of
 * the wrong place shows in the image. The recording hand-over and the fixture's delivery and alert
 * sinks collect results. Each test starts a request on the coordinator, then drives the picker
 * view with synthetic mouse and key events sent straight to the widget, or waits until the
 * coordinator is no longer busy or has delivered. It then checks toasts, alerts, deliveries, grab
 * counts and the fake list's log of raised windows.
 */
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/WindowPicker.h"
#include "ZorvApp/kit/Toast.h"

#include "fakes/FakeWindowList.h"
#include "support/ScreenWindows.h"
#include "support/TestEnvironment.h"
#include "support/app/CoordinatorFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <string_view>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::screenWindow;

// Paints `rect` of the desktop in one colour, so a grab of the wrong place shows.
void paint(RgbaImage& desktop, const PixelRect& rect, QColor colour)
{
    // The loops cover rows y to y+height-1 and columns x to x+width-1; for kFront that is x
    // 100–399, y 80–279.
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            // Four bytes per pixel in red, green, blue, alpha order, so pixel x starts 4*x bytes
            // into its row.
            std::uint8_t* p = desktop.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(colour.red());
            p[1] = static_cast<std::uint8_t>(colour.green());
            p[2] = static_cast<std::uint8_t>(colour.blue());
            // Opaque alpha, so the colour read back from a grab compares exactly equal to the
            // painted colour.
            p[3] = 255;
        }
}

// Frames are x, y, width, height. Front spans x 100–399, y 80–279 and back spans x 250–569, y
// 150–389. The tests rely on three points: (300,200) lies in both, (500,350) lies only in the back
// window, and (20,500) lies in neither.
const PixelRect kFront { 100, 80, 300, 200 };
const PixelRect kBack { 250, 150, 320, 240 };
const QColor kFrontColour(200, 40, 40);
const QColor kBackColour(40, 160, 60);

class WindowFlows : public test::CoordinatorFixture {
protected:
    void SetUp() override
    {
        Settings::useFile(QDir::temp().filePath("window-flows.conf"));
        Settings::registerDefaults();
        prepareBackend();
        list = std::make_shared<test::FakeWindowList>();
        // Front-most first: window 11, named "Notes", covers window 22, which has no name, so its
        // label falls back to "Window".
        list->stack = { screenWindow(11, kFront, "Notes"), screenWindow(22, kBack, "") };
        list->active = 11;
        backend.windowList = list;
        // Records, at the moment of hand-over, whether the coordinator still counted itself busy,
        // alongside the window it passed on.
        backend.startWindowRecording = [this](const ScreenWindow& window) {
            busyWhileRecording.push_back(coordinator->isBusy());
            recorded.push_back(window);
        };
        startCoordinator();
        // Back first and front second, so in the overlap the desktop shows the front window's
        // colour, as the stacking order says.
        paint(fake_->desktop, kBack, kBackColour);
        paint(fake_->desktop, kFront, kFrontColour);
        // The toast panel outlives a test, so a message left from an earlier one is closed and
        // toast() reads only this test's outcome.
        if (ToastPanel* toast = Toast::panel())
            toast->close();
    }

    bool settled()
    {
        // Returns false if the coordinator is still busy when the patience runs out, so callers
        // ASSERT on it.
        return QTest::qWaitFor([&] { return !coordinator->isBusy(); }, test::kPatience);
    }
    PickerView* picker()
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function. The view may
        // still come back null, so callers assert on it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator->windowPicker().isShown(); }, test::kPatience));
        return coordinator->windowPicker().view();
    }
    static void move(QWidget* w, QPointF at)
    {
        // A move with no button held; the global position is derived from the widget-local point.
        QMouseEvent event(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    static void click(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // A press only, with no release; the same button is passed as both the event's button and
        // the held buttons.
        QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // What the picker paints at `at` (view points) over a see-through canvas.
    static QColor paintedAt(QWidget* w, QPoint at)
    {
        // The canvas starts transparent and render is given only DrawChildren, not the window
        // background. Whatever alpha the pixel ends up with is therefore the picker's own paint.
        QImage canvas(w->size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        w->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        return canvas.pixelColor(at);
    }
    static void key(QWidget* w, int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // An empty string when no toast panel exists yet.
    QString toast() const { return Toast::panel() ? Toast::panel()->message() : QString(); }

    std::shared_ptr<test::FakeWindowList> list;
    std::vector<ScreenWindow> recorded;
    std::vector<bool> busyWhileRecording;
};

TEST_F(WindowFlows, TheActiveWindowIsCapturedWithEachTreatment)
{
    // trimShadow ends at the frame; the others carry our shadow around it.
    for (const char* background : { "transparent", "solid", "trimShadow" }) {
        SCOPED_TRACE(background);
        // Cleared each round so front() is this treatment's capture, not an earlier one.
        delivered.clear();
        Settings::setString(SettingsKey::windowBackground, background);
        // Makes the back window active, so raising it first is needed before it can be grabbed
        // unobscured.
        list->active = 22;
        coordinator->captureActiveWindow();
        // The request returns at once and the grab runs afterwards, so the coordinator reports
        // busy straight after the call.
        EXPECT_TRUE(coordinator->isBusy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, test::kPatience));
        const Capture& shot = delivered.front();
        const bool trimmed = std::string_view(background) == "trimShadow";
        if (trimmed) {
            // Trimmed output is exactly the 320×240 frame, and even its bottom-right corner is
            // window colour, not shadow.
            EXPECT_EQ(shot.image.size(), QSize(kBack.width, kBack.height));
            EXPECT_EQ(shot.image.pixelColor(kBack.width - 1, kBack.height - 1), kBackColour);
        } else {
            // The shadow makes the image larger than the frame on both axes, while its centre is
            // still the window.
            EXPECT_GT(shot.image.width(), kBack.width);
            EXPECT_GT(shot.image.height(), kBack.height);
            EXPECT_EQ(shot.image.pixelColor(shot.image.width() / 2, shot.image.height() / 2), kBackColour);
        }
        EXPECT_EQ(shot.scale, 1);
        EXPECT_FALSE(shot.historyID);
        EXPECT_EQ(list->raised.back(), 22u) << "brought to the front first";
        // Busy is cleared before the capture is delivered, so a handler could start a new request
        // from there.
        EXPECT_EQ(busyWhileDelivering.back(), false);
        EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(WindowFlows, NothingToCaptureEndsInAnErrorToast)
{
    // With an empty stack, each of the three requests ends in its own error toast and grabs
    // nothing.
    list->stack.clear();
    coordinator->captureActiveWindow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(toast(), "No window to capture");
    EXPECT_TRUE(Toast::panel()->isError());

    coordinator->captureAnyWindow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(toast(), "No windows to capture");
    EXPECT_FALSE(coordinator->windowPicker().isShown());

    coordinator->recordWindow();
    ASSERT_TRUE(settled());
    EXPECT_EQ(toast(), "No windows to record");
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(fake_->grabs.empty()) << "no frozen frame without windows";
}

TEST_F(WindowFlows, AWindowThatFailsOrGoesAwayAlertsAndDeliversNothing)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        CaptureError expected;
    };
    const Row rows[] = {
        { "list_fails", [&] { list->failure = CaptureFailure { "no window manager" }; },
            { CaptureError::Kind::failed, "no window manager" } },
        { "closed_before_the_grab", [&] { list->beforeRaise = [&](std::uint32_t id) { list->close(id); }; },
            { CaptureError::Kind::failed, "the window was closed" } },
        { "closed_during_the_grab", [&] { fake_->beforeGrab = [&] { list->close(11); }; },
            { CaptureError::Kind::failed, "the window closed during the capture" } },
        { "off_every_display",
            [&] {
                // Moving the only window to 5000,5000 takes it off every display, which gives a
                // noDisplay error with an empty message.
                list->stack.front().frame = { 5000, 5000, 300, 200 };
            },
            { CaptureError::Kind::noDisplay, {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every hook and the stack are reset each round, so one row's arrangement cannot leak into
        // the next.
        list->stack = { screenWindow(11, kFront, "Notes") };
        list->active = 11;
        list->failure.reset();
        list->beforeRaise = nullptr;
        fake_->beforeGrab = nullptr;
        alerts.clear();
        busyWhileAlerting.clear();
        row.arrange();
        coordinator->captureActiveWindow();
        ASSERT_TRUE(settled());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], row.expected);
        // Exactly one alert, raised after busy was already cleared.
        EXPECT_EQ(busyWhileAlerting, std::vector<bool> { false });
        EXPECT_TRUE(delivered.empty());
    }
    fake_->beforeGrab = nullptr;
}

TEST_F(WindowFlows, ThePickerHighlightsTheFrontMostWindowUnderThePointerAndAClickCapturesIt)
{
    Settings::setString(SettingsKey::windowBackground, "transparent");
    coordinator->captureAnyWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    EXPECT_TRUE(coordinator->isBusy()) << "busy while the picker is open";
    EXPECT_EQ(view->model().itemList().size(), 2u);

    // (300,200) lies in both windows; the front one, 11, must win the hover.
    move(view, { 300, 200 }); // where both windows lie
    ASSERT_TRUE(view->model().hovered());
    EXPECT_EQ(view->model().hovered()->id, 11u);
    // The label is the window name, an em dash, and the frame's width × height.
    EXPECT_EQ(view->labelText(), QString::fromUtf8("Notes \u2014 300\u00D7200"));
    const QRectF pill = view->labelPill();
    // Top of the front frame, 80, plus 10 gives 90; the horizontal centre is 100 + 300/2 = 250.
    EXPECT_NEAR(pill.top(), kFront.y + 10, 1e-9) << "just inside the window's top edge";
    EXPECT_NEAR(pill.center().x(), kFront.x + kFront.width / 2.0, 1e-9);

    // hoverChanges counts changes of the hovered window, so a move within window 11 must leave it
    // unchanged.
    const int changes = view->hoverChanges();
    move(view, { 310, 210 });
    EXPECT_EQ(view->hoverChanges(), changes) << "moving inside the same window changes nothing";
    // x 500 is past the front window's right edge at 399, but inside the back window.
    move(view, { 500, 350 }); // only the window behind
    EXPECT_EQ(view->model().hovered()->id, 22u);
    EXPECT_EQ(view->labelText(), QString::fromUtf8("Window \u2014 320\u00D7240")) << "no application name";
    move(view, { 20, 500 }); // the desktop
    EXPECT_FALSE(view->model().hovered());
    EXPECT_TRUE(view->labelText().isEmpty());

    // Letters do nothing.
    key(view, Qt::Key_A);
    EXPECT_TRUE(coordinator->windowPicker().isShown());

    // The move sets the hover first; the click then picks the hovered window.
    move(view, { 300, 200 });
    click(view, { 300, 200 });
    EXPECT_FALSE(coordinator->windowPicker().isShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, test::kPatience));
    // Transparent keeps our shadow around the window.
    EXPECT_GT(delivered[0].image.width(), kFront.width);
    EXPECT_GT(delivered[0].image.height(), kFront.height);
    EXPECT_EQ(
        delivered[0].image.pixelColor(delivered[0].image.width() / 2, delivered[0].image.height() / 2), kFrontColour);
    EXPECT_EQ(busyWhileDelivering, std::vector<bool> { false });
    // Only the picked window was raised, and only once.
    EXPECT_EQ(list->raised, std::vector<std::uint32_t> { 11 });
}

TEST_F(WindowFlows, EscapeAndAClickOnTheDesktopCancelThePicker)
{
    struct Row {
        const char* name;
        std::function<void(PickerView*)> act;
    };
    const Row rows[] = {
        { "escape", [](PickerView* v) { key(v, Qt::Key_Escape); } },
        { "click_on_the_desktop",
            [](PickerView* v) {
                click(v, { 20, 500 });
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        coordinator->captureAnyWindow();
        PickerView* view = picker();
        ASSERT_TRUE(view);
        row.act(view);
        EXPECT_FALSE(coordinator->windowPicker().isShown());
        EXPECT_FALSE(coordinator->isBusy());
    }
    // Lets any background work finish before checking that cancelling delivered and raised
    // nothing.
    settleWorkers();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(list->raised.empty()) << "nothing was grabbed";
    EXPECT_TRUE(alerts.empty());
    // Reopens the picker to show that cancelling left no busy state behind, then closes it again
    // so the test ends clean.
    coordinator->captureAnyWindow();
    EXPECT_TRUE(picker()) << "the next request works at once";
    key(coordinator->windowPicker().view(), Qt::Key_Escape);
}

TEST_F(WindowFlows, OnlyTheLeftButtonChoosesOrCancels)
{
    coordinator->captureAnyWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    struct Row {
        const char* name;
        Qt::MouseButton button;
        QPointF at;
    };
    const Row rows[] = {
        { "right_on_a_window", Qt::RightButton, { 300, 200 } },
        { "right_on_the_desktop", Qt::RightButton, { 20, 500 } },
        { "middle_on_a_window", Qt::MiddleButton, { 300, 200 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        move(view, row.at);
        // Right and middle presses, on a window or on the desktop, neither choose nor cancel; the
        // picker stays open and busy.
        click(view, row.at, row.button);
        EXPECT_TRUE(coordinator->windowPicker().isShown());
        EXPECT_TRUE(coordinator->isBusy());
    }
    settleWorkers();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(list->raised.empty());

    move(view, { 300, 200 });
    click(view, { 300, 200 });
    EXPECT_FALSE(coordinator->windowPicker().isShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, test::kPatience));
    EXPECT_EQ(list->raised, std::vector<std::uint32_t> { 11 });
}

// A see-through window blends with the desktop only where a compositing manager runs; without
// one it would show black, so the picker lies over a frozen frame instead.
TEST_F(WindowFlows, ThePickerLiesOverTheLiveScreenOnlyWhereACompositorRuns)
{
    struct Row {
        const char* name;
        bool compositing;
    };
    for (const Row row : { Row { "no_compositor", false }, Row { "compositor", true } }) {
        SCOPED_TRACE(row.name);
        // The coordinator is destroyed before compositing is changed, and startCoordinator builds
        // a new one under the new setting.
        coordinator.reset();
        backend.compositing = [row] { return row.compositing; };
        startCoordinator();
        // Baseline for grab counts; the coordinator was just restarted.
        const std::size_t grabs = fake_->grabs.size();
        coordinator->captureAnyWindow();
        PickerView* view = picker();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->isLive(), row.compositing);
        EXPECT_EQ(view->testAttribute(Qt::WA_TranslucentBackground), row.compositing);
        // Without a compositor, opening the picker takes exactly one frozen-frame grab; with one,
        // it takes none.
        EXPECT_EQ(fake_->grabs.size(), grabs + (row.compositing ? 0 : 1)) << "a frozen frame only without one";

        move(view, { 20, 500 }); // the desktop: nothing highlighted
        const QColor desktop = paintedAt(view, { 20, 500 });
        const QColor window = paintedAt(view, { 500, 350 });
        if (row.compositing) {
            // Barely tinted: what lies beneath shows as it is.
            EXPECT_EQ(desktop.alpha(), 3);
            EXPECT_EQ(window.alpha(), 3);
        } else {
            EXPECT_EQ(desktop.alpha(), 255);
            EXPECT_EQ(window, kBackColour) << "the frozen frame";
        }

        move(view, { 300, 200 });
        const QColor dimmed = paintedAt(view, { 20, 500 });
        if (row.compositing) {
            // With a window hovered, the area outside it adds a 0.35 black dim over the 0.01 tint:
            // 2.55 + 0.35 × 0.99 × 255 ≈ 91 alpha, with red 0.
            EXPECT_NEAR(dimmed.alpha(), 0.01 * 255 + 0.35 * 0.99 * 255, 2);
            EXPECT_EQ(dimmed.red(), 0);
        } else {
            // Over the frozen frame every pixel stays opaque, dimmed or not.
            EXPECT_EQ(dimmed.alpha(), 255);
        }
        key(view, Qt::Key_Escape);
        EXPECT_FALSE(coordinator->windowPicker().isShown());
        EXPECT_FALSE(coordinator->isBusy());
    }
}

// A recording holds the client's own area, not the window manager's frame around it: the
// recording's picker highlights and measures that, while a click on the title bar still picks.
TEST_F(WindowFlows, TheRecordingPickerMeasuresWhatTheVideoHolds)
{
    ScreenWindow framed = screenWindow(11, kFront, "XTerm");
    // The content sits at x 101, y 105 and is 298×174, inside the 300×200 frame, leaving a title
    // bar of rows 80–104.
    framed.content = { kFront.x + 1, kFront.y + 25, kFront.width - 2, kFront.height - 26 };
    list->stack = { framed };
    struct Row {
        const char* name;
        std::function<void()> start;
        QString label;
        PixelRect shown;
    };
    const Row rows[] = {
        { "still_takes_the_frame", [&] { coordinator->captureAnyWindow(); },
            QString::fromUtf8("XTerm \u2014 300\u00D7200"), kFront },
        { "recording_takes_the_content", [&] { coordinator->recordWindow(); },
            QString::fromUtf8("XTerm \u2014 298\u00D7174"), framed.content },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.start();
        PickerView* view = picker();
        ASSERT_TRUE(view);
        // (250, 90) lies in the frame's title bar, above the content, yet it must still pick the
        // window in both modes.
        const QPointF titleBar(kFront.x + 150, kFront.y + 10);
        move(view, titleBar);
        ASSERT_TRUE(view->model().hovered()) << "the title bar picks the window";
        EXPECT_EQ(view->labelText(), row.label);
        // The pill top tracks the shown rect: 80 + 10 = 90 for a still capture, 105 + 10 = 115 for
        // a recording.
        EXPECT_NEAR(view->labelPill().top(), row.shown.y + 10, 1e-9);
        key(view, Qt::Key_Escape);
    }

    coordinator->recordWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    move(view, { kFront.x + 150.0, kFront.y + 10.0 });
    click(view, { kFront.x + 150.0, kFront.y + 10.0 });
    ASSERT_EQ(recorded.size(), 1u);
    // The hand-over carries the whole window, frame and content both, not just the measured
    // content.
    EXPECT_EQ(recorded[0], framed);
}

TEST_F(WindowFlows, RequestsWhileThePickerIsOpenAreDropped)
{
    coordinator->captureAnyWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    const std::size_t grabs = fake_->grabs.size();
    // While the picker is open, every further request, including an area capture, is dropped: the
    // same view stays, no grab is taken and no overlay opens.
    coordinator->captureAnyWindow();
    coordinator->captureActiveWindow();
    coordinator->recordWindow();
    coordinator->captureArea();
    settleWorkers();
    EXPECT_EQ(coordinator->windowPicker().view(), view);
    EXPECT_EQ(fake_->grabs.size(), grabs);
    EXPECT_FALSE(coordinator->overlay().isShown());
    key(view, Qt::Key_Escape);
    EXPECT_TRUE(list->raised.empty());
}

TEST_F(WindowFlows, RecordingAWindowHandsThePickedWindowOver)
{
    coordinator->recordWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    move(view, { 500, 350 });
    click(view, { 500, 350 });
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].id, 22u);
    EXPECT_EQ(recorded[0].frame, kBack);
    EXPECT_EQ(busyWhileRecording, std::vector<bool> { false });
    EXPECT_TRUE(delivered.empty());
    // Recording neither raises nor delivers; it only hands the window to startWindowRecording.
    EXPECT_TRUE(list->raised.empty()) << "recording grabs nothing here";

    // Without a recorder the hand-over says so in the log.
    log.clear();
    // Calls the system backend's hand-over directly to check the single log line it writes.
    CaptureCoordinator::Backend::system().startWindowRecording(recorded[0]);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Zorvik: window recording of window 22")) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith("is not available yet"));
}

TEST_F(WindowFlows, ALabelNearTheRightEdgeStaysInsideTheScreen)
{
    const QRect screenRect = screen->geometry();
    // Starts 50 pixels from the right edge and is 200 wide, so three quarters of the window lies
    // off screen.
    const PixelRect edge { screenRect.width() - 50, 300, 200, 100 };
    list->stack = { screenWindow(33, edge, "Terminal With A Long Name") };
    coordinator->captureAnyWindow();
    PickerView* view = picker();
    ASSERT_TRUE(view);
    move(view, { screenRect.width() - 20.0, 320 });
    ASSERT_TRUE(view->model().hovered());
    // The pill is pushed left until its right edge sits 6 pixels inside the screen.
    EXPECT_NEAR(view->labelPill().right(), screenRect.width() - 6, 1e-9);
    key(view, Qt::Key_Escape);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
