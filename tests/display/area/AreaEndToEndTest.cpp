// The real executable in the private X session: the area hot key freezes the screen under an
// overlay, a drag captures exactly the selected pixels, repeat area captures the same rectangle
// of the live screen, the colour pick copies colour text, and the corner thumbnail comes and
// goes by itself.
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "core/geometry/Color.h"
#include "core/shortcut/Shortcut.h"
#include "platform/x11/X11ApplicationSync.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
const QColor kDesktop(0x33, 0x66, 0x99);

// Mac key codes of the digit keys the test binds.
constexpr std::int64_t kKey4 = 21;
constexpr std::int64_t kKey5 = 23;

// A window whose pixels tell where they are, so a cut from the wrong place shows. `shade`
// changes every pixel, to tell a fresh grab from an old one.
class Sample : public QWidget {
public:
    Sample()
    {
        setWindowTitle("area sample");
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(50, 50, 600, 400);
    }
    int shade = 0;
    static QColor colourAt(int x, int y, int shade)
    {
        return QColor((x * 255 / 599 + shade) % 256, y * 255 / 399, (shade * 40 + 30) % 256);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                image.setPixelColor(x, y, colourAt(x, y, shade));
        QPainter(this).drawImage(0, 0, image);
    }
};

using test::clipboard;
using test::clipboardImage;
using test::kQuickAccessTitle;
using test::overlaysShown;
using test::runProgram;
using test::windowsNamed;
using test::xdotool;

// One running copy of the real executable with its own settings and data folders, and the
// repeat-area and colour-pick keys bound.
class Zorvik : public test::ZorvikProcess {
public:
    explicit Zorvik(const std::function<void()>& configure = {})
        : ZorvikProcess({
            .ownFolders = true,
            .configure =
                [configure] {
                    Settings::setShortcut(
                        Shortcut { kKey4, Shortcut::command | Shortcut::shift, "4" }, HotkeyAction::repeatArea);
                    Settings::setShortcut(
                        Shortcut { kKey5, Shortcut::command | Shortcut::shift, "5" }, HotkeyAction::pickColor);
                    if (configure)
                        configure();
                },
            // Ready once its tray icon is up, which comes after the hot keys.
            .isReady = [] { return test::windowTree().contains("(\"zorvik\" \"Zorvik\")"); },
            .settleMilliseconds = 300,
            .patience = kPatience,
        })
    {
    }

    int historySize() const { return static_cast<int>(historyFolders().size()); }

    // Presses the keys and waits for the frozen screen's overlay.
    bool openOverlay(const QString& keys = "super+shift+2")
    {
        return xdotool({ "key", keys }) && QTest::qWaitFor([] { return overlaysShown() == 1; }, kPatience);
    }
    // Waits for a quick-access panel that was not on screen before.
    bool waitForNewPanel(const std::set<QString>& before)
    {
        return test::waitForNewWindow(kQuickAccessTitle, before, kPatience);
    }
};

class AreaEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", kDesktop.name() }), 0);
        sample.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sample, kPatience));
        QTest::qWait(100);
    }
    void TearDown() override { Settings::useFile(previousSettings); }

    static bool drag(QPoint from, QPoint to)
    {
        return xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
            "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1" });
    }
    // What the screen shows at a point: the sample's known colours.
    QColor expectedAt(QPoint screenPoint) const
    {
        const QPoint local = screenPoint - sample.geometry().topLeft();
        return Sample::colourAt(local.x(), local.y(), sample.shade);
    }

    Sample sample;
    QString previousSettings = Settings::filePath();
};

TEST_F(AreaEndToEnd, ADragCapturesExactlyTheSelectedPixels)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(xdotool({ "mousemove", "400", "300" }));
    const auto panels = windowsNamed(kQuickAccessTitle);
    ASSERT_TRUE(zorvik.openOverlay()) << zorvik.log().toStdString();
    ASSERT_TRUE(drag({ 100, 100 }, { 300, 250 }));
    ASSERT_TRUE(zorvik.waitForNewPanel(panels)) << zorvik.log().toStdString();
    EXPECT_EQ(overlaysShown(), 0u);

    const QImage image = clipboardImage();
    ASSERT_EQ(image.size(), QSize(200, 150));
    for (const QPoint& p : { QPoint(0, 0), QPoint(199, 0), QPoint(0, 149), QPoint(199, 149), QPoint(77, 33) })
        EXPECT_EQ(image.pixelColor(p), expectedAt(QPoint(100, 100) + p)) << p.x() << "," << p.y();
    EXPECT_EQ(zorvik.historySize(), 1);
    EXPECT_FALSE(zorvik.log().contains("failed")) << zorvik.log().toStdString();
}

TEST_F(AreaEndToEnd, ClicksTinyDragsEscapeAndRightClicksCaptureNothing)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    struct Row {
        const char* name;
        QStringList actions; // xdotool arguments once the overlay is open
    };
    const Row rows[] = {
        { "click", { "mousemove", "200", "200", "click", "1" } },
        { "two_pixel_drag",
            { "mousemove", "200", "200", "mousedown", "1", "mousemove", "202", "202", "mouseup", "1" } },
        { "escape", { "key", "Escape" } },
        { "right_click", { "mousemove", "200", "200", "click", "3" } },
    };
    int captured = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setText(QString("before ") + row.name);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return clipboard("UTF8_STRING") == QByteArray("before ") + row.name; }, kPatience));
        ASSERT_TRUE(zorvik.openOverlay()) << zorvik.log().toStdString();
        ASSERT_TRUE(xdotool(row.actions));
        ASSERT_TRUE(QTest::qWaitFor([] { return overlaysShown() == 0; }, kPatience));

        // A real capture after it: captures are handed on in order, so by the time this one has
        // reached the clipboard, a capture the row had set off would be in the history.
        const QSize size(40 + 10 * captured, 30);
        ASSERT_TRUE(zorvik.openOverlay()) << zorvik.log().toStdString();
        ASSERT_TRUE(drag({ 100, 100 }, QPoint(100, 100) + QPoint(size.width(), size.height())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardImage().size() == size; }, kPatience))
            << zorvik.log().toStdString();
        ++captured;
        EXPECT_EQ(zorvik.historySize(), captured) << "only the real captures are kept";
    }
}

TEST_F(AreaEndToEnd, TheHotKeyAgainWhileTheOverlayIsOpenOpensNothing)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    // The sample window has the keyboard; it keeps it through the overlay.
    ASSERT_TRUE(xdotool({ "windowactivate", "--sync", QString::number(sample.winId()) }));
    const QString active = runProgram("xdotool", { "getactivewindow" });
    ASSERT_TRUE(zorvik.openOverlay());
    const auto overlay = windowsNamed(test::kSelectionTitle);
    ASSERT_TRUE(xdotool({ "mousemove", "400", "300" }));
    // The arrow key after them moves the pointer once the overlay has had the keys before it.
    ASSERT_TRUE(xdotool({ "key", "super+shift+2", "key", "super+shift+2", "key", "super+shift+5", "key", "Right" }));
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return runProgram("xdotool", { "getmouselocation" }).startsWith("x:401 y:300"); }, kPatience))
        << runProgram("xdotool", { "getmouselocation" }).toStdString();
    EXPECT_EQ(windowsNamed(test::kSelectionTitle), overlay);
    ASSERT_TRUE(xdotool({ "key", "Escape" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return overlaysShown() == 0; }, kPatience));
    EXPECT_EQ(runProgram("xdotool", { "getactivewindow" }), active) << "the keyboard went back where it was";

    // And the next press works at once, and is what opens: had an area selection been queued
    // behind the first, the click would land on it and copy no colour.
    const QPoint at(333, 222);
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) }));
    ASSERT_TRUE(zorvik.openOverlay("super+shift+5"));
    ASSERT_TRUE(xdotool({ "click", "1" }));
    const QColor c = expectedAt(at);
    const std::string expected
        = RGBA { c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 1 }.formatted(ColorFormat::hex);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard("UTF8_STRING").toStdString() == expected; }, kPatience))
        << clipboard("UTF8_STRING").toStdString() << " instead of " << expected;
    EXPECT_TRUE(QTest::qWaitFor([] { return overlaysShown() == 0; }, kPatience));
}

TEST_F(AreaEndToEnd, RepeatAreaCapturesTheSameRectangleOfTheLiveScreen)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    auto panels = windowsNamed(kQuickAccessTitle);
    ASSERT_TRUE(zorvik.openOverlay());
    ASSERT_TRUE(drag({ 120, 90 }, { 220, 150 }));
    ASSERT_TRUE(zorvik.waitForNewPanel(panels));
    const QImage first = clipboardImage();
    ASSERT_EQ(first.size(), QSize(100, 60));

    sample.shade = 90;
    sample.repaint();
    ASSERT_TRUE(syncApplicationDisplay()) << "the new shade is on the screen";
    panels = windowsNamed(kQuickAccessTitle);
    ASSERT_TRUE(xdotool({ "mousemove", "900", "700", "key", "super+shift+4" }));
    ASSERT_TRUE(zorvik.waitForNewPanel(panels)) << zorvik.log().toStdString();
    EXPECT_EQ(overlaysShown(), 0u) << "no selection this time";
    const QImage again = clipboardImage();
    ASSERT_EQ(again.size(), QSize(100, 60));
    EXPECT_NE(again, first);
    for (const QPoint& p : { QPoint(0, 0), QPoint(99, 59), QPoint(40, 20) })
        EXPECT_EQ(again.pixelColor(p), expectedAt(QPoint(120, 90) + p)) << p.x() << "," << p.y();
    EXPECT_EQ(zorvik.historySize(), 2);
}

TEST_F(AreaEndToEnd, ColourPickCopiesTheColourTextInTheChosenForm)
{
    struct Row {
        const char* name;
        std::optional<ColorFormat> format;
        QPoint at;
    };
    const Row rows[] = {
        { "hex_by_default", std::nullopt, { 333, 222 } },
        { "rgb", ColorFormat::rgb, { 140, 410 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Zorvik zorvik([&] {
            if (row.format)
                CaptureSettings::setColorFormat(*row.format);
        });
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        ASSERT_TRUE(xdotool({ "mousemove", QString::number(row.at.x()), QString::number(row.at.y()) }));
        ASSERT_TRUE(zorvik.openOverlay("super+shift+5"));
        ASSERT_TRUE(xdotool({ "click", "1" }));
        const QColor c = expectedAt(row.at);
        const std::string expected = RGBA { c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, 1 }.formatted(
            row.format.value_or(ColorFormat::hex));
        EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard("UTF8_STRING").toStdString() == expected; }, kPatience))
            << clipboard("UTF8_STRING").toStdString() << " instead of " << expected;
        EXPECT_EQ(overlaysShown(), 0u);
        EXPECT_EQ(zorvik.historySize(), 0) << "a colour is no capture";
    }
}

TEST_F(AreaEndToEnd, TheCornerThumbnailAppearsBottomRightAndGoesAfterEightSeconds)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    const auto before = windowsNamed(kQuickAccessTitle);
    ASSERT_TRUE(zorvik.openOverlay());
    // The thumbnail's time starts after the drag, so this clock never runs behind it.
    QElapsedTimer sinceDrag;
    sinceDrag.start();
    ASSERT_TRUE(drag({ 100, 100 }, { 300, 250 }));
    ASSERT_TRUE(zorvik.waitForNewPanel(before));
    const auto panels = windowsNamed(kQuickAccessTitle);
    ASSERT_EQ(panels.size(), 1u);
    const QString geometry = runProgram("xdotool", { "getwindowgeometry", "--shell", *panels.begin() });
    int x = -1, y = -1, width = 0, height = 0;
    for (const QString& line : geometry.split('\n')) {
        const QStringList pair = line.split('=');
        if (pair.size() != 2)
            continue;
        if (pair[0] == "X")
            x = pair[1].toInt();
        if (pair[0] == "Y")
            y = pair[1].toInt();
        if (pair[0] == "WIDTH")
            width = pair[1].toInt();
        if (pair[0] == "HEIGHT")
            height = pair[1].toInt();
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(x + width, area.right() + 1 - 16) << geometry.toStdString();
    EXPECT_EQ(y + height, area.bottom() + 1 - 16) << geometry.toStdString();
    EXPECT_GE(width, 80);

    // Still there well inside its time, gone once it is up. A busy machine may spend most of that
    // time before the test looks: then only the going is checked.
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 5000 - sinceDrag.elapsed())));
    const std::size_t shown = windowsNamed(kQuickAccessTitle).size();
    if (sinceDrag.elapsed() < 7000) {
        EXPECT_EQ(shown, 1u);
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return windowsNamed(kQuickAccessTitle).empty(); }, kPatience));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
