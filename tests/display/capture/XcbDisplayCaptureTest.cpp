#include "platform/x11/XcbDisplayCapture.h"
#include "support/TestEnvironment.h"
#include "tests/display/support/PrivateXServer.h"

#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

class Painted : public QWidget {
public:
    explicit Painted(QRect geometry = { 100, 80, 200, 120 }, QColor colour = QColor(10, 200, 90))
        : colour_(colour)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), colour_);
        painter.fillRect(0, 0, 1, 1, QColor(255, 255, 0));
    }

private:
    QColor colour_;
};

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

// The whole screen once it shows `expected` (within the tests' patience), else the last grab.
std::optional<RgbaImage> screenOnceItIs(XcbDisplayCapture& capture, const RgbaImage& expected)
{
    std::optional<RgbaImage> shown;
    (void)QTest::qWaitFor(
        [&] {
            auto grabbed = capture.grab({ 0, 0, 1920, 1080 });
            shown = grabbed ? std::optional(std::move(*grabbed)) : std::nullopt;
            return shown && *shown == expected;
        },
        test::kPatience);
    return shown;
}

// Whether the whole screen shows `colour` at `at` (within the tests' patience).
bool screenShows(XcbDisplayCapture& capture, QPoint at, const std::array<std::uint8_t, 4>& colour)
{
    return QTest::qWaitFor(
        [&] {
            auto grabbed = capture.grab({ 0, 0, 1920, 1080 });
            return grabbed && pixel(*grabbed, at.x(), at.y()) == colour;
        },
        test::kPatience);
}

TEST(XcbDisplayCapture, ListsTheMonitorAndGrabsWhatIsOnScreen)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    EXPECT_TRUE(capture->usesSharedMemory());

    const auto displays = capture->displays();
    ASSERT_TRUE(displays) << displays.error().reason;
    ASSERT_EQ(displays->size(), 1u);
    EXPECT_EQ(displays->front().bounds, (PixelRect { 0, 0, 1920, 1080 }));
    EXPECT_FALSE(displays->front().name.empty());

    Painted window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));

    std::optional<RgbaImage> image;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(displays->front().bounds);
            if (!grabbed)
                return false;
            image = std::move(*grabbed);
            return pixel(*image, origin.x() + 50, origin.y() + 50) == std::array<std::uint8_t, 4> { 10, 200, 90, 255 };
        },
        test::kPatience));
    EXPECT_EQ(image->width, 1920);
    EXPECT_EQ(image->height, 1080);
    EXPECT_EQ(pixel(*image, origin.x(), origin.y()), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));

    struct Row {
        const char* name;
        PixelRect area;
        std::optional<PixelRect> expectedSize; // nothing: fails
    };
    const Row rows[] = {
        { "inside", { origin.x(), origin.y(), 10, 5 }, PixelRect { 0, 0, 10, 5 } },
        { "past_the_right_edge", { 1900, 0, 100, 10 }, PixelRect { 0, 0, 20, 10 } },
        { "off_the_desktop", { 2000, 0, 100, 10 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto part = capture->grab(row.area);
        ASSERT_EQ(part.hasValue(), row.expectedSize.has_value());
        if (!part) {
            EXPECT_FALSE(part.error().reason.empty());
            continue;
        }
        EXPECT_EQ(part->width, row.expectedSize->width);
        EXPECT_EQ(part->height, row.expectedSize->height);
    }
    const auto corner = capture->grab({ origin.x(), origin.y(), 2, 2 });
    ASSERT_TRUE(corner);
    EXPECT_EQ(pixel(*corner, 0, 0), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));
    EXPECT_EQ(pixel(*corner, 1, 1), (std::array<std::uint8_t, 4> { 10, 200, 90, 255 }));
}

TEST(XcbDisplayCapture, ReadsTheScreenThroughABandsSegmentAndKeepsOnlyThatWhenAskedToLetGo)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    Painted window;
    // Left out of the composed grab: the part of the window under it is read from that window's
    // own picture, beside the screen.
    Painted under({ 800, 450, 600, 400 }, QColor(30, 30, 200));
    Painted other({ 900, 500, 400, 300 }, QColor(200, 30, 30));
    window.show();
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under, test::kPatience));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, test::kPatience));
    ASSERT_TRUE(screenShows(*capture, other.mapToGlobal(QPoint(50, 50)), { 200, 30, 30, 255 }));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const std::array<std::uint8_t, 4> green { 10, 200, 90, 255 };
    ASSERT_TRUE(screenShows(*capture, origin + QPoint(50, 50), green));
    // The screen comes in bands through a small segment, not a screen-sized one.
    const std::size_t band = capture->sharedMemoryBytes();
    EXPECT_GT(band, 0u);
    EXPECT_LE(band, std::size_t { 1920 } * 1080 * 4 / 4);

    // The server faults a fresh segment's pages in one at a time as it writes the first grab into
    // them, so a band's segment outlives every release; one grown for pieces of a composed grab
    // or for a recording's whole frames is let go.
    capture->releaseMemory();
    EXPECT_EQ(capture->sharedMemoryBytes(), band);
    EXPECT_TRUE(capture->usesSharedMemory());
    enum class Kind { plain, composed, frame };
    struct Row {
        const char* name;
        Kind kind;
    };
    for (const Row& row : { Row { "plain", Kind::plain }, Row { "composed", Kind::composed },
             Row { "plain_again", Kind::plain }, Row { "recording_frame", Kind::frame } }) {
        SCOPED_TRACE(row.name);
        if (row.kind == Kind::frame) {
            std::vector<std::uint8_t> bgrx;
            const auto frame = capture->grabBgrx(0, { 0, 0, 1920, 1080 }, bgrx);
            ASSERT_TRUE(frame) << frame.error().reason;
            EXPECT_GT(capture->sharedMemoryBytes(), band) << "a frame is read whole";
        } else {
            WindowFilter filter;
            if (row.kind == Kind::composed)
                filter.leaveOut = { static_cast<std::uint32_t>(other.winId()) };
            const auto again = capture->grabFiltered({ 0, 0, 1920, 1080 }, filter);
            ASSERT_TRUE(again) << again.error().reason;
            EXPECT_EQ(pixel(*again, origin.x() + 50, origin.y() + 50), green);
            EXPECT_EQ(pixel(*again, origin.x(), origin.y()), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));
            if (row.kind == Kind::composed)
                EXPECT_GT(capture->sharedMemoryBytes(), band) << "the window underneath is read beside the band";
            else
                EXPECT_EQ(capture->sharedMemoryBytes(), band);
        }
        capture->releaseMemory();
        EXPECT_EQ(capture->sharedMemoryBytes(), row.kind == Kind::plain ? band : 0u);
    }
}

TEST(XcbDisplayCapture, AGrabWritesOverTheMemoryItIsHandedWithWhatIsOnScreenNow)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    Painted window;
    Painted other({ 900, 500, 120, 90 }, QColor(200, 30, 30));
    window.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kPatience));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, test::kPatience));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const PixelRect screen { 0, 0, 1920, 1080 };

    // Memory left from an earlier picture: none of it may show through.
    const auto stale = [](std::size_t bytes) {
        RgbaImage image;
        image.pixels.assign(bytes, 0x55);
        return image;
    };
    WindowFilter leaveOutOther;
    leaveOutOther.leaveOut.push_back(static_cast<std::uint32_t>(other.winId()));
    struct Row {
        const char* name;
        WindowFilter filter;
        PixelRect area;
    };
    const Row rows[] = {
        { "whole_screen", {}, screen },
        { "composed_without_a_window", leaveOutOther, screen },
        { "a_part_in_more_memory_than_it_needs", {}, { origin.x(), origin.y(), 60, 40 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<RgbaImage> image;
        const std::uint8_t* memory = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                RgbaImage reuse = stale(std::size_t { 1920 } * 1080 * 4);
                memory = reuse.pixels.data();
                auto grabbed = capture->grabFiltered(row.area, row.filter, std::move(reuse));
                if (!grabbed)
                    return false;
                image = std::move(*grabbed);
                const int x = origin.x() - row.area.x + 50, y = origin.y() - row.area.y + 20;
                return pixel(*image, x, y) == std::array<std::uint8_t, 4> { 10, 200, 90, 255 };
            },
            test::kPatience));
        EXPECT_EQ(image->pixels.data(), memory) << "written where it was handed";
        EXPECT_EQ(image->width, row.area.width);
        EXPECT_EQ(image->height, row.area.height);
        EXPECT_EQ(image->pixels.size(), image->rowBytes() * static_cast<std::size_t>(image->height));
        EXPECT_EQ(pixel(*image, image->width - 1, image->height - 1)[3], 255);
        EXPECT_NE(pixel(*image, image->width - 1, image->height - 1),
            (std::array<std::uint8_t, 4> { 0x55, 0x55, 0x55, 0x55 }));
    }
    if (capture->filtersWindows()) {
        RgbaImage reuse = stale(std::size_t { 1920 } * 1080 * 4);
        const auto composed = capture->grabFiltered(screen, leaveOutOther, std::move(reuse));
        ASSERT_TRUE(composed);
        EXPECT_NE(pixel(*composed, 950, 540), (std::array<std::uint8_t, 4> { 200, 30, 30, 255 }))
            << "the left-out window stays out";
    }
}

TEST(XcbDisplayCapture, FilteredPicturesLeaveOutOnlyTheWindowsMeant)
{
    const std::array<std::uint8_t, 4> desktop { 0x33, 0x66, 0x99, 255 };
    const std::array<std::uint8_t, 4> lowerColour { 200, 40, 40, 255 };
    const std::array<std::uint8_t, 4> upperColour { 40, 40, 200, 255 };
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());

    // The upper window covers the lower one's right half and reaches onto the desktop.
    Painted lower({ 600, 300, 200, 200 }, QColor(200, 40, 40));
    lower.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lower, test::kPatience));
    Painted upper({ 700, 350, 200, 100 }, QColor(40, 40, 200));
    upper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&upper, test::kPatience));
    const PixelRect screen { 0, 0, 1920, 1080 };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(screen);
            return grabbed && pixel(*grabbed, 750, 400) == upperColour && pixel(*grabbed, 650, 400) == lowerColour;
        },
        test::kPatience));

    // A filter that leaves nothing on screen out changes no pixel.
    WindowFilter nothingShown;
    nothingShown.leaveOutNotifications = true;
    nothingShown.leaveOutDesktopIcons = true;
    for (const WindowFilter& filter : { WindowFilter {}, nothingShown }) {
        auto plain = capture->grab(screen);
        auto filtered = capture->grabFiltered(screen, filter);
        ASSERT_TRUE(plain && filtered);
        EXPECT_TRUE(*plain == *filtered);
    }

    WindowFilter withoutUpper;
    withoutUpper.leaveOut = { static_cast<std::uint32_t>(upper.winId()) };
    auto filtered = capture->grabFiltered(screen, withoutUpper);
    ASSERT_TRUE(filtered) << filtered.error().reason;
    EXPECT_EQ(pixel(*filtered, 750, 400), lowerColour); // the lower window, from its own picture
    EXPECT_EQ(pixel(*filtered, 850, 400), desktop); // the desktop beyond it
    EXPECT_EQ(pixel(*filtered, 650, 400), lowerColour);
    EXPECT_EQ(pixel(*filtered, 700, 350), lowerColour); // the upper window's corner mark is gone
    EXPECT_EQ(pixel(*filtered, 600, 300), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));

    // An area of it gives the same pixels.
    auto part = capture->grabFiltered({ 690, 340, 40, 40 }, withoutUpper);
    ASSERT_TRUE(part);
    EXPECT_EQ(pixel(*part, 30, 30), lowerColour);

    // The lower window alone, whatever covers it, transparent around it.
    auto alone = capture->grabWindowAlone(
        static_cast<std::uint32_t>(lower.winId()), { 600, 300, 200, 200 }, { 590, 290, 220, 220 });
    ASSERT_TRUE(alone) << alone.error().reason;
    EXPECT_EQ(pixel(*alone, 160, 60), lowerColour);
    EXPECT_EQ(pixel(*alone, 0, 0)[3], 0);
    EXPECT_EQ(pixel(*alone, 10, 10), (std::array<std::uint8_t, 4> { 255, 255, 0, 255 }));
}

TEST(XcbDisplayCapture, AFilteredPileIsTheScreenWithThoseWindowsHidden)
{
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());

    // Each window lies over parts of those below it; one in the middle of the pile and the top
    // one are left out, so the composition must show what each kept window shows of itself
    // where others covered it, and skip none of it.
    struct Layer {
        QRect rect;
        QColor colour;
    };
    const Layer layers[] = {
        { { 500, 200, 300, 200 }, QColor(200, 40, 40) },
        { { 600, 250, 300, 200 }, QColor(40, 200, 40) },
        { { 650, 300, 300, 200 }, QColor(40, 40, 200) },
        { { 700, 150, 150, 400 }, QColor(200, 200, 40) },
        { { 450, 330, 550, 100 }, QColor(200, 40, 200) },
    };
    std::vector<std::unique_ptr<Painted>> pile;
    for (const Layer& layer : layers) {
        pile.push_back(std::make_unique<Painted>(layer.rect, layer.colour));
        pile.back()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pile.back().get(), test::kPatience));
    }
    const PixelRect screen { 0, 0, 1920, 1080 };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(screen);
            return grabbed && pixel(*grabbed, 720, 380) == std::array<std::uint8_t, 4> { 200, 40, 200, 255 };
        },
        test::kPatience));

    WindowFilter filter;
    filter.leaveOut = { static_cast<std::uint32_t>(pile[2]->winId()), static_cast<std::uint32_t>(pile[4]->winId()) };
    const auto filtered = capture->grabFiltered(screen, filter);
    ASSERT_TRUE(filtered) << filtered.error().reason;
    const auto area = capture->grabFiltered({ 480, 180, 500, 400 }, filter);
    ASSERT_TRUE(area) << area.error().reason;
    pile[2]->hide();
    pile[4]->hide();
    const std::optional<RgbaImage> shown = screenOnceItIs(*capture, *filtered);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(*shown == *filtered);
    EXPECT_EQ(pixel(*filtered, 720, 380), pixel(*shown, 720, 380));
    EXPECT_EQ(pixel(*filtered, 920, 380), pixel(*shown, 920, 380));
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 250, 200 }, { 499, 399 } })
        EXPECT_EQ(pixel(*area, x, y), pixel(*shown, 480 + x, 180 + y)) << x << "," << y;
}

TEST(XcbDisplayCapture, EachFilteredGrabFollowsWhatChangedSinceTheLast)
{
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    const std::array<std::uint8_t, 4> desktop { 0x33, 0x66, 0x99, 255 };
    const std::array<std::uint8_t, 4> red { 200, 40, 40, 255 };
    const std::array<std::uint8_t, 4> green { 40, 200, 40, 255 };
    const std::array<std::uint8_t, 4> blue { 40, 40, 200, 255 };
    const std::array<std::uint8_t, 4> yellow { 220, 220, 40, 255 };
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());

    // The left-out window lies over parts of the three others, so each change below shows in
    // the hole it leaves, where only the composition can tell.
    Painted a({ 450, 200, 300, 200 }, QColor(200, 40, 40));
    Painted b({ 700, 350, 300, 200 }, QColor(40, 200, 40));
    Painted c({ 820, 150, 150, 150 }, QColor(40, 40, 200));
    Painted leftOut({ 600, 250, 300, 250 }, QColor(220, 220, 40));
    for (Painted* window : { &a, &b, &c, &leftOut }) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::kPatience));
    }
    WindowFilter filter;
    filter.leaveOut = { static_cast<std::uint32_t>(leftOut.winId()) };
    const PixelRect screen { 0, 0, 1920, 1080 };
    const auto shows
        = [&](QPoint at, const std::array<std::uint8_t, 4>& colour) { return screenShows(*capture, at, colour); };

    struct Step {
        const char* name;
        std::function<void()> change;
        QPoint probe; // where the plain screen shows that the change is done, with `colour`
        std::array<std::uint8_t, 4> colour;
    };
    const Step steps[] = {
        { "as_shown", [] {}, { 890, 490 }, yellow },
        { "moved", [&] { a.move(520, 300); }, { 560, 480 }, red },
        { "raised", [&] { a.raise(); }, { 610, 320 }, red },
        { "unmapped", [&] { b.hide(); }, { 950, 520 }, desktop },
        { "mapped", [&] { b.show(); }, { 950, 520 }, green },
        { "resized", [&] { c.setGeometry(820, 150, 150, 300); }, { 950, 320 }, blue },
        { "left_out_moved", [&] { leftOut.move(650, 280); }, { 940, 290 }, yellow },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Grabs before the change, as a recording makes them, so that the one after it follows
        // one that saw the desktop as it was.
        for (int before = 0; before < 2; ++before)
            ASSERT_TRUE(capture->grabFiltered(screen, filter));
        step.change();
        ASSERT_TRUE(shows(step.probe, step.colour));
        const auto filtered = capture->grabFiltered(screen, filter);
        ASSERT_TRUE(filtered) << filtered.error().reason;
        leftOut.hide();
        const std::optional<RgbaImage> shown = screenOnceItIs(*capture, *filtered);
        EXPECT_TRUE(shown && *shown == *filtered);
        leftOut.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&leftOut, test::kPatience));
        const QRect back = leftOut.geometry();
        ASSERT_TRUE(shows(back.bottomRight() - QPoint(5, 5), yellow));
    }
}

TEST(XcbDisplayCapture, AWindowTypedAsANotificationBetweenGrabsIsLeftOutOfTheNext)
{
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    const std::array<std::uint8_t, 4> red { 200, 40, 40, 255 };
    const std::array<std::uint8_t, 4> blue { 40, 40, 200, 255 };
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());

    Painted under({ 300, 300, 300, 200 }, QColor(200, 40, 40));
    Painted banner({ 350, 350, 200, 100 }, QColor(40, 40, 200));
    for (Painted* window : { &under, &banner }) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::kPatience));
    }
    const PixelRect screen { 0, 0, 1920, 1080 };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto grabbed = capture->grab(screen);
            return grabbed && pixel(*grabbed, 450, 400) == blue;
        },
        test::kPatience));
    WindowFilter filter;
    filter.leaveOutNotifications = true;
    for (int before = 0; before < 2; ++before) {
        auto kept = capture->grabFiltered(screen, filter);
        ASSERT_TRUE(kept) << kept.error().reason;
        EXPECT_EQ(pixel(*kept, 450, 400), blue);
    }

    // The type changes on the server before the tool exits; no window moves.
    ASSERT_EQ(QProcess::execute("xprop",
                  { "-id", QString::number(banner.winId()), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                      "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NOTIFICATION" }),
        0);
    auto leftOut = capture->grabFiltered(screen, filter);
    ASSERT_TRUE(leftOut) << leftOut.error().reason;
    EXPECT_EQ(pixel(*leftOut, 450, 400), red);
}

TEST(XcbDisplayCapture, AKeptWindowCutToAShapeShowsNothingBesideIt)
{
    // A panel cut to a capsule (the keystroke pill without a compositor) mapped over a window
    // that is left out: beside its shape, the panel's own picture holds that window's pixels as
    // they lay beneath it, and those must not come back through it.
    ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", "#336699" }), 0);
    const std::array<std::uint8_t, 4> desktop { 0x33, 0x66, 0x99, 255 };
    const std::array<std::uint8_t, 4> red { 200, 40, 40, 255 };
    const std::array<std::uint8_t, 4> blue { 40, 40, 200, 255 };
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->filtersWindows());
    const PixelRect screen { 0, 0, 1920, 1080 };
    const auto shows
        = [&](QPoint at, const std::array<std::uint8_t, 4>& colour) { return screenShows(*capture, at, colour); };

    for (const bool translucent : { false, true }) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        Painted toast({ 700, 400, 400, 120 }, QColor(200, 40, 40));
        toast.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast, test::kPatience));
        ASSERT_TRUE(shows({ 720, 420 }, red));
        Painted pill({ 650, 380, 500, 160 }, QColor(40, 40, 200));
        if (translucent)
            pill.setAttribute(Qt::WA_TranslucentBackground);
        pill.setMask(QRegion(100, 40, 300, 80)); // 750, 420 to 1050, 500 on the screen
        pill.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill, test::kPatience));
        ASSERT_TRUE(shows({ 800, 450 }, blue));

        WindowFilter filter;
        filter.leaveOut = { static_cast<std::uint32_t>(toast.winId()) };
        const auto filtered = capture->grabFiltered(screen, filter);
        ASSERT_TRUE(filtered) << filtered.error().reason;
        EXPECT_EQ(pixel(*filtered, 800, 450), blue); // the shape itself is kept
        for (const auto& [x, y] : { std::pair { 710, 410 }, { 720, 500 }, { 1080, 420 }, { 900, 510 } })
            EXPECT_EQ(pixel(*filtered, x, y), desktop) << x << "," << y;
        // Once the left-out window goes, the screen shows what the filtered picture showed.
        toast.hide();
        const std::optional<RgbaImage> shown = screenOnceItIs(*capture, *filtered);
        EXPECT_TRUE(shown && *shown == *filtered);
    }
}

// Another client's full-screen window that fills itself red, then blue, for as long as it lives,
// as a playing video does; a small window of its own lies above it, to be left out of composed
// pictures so that the hole it leaves is filled from the big window's own picture.
class Flipper {
public:
    static constexpr std::uint32_t kRed = 0xFF0000;
    static constexpr std::uint32_t kBlue = 0x0000FF;
    static constexpr PixelRect kSmall { 800, 400, 300, 200 };

    Flipper()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = makeWindow(*screen, { 0, 0, screen->width_in_pixels, screen->height_in_pixels });
        small_ = makeWindow(*screen, kSmall);
        for (std::size_t i = 0; i < gcs_.size(); ++i) {
            gcs_[i] = xcb_generate_id(connection_);
            const std::uint32_t colour[] = { i == 0 ? kRed : kBlue };
            xcb_create_gc(connection_, gcs_[i], window_, XCB_GC_FOREGROUND, colour);
        }
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        roundTrip();
        flipping_ = std::jthread([this](std::stop_token stop) {
            for (std::size_t i = 0; !stop.stop_requested(); ++i) {
                const xcb_rectangle_t all { 0, 0, width_, height_ };
                xcb_poly_fill_rectangle(connection_, window_, gcs_[i % 2], 1, &all);
                // Paced by the server, so that it serves the reader between fills.
                roundTrip();
            }
        });
    }
    ~Flipper()
    {
        flipping_ = {};
        xcb_disconnect(connection_);
    }
    Flipper(const Flipper&) = delete;
    Flipper& operator=(const Flipper&) = delete;

    bool ready() const { return window_ != 0; }
    std::uint32_t small() const { return small_; }

private:
    xcb_window_t makeWindow(const xcb_screen_t& screen, const PixelRect& rect)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = { screen.black_pixel, 1 };
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen.root, static_cast<std::int16_t>(rect.x),
            static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
            static_cast<std::uint16_t>(rect.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, window);
        return window;
    }
    void roundTrip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    xcb_window_t small_ = 0;
    std::array<xcb_gcontext_t, 2> gcs_ {};
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::jthread flipping_;
};

// How many of a picture's pixels, on a grid, are of each of the flipper's colours.
std::pair<int, int> redAndBlue(const RgbaImage& image)
{
    int red = 0;
    int blue = 0;
    for (int y = 0; y < image.height; y += 4)
        for (int x = 0; x < image.width; x += 16) {
            const auto p = pixel(image, x, y);
            red += p == std::array<std::uint8_t, 4> { 255, 0, 0, 255 };
            blue += p == std::array<std::uint8_t, 4> { 0, 0, 255, 255 };
        }
    return { red, blue };
}

// A picture of a screen that changes all the time is still one moment of it: read in several
// requests, it would be stitched from several, split on the edges of what each request read.
TEST(XcbDisplayCapture, APictureIsOneMomentOfAScreenThatDrawsAllTheTime)
{
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    ASSERT_TRUE(capture) << failure;
    const Flipper flipper;
    ASSERT_TRUE(flipper.ready());
    const PixelRect screen { 0, 0, 1920, 1080 };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto grabbed = capture->grab(screen);
            if (!grabbed)
                return false;
            const auto [red, blue] = redAndBlue(*grabbed);
            return red + blue > 0;
        },
        test::kPatience))
        << "the flipping window never showed";

    WindowFilter withoutSmall;
    withoutSmall.leaveOut = { flipper.small() };
    struct Row {
        const char* name;
        WindowFilter filter;
    };
    std::vector<Row> rows { { "plain", {} } };
    if (capture->filtersWindows())
        rows.push_back({ "composed_with_a_hole_filled_from_the_window_underneath", withoutSmall });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int torn = 0;
        for (int i = 0; i < 20; ++i) {
            const auto picture = capture->grabFiltered(screen, row.filter);
            ASSERT_TRUE(picture) << picture.error().reason;
            const auto [red, blue] = redAndBlue(*picture);
            EXPECT_GT(red + blue, 0) << "picture " << i << " shows neither colour";
            torn += red > 0 && blue > 0;
        }
        EXPECT_EQ(torn, 0) << torn << " of 20 pictures hold both colours";
    }
}

// The kilobytes of memory the process holds now, from /proc.
long residentKilobytes(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// What the server keeps for us counts as our memory: connecting, with every window redirected,
// leaves it holding no screen-sized picture of ours on a bare desktop.
TEST(XcbDisplayCapture, ConnectingLeavesTheServerHoldingNoScreenSizedPicture)
{
    // Its own server, bare: nothing another test showed is in its memory.
    const test::PrivateXServer server({ "-screen", "0", "1920x1080x24" });
    ASSERT_FALSE(server.name().isEmpty());
    xcb_connection_t* other = xcb_connect(server.name().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const auto roundTrip
        = [other] { std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); };
    // A wallpaper, as a desktop has: the server draws every page of the screen once.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const std::uint32_t wallpaper[] = { screen->black_pixel };
    xcb_change_window_attributes(other, screen->root, XCB_CW_BACK_PIXEL, wallpaper);
    xcb_clear_area(other, 0, screen->root, 0, 0, 0, 0);
    roundTrip();
    const long before = residentKilobytes(server.processId());
    ASSERT_GT(before, 0);

    const QByteArray session = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.name().toLocal8Bit());
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    qputenv("DISPLAY", session);
    ASSERT_TRUE(capture) << failure;
    ASSERT_TRUE(capture->displays()); // a round trip: the server has done what was asked before
    // Whatever the server was asked to do in its own time is done once it answers another client.
    roundTrip();
    const long grown = residentKilobytes(server.processId()) - before;
    xcb_disconnect(other);
    const long screenKilobytes = 1920L * 1080 * 4 / 1024;
    EXPECT_LT(grown, screenKilobytes / 2) << "the server grew by " << grown << " kB as we connected";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
