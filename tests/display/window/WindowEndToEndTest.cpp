// The real executable in the private X session: the active-window hot key captures a window of
// known size and colour with each background treatment, and the window picker highlights the
// window under the pointer, names it, captures it on a click and captures nothing on Escape.
#include "ZorvApp/base/Settings.h"
#include "core/capture/WindowPickerModel.h"
#include "core/shortcut/Shortcut.h"
#include "platform/capture/DisplayCapture.h"
#include "platform/engines/TextRecognizer.h"
#include "platform/x11/X11ApplicationSync.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XcbWindowList.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
const QString kPickerTitle = "Zorvik window picker";
const QColor kDesktop(0x33, 0x66, 0x99);
const QColor kSwatch(220, 90, 30);

// Mac key codes of the digit keys the test binds.
constexpr std::int64_t kKey6 = 22;
constexpr std::int64_t kKey7 = 26;

using test::clipboard;
using test::clipboardImage;
using test::kQuickAccessTitle;
using test::windowsNamed;
using test::xdotool;

// An ordinary window, decorated by the window manager, of one colour.
class Swatch : public QWidget {
public:
    Swatch()
    {
        setWindowTitle("window swatch");
        setGeometry(300, 200, 400, 300);
    }

    QColor colour = kSwatch;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), colour);
        ++paints;
    }
};

// One running copy with its own folders, the active-window key on Super+Shift+6, the picker's
// on Super+Shift+7, and the window background given.
class Zorvik : public test::ZorvikProcess {
public:
    explicit Zorvik(const QString& background = "transparent")
        : ZorvikProcess({
            .ownFolders = true,
            .configure =
                [background] {
                    Settings::setShortcut(
                        Shortcut { kKey6, Shortcut::command | Shortcut::shift, "6" }, HotkeyAction::activeWindow);
                    Settings::setShortcut(
                        Shortcut { kKey7, Shortcut::command | Shortcut::shift, "7" }, HotkeyAction::anyWindow);
                    Settings::setString(SettingsKey::windowBackground, background);
                },
            .isReady = [] { return test::windowTree().contains("(\"zorvik\" \"Zorvik\")"); },
            .settleMilliseconds = 300,
            .patience = kPatience,
        })
    {
    }
    int historySize() const { return static_cast<int>(historyFolders().size()); }
};

class WindowEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute("xsetroot", { "-solid", kDesktop.name() }), 0);
        std::string failure;
        list = XcbWindowList::connect(&failure);
        ASSERT_TRUE(list) << failure;
        display = makeDisplayCapture();
    }
    void TearDown() override { Settings::useFile(previousSettings); }

    // The window as the window manager frames it, once it is up and still.
    std::optional<ScreenWindow> frameOf(std::uint32_t id)
    {
        std::optional<ScreenWindow> found;
        (void)QTest::qWaitFor(
            [&] {
                auto now = list->window(id);
                if (!now || !now->visible)
                    return false;
                const bool still = found && found->frame == now->frame;
                found = *now;
                return still;
            },
            kPatience);
        return found;
    }
    // Starts an xmessage window of that instance name and geometry and waits until it is up
    // and still; its frame, or nothing.
    std::optional<ScreenWindow> startPeer(QProcess& peer, const QString& name, const QString& geometry)
    {
        peer.start("xmessage", { "-name", name, "-geometry", geometry, "-bg", "white", name });
        if (!peer.waitForStarted(kPatience))
            return std::nullopt;
        std::optional<ScreenWindow> found;
        (void)QTest::qWaitFor(
            [&] {
                if (auto all = list->windows())
                    for (const ScreenWindow& w : *all)
                        if (w.instanceName == name.toStdString() && w.visible)
                            found = w;
                return found.has_value();
            },
            kPatience);
        return found ? frameOf(found->id) : std::nullopt;
    }
    bool waitForPicker(std::size_t shown)
    {
        return QTest::qWaitFor([&] { return windowsNamed(kPickerTitle).size() == shown; }, kPatience);
    }
    QColor screenAt(int x, int y)
    {
        auto pixel = display->grab({ x, y, 1, 1 });
        if (!pixel)
            return {};
        return QColor(pixel->pixels[0], pixel->pixels[1], pixel->pixels[2]);
    }
    // Saves what the screen shows for a person to look at, when ZORV_TEST_SHOTS names a folder.
    static void keepScreenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZORV_TEST_SHOTS");
        if (!folder.isEmpty())
            QProcess::execute("import", { "-window", "root", QDir(folder).filePath(name) });
    }

    std::unique_ptr<XcbWindowList> list;
    std::unique_ptr<DisplayCapture> display;
    QString previousSettings = Settings::filePath();
};

TEST_F(WindowEndToEnd, TheActiveWindowKeyCapturesTheWindowWithEachTreatment)
{
    Swatch swatch;
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch, kPatience));
    const auto id = static_cast<std::uint32_t>(swatch.winId());
    for (const char* background : { "transparent", "solid", "trimShadow" }) {
        SCOPED_TRACE(background);
        Zorvik zorvik(background);
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        ASSERT_TRUE(xdotool({ "windowactivate", "--sync", QString::number(id) }));
        const auto shown = frameOf(id);
        ASSERT_TRUE(shown);
        const auto panels = windowsNamed(kQuickAccessTitle);
        ASSERT_TRUE(xdotool({ "key", "super+shift+6" }));
        ASSERT_TRUE(test::waitForNewWindow(kQuickAccessTitle, panels, kPatience)) << zorvik.log().toStdString();

        // The window's own pixels, with our shadow on the margin for transparent and solid.
        const QImage image = clipboardImage();
        const QString treatment = background;
        if (const QString folder = qEnvironmentVariable("ZORV_TEST_SHOTS"); !folder.isEmpty())
            image.save(QDir(folder).filePath("window-" + treatment + ".png"));
        const QPoint client = swatch.mapToGlobal(QPoint(200, 150)) - QPoint(shown->frame.x, shown->frame.y);
        if (treatment == "trimShadow") {
            ASSERT_EQ(image.size(), QSize(shown->frame.width, shown->frame.height));
            EXPECT_EQ(image.pixelColor(client), kSwatch);
            for (const QPoint corner : { QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1) })
                EXPECT_EQ(image.pixelColor(corner).alpha(), 255);
        } else {
            // Grown by the shadow, more below the window than above it.
            ASSERT_GT(image.width(), shown->frame.width);
            ASSERT_GT(image.height(), shown->frame.height);
            // Where the frame lies in the picture: found by the swatch's first pixel.
            QPoint first(-1, -1);
            for (int y = 0; y < image.height() && first.y() < 0; ++y)
                for (int x = 0; x < image.width() && first.y() < 0; ++x)
                    if (image.pixelColor(x, y) == kSwatch)
                        first = QPoint(x, y);
            const QPoint clientCorner = swatch.mapToGlobal(QPoint(0, 0)) - QPoint(shown->frame.x, shown->frame.y);
            const int left = first.x() - clientCorner.x();
            const int top = first.y() - clientCorner.y();
            const int right = image.width() - shown->frame.width - left;
            const int below = image.height() - shown->frame.height - top;
            EXPECT_GT(top, 0);
            EXPECT_NEAR(left, right, 1);
            EXPECT_GT(below, top + 10); // the shadow drops downwards
            EXPECT_EQ(image.pixelColor(client + QPoint(left, top)), kSwatch);
            const QColor underneath = image.pixelColor(image.width() / 2, image.height() - below + 4);
            const QColor corner = image.pixelColor(0, 0);
            if (treatment == "transparent") {
                EXPECT_LT(corner.alpha(), 20);
                EXPECT_GT(underneath.alpha(), 30);
                EXPECT_LT(underneath.alpha(), 255);
                EXPECT_LT(underneath.red(), 40);
            } else {
                // The default solid colour, darkened by the shadow under the window.
                EXPECT_EQ(corner.alpha(), 255);
                EXPECT_NEAR(corner.red(), 229, 4);
                EXPECT_NEAR(corner.blue(), 234, 4);
                EXPECT_EQ(underneath.alpha(), 255);
                EXPECT_LT(underneath.red(), 200);
            }
        }
        EXPECT_EQ(zorvik.historySize(), 1);
        EXPECT_FALSE(zorvik.log().contains("failed")) << zorvik.log().toStdString();
    }
}

TEST_F(WindowEndToEnd, AWindowKeptAboveTheActiveOneLeavesNoPixelInItsCapture)
{
    const QColor above(20, 200, 60);
    Swatch swatch;
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch, kPatience));
    const auto id = static_cast<std::uint32_t>(swatch.winId());
    // Another program's "keep above" window over the middle of the swatch.
    QWidget pin(nullptr, Qt::WindowStaysOnTopHint);
    pin.setWindowTitle("kept above");
    pin.setAutoFillBackground(true);
    QPalette palette = pin.palette();
    palette.setColor(QPalette::Window, above);
    pin.setPalette(palette);
    pin.setGeometry(420, 260, 200, 150);
    pin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin, kPatience));

    for (const char* background : { "trimShadow", "transparent" }) {
        SCOPED_TRACE(background);
        Zorvik zorvik(background);
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        ASSERT_TRUE(xdotool({ "windowactivate", "--sync", QString::number(id) }));
        ASSERT_TRUE(frameOf(id));
        // The pin does cover the swatch on screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screenAt(520, 335) == above; }, kPatience));
        const auto panels = windowsNamed(kQuickAccessTitle);
        ASSERT_TRUE(xdotool({ "key", "super+shift+6" }));
        ASSERT_TRUE(test::waitForNewWindow(kQuickAccessTitle, panels, kPatience)) << zorvik.log().toStdString();
        const QImage image = clipboardImage();
        ASSERT_FALSE(image.isNull());
        int swatchPixels = 0;
        int pinPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                swatchPixels += c == kSwatch;
                pinPixels += c.alpha() == 255 && c.rgb() == above.rgb();
            }
        EXPECT_EQ(pinPixels, 0);
        // The whole client area of the swatch, the part under the pin included.
        EXPECT_EQ(swatchPixels, 400 * 300);
    }
}

TEST_F(WindowEndToEnd, ThePickerHighlightsAndNamesTheWindowUnderThePointer)
{
    QProcess peer;
    const auto target = startPeer(peer, "zorvpicked", "420x240+700+300");
    ASSERT_TRUE(target);

    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    QGuiApplication::clipboard()->setText("before the picker");
    ASSERT_TRUE(QTest::qWaitFor([] { return clipboard("UTF8_STRING") == "before the picker"; }, kPatience));

    const PixelRect& frame = target->frame;
    const QPoint inside(frame.x + frame.width / 2, frame.y + frame.height - 30);
    const QPoint desktop(40, 1000);
    const QColor desktopBefore = screenAt(desktop.x(), desktop.y());
    ASSERT_TRUE(xdotool({ "mousemove", QString::number(inside.x()), QString::number(inside.y()) }));
    ASSERT_TRUE(xdotool({ "key", "super+shift+7" }));
    ASSERT_TRUE(waitForPicker(1)) << zorvik.log().toStdString();
    // Everything but the window is dimmed; the window itself is only tinted. Its window is up
    // before it is drawn: waited for, on a busy machine too, then checked.
    const auto drawn = [&] {
        const QColor now = screenAt(desktop.x(), desktop.y());
        const QColor inWindow = screenAt(inside.x(), inside.y());
        return std::abs(now.red() - desktopBefore.red() * 0.65) <= 3
            && std::abs(now.blue() - desktopBefore.blue() * 0.65) <= 3 && inWindow.red() > 200;
    };
    static_cast<void>(QTest::qWaitFor(drawn, kPatience));
    keepScreenshot("window-picker.png");

    const QColor dimmed = screenAt(desktop.x(), desktop.y());
    EXPECT_NEAR(dimmed.red(), desktopBefore.red() * 0.65, 3);
    EXPECT_NEAR(dimmed.blue(), desktopBefore.blue() * 0.65, 3);
    const QColor tinted = screenAt(inside.x(), inside.y());
    EXPECT_GT(tinted.red(), 200) << "white under a light tint";
    EXPECT_GT(tinted.blue(), 200);

    // The label reads "<application> — W×H" just inside the window's top edge.
    const std::string expected
        = WindowPickerModel::label(target->applicationName, { 0, 0, double(frame.width), double(frame.height) });
    // The pill is what is dark along a row through it and down a column at its left end (its
    // white letters aside); read it alone, as light text on dark.
    auto area = display->grab({ frame.x, frame.y, frame.width, 60 });
    ASSERT_TRUE(area);
    const auto dark = [&](int x, int y) {
        const std::uint8_t* p = area->row(y) + 4 * x;
        return p[0] + p[1] + p[2] < 300;
    };
    const auto darkSpan = [](int count, const std::function<bool(int)>& isDark) {
        std::pair<int, int> span { count, -1 };
        for (int i = 0; i < count; ++i)
            if (isDark(i))
                span = { std::min(span.first, i), std::max(span.second, i) };
        return span;
    };
    const int middle = static_cast<int>(WindowPickerModel::pillOffsetY) + 12;
    const auto [left, right] = darkSpan(area->width, [&](int x) { return dark(x, middle); });
    ASSERT_GT(right - left, 60) << "no label pill";
    const auto [top, bottom] = darkSpan(area->height, [&, left = left](int y) { return dark(left + 4, y); });
    ASSERT_GT(bottom - top, 10);
    auto pill = display->grab({ frame.x + left, frame.y + top, right - left + 1, bottom - top + 1 });
    ASSERT_TRUE(pill);
    auto text = makeTextRecognizer();
    auto codes = makeBarcodeReader();
    const auto recognized = recognizeText(*text, *codes, *pill);
    ASSERT_TRUE(recognized) << recognized.error().reason;
    const QString read = QString::fromStdString(*recognized);
    EXPECT_TRUE(read.contains(QString::fromStdString(target->applicationName)))
        << read.toStdString() << " / " << expected;
    EXPECT_TRUE(read.contains(QString::number(frame.width))) << read.toStdString() << " / " << expected;
    EXPECT_TRUE(read.contains(QString::number(frame.height))) << read.toStdString() << " / " << expected;

    // Escape: nothing captured, nothing kept.
    ASSERT_TRUE(xdotool({ "key", "Escape" }));
    ASSERT_TRUE(waitForPicker(0));
    QTest::qWait(500);
    EXPECT_EQ(clipboard("UTF8_STRING"), QByteArray("before the picker"));
    EXPECT_EQ(zorvik.historySize(), 0);
    EXPECT_TRUE(windowsNamed(kQuickAccessTitle).empty());

    // A click on the window captures it.
    const auto panels = windowsNamed(kQuickAccessTitle);
    ASSERT_TRUE(xdotool({ "key", "super+shift+7" }));
    ASSERT_TRUE(waitForPicker(1));
    ASSERT_TRUE(xdotool({ "click", "1" }));
    ASSERT_TRUE(test::waitForNewWindow(kQuickAccessTitle, panels, kPatience)) << zorvik.log().toStdString();
    // The window with its shadow (the default treatment): larger than its frame.
    const QImage image = clipboardImage();
    EXPECT_GT(image.width(), frame.width);
    EXPECT_GT(image.height(), frame.height);
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 20);
    EXPECT_EQ(zorvik.historySize(), 1);
    peer.kill();
    peer.waitForFinished(kPatience);
}

// Where a compositing manager runs, the picker is a see-through layer and what happens on the
// desktop beneath it shows; where none runs, a see-through window would show black, so the
// picker shows the screen as it was when it opened.
TEST_F(WindowEndToEnd, ThePickerShowsTheLiveDesktopOnlyWhereACompositorRuns)
{
    QProcess peer;
    const auto target = startPeer(peer, "zorvhovered", "300x200+1000+300");
    ASSERT_TRUE(target);
    Swatch swatch;
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch, kPatience));
    const QPoint sample = swatch.mapToGlobal(QPoint(200, 150));
    const QColor changed(40, 120, 230);
    const auto near = [](QColor seen, QColor colour, double factor) {
        return std::abs(seen.red() - colour.red() * factor) <= 4
            && std::abs(seen.green() - colour.green() * factor) <= 4
            && std::abs(seen.blue() - colour.blue() * factor) <= 4;
    };

    struct Row {
        const char* name;
        bool compositor;
    };
    for (const Row row : { Row { "no_compositor", false }, Row { "xcompmgr", true } }) {
        SCOPED_TRACE(row.name);
        QProcess compositor;
        if (row.compositor) {
            compositor.start("xcompmgr", QStringList {});
            ASSERT_TRUE(compositor.waitForStarted(kPatience)) << "xcompmgr is missing: run scripts/setup.sh --test";
            ASSERT_TRUE(QTest::qWaitFor([] { return X11Session::compositing(); }, kPatience));
        } else {
            ASSERT_FALSE(X11Session::compositing());
        }
        swatch.colour = kSwatch;
        swatch.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screenAt(sample.x(), sample.y()) == kSwatch; }, kPatience));

        Zorvik zorvik;
        ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
        const PixelRect& frame = target->frame;
        ASSERT_TRUE(xdotool(
            { "mousemove", QString::number(frame.x + frame.width / 2), QString::number(frame.y + frame.height - 30) }));
        ASSERT_TRUE(xdotool({ "key", "super+shift+7" }));
        ASSERT_TRUE(waitForPicker(1)) << zorvik.log().toStdString();
        // The peer is highlighted, so the swatch is dimmed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return near(screenAt(sample.x(), sample.y()), kSwatch, 0.65); }, kPatience))
            << screenAt(sample.x(), sample.y()).name().toStdString();
        keepScreenshot(QString("window-picker-%1.png").arg(row.name));

        // The swatch changes colour beneath the picker.
        const int paints = swatch.paints;
        swatch.colour = changed;
        swatch.update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return swatch.paints > paints; }, kPatience));
        syncApplicationDisplay();
        if (row.compositor) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return near(screenAt(sample.x(), sample.y()), changed, 0.65); }, kPatience))
                << screenAt(sample.x(), sample.y()).name().toStdString();
        } else {
            EXPECT_TRUE(near(screenAt(sample.x(), sample.y()), kSwatch, 0.65))
                << screenAt(sample.x(), sample.y()).name().toStdString();
        }
        keepScreenshot(QString("window-picker-%1-changed.png").arg(row.name));

        ASSERT_TRUE(xdotool({ "key", "Escape" }));
        ASSERT_TRUE(waitForPicker(0));
        if (row.compositor) {
            compositor.terminate();
            ASSERT_TRUE(compositor.waitForFinished(kPatience));
            ASSERT_TRUE(QTest::qWaitFor([] { return !X11Session::compositing(); }, kPatience));
        }
    }
    peer.kill();
    peer.waitForFinished(kPatience);
}

TEST_F(WindowEndToEnd, AWindowThatClosesBeforeTheGrabAlertsAndKeepsNothing)
{
    QProcess peer;
    const auto target = startPeer(peer, "zorvclosing", "300x200+200+200");
    ASSERT_TRUE(target);

    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    ASSERT_TRUE(
        xdotool({ "mousemove", QString::number(target->frame.x + 150), QString::number(target->frame.y + 150) }));
    ASSERT_TRUE(xdotool({ "key", "super+shift+7" }));
    ASSERT_TRUE(waitForPicker(1));
    peer.kill();
    peer.waitForFinished(kPatience);
    QTest::qWait(300);
    ASSERT_TRUE(xdotool({ "click", "1" }));
    ASSERT_TRUE(QTest::qWaitFor([] { return !windowsNamed("Capture failed").empty(); }, kPatience))
        << zorvik.log().toStdString();
    EXPECT_EQ(zorvik.historySize(), 0);
    EXPECT_TRUE(zorvik.running()) << "no crash";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
